// The Bible screen in the real host's web view at the main window's default size, in both themes:
// the same contrast and layout checks as the browser tests (text, a selection with its toolbar,
// both pickers, after paging), so that a difference between the engines shows. Screenshots of
// the window land in .cache/screens/host/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { hostLookAt } from '../../../interface/tests/browser/screen-kit.mjs';
import { startLocalHost, until as poll } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PARTS = { title: '[data-header-title]', tab: '#tab', 'first verse': ['[data-pane]', '[data-vx]'] };
const SCREEN = { parts: PARTS, floating: '[data-verse-toolbar], [data-floating]' };

let local;
let xvfb;
let host;

before(async () => {
  local = await startLocalHost();
  ({ xvfb, host } = local);
});

after(async () => {
  await local?.stop();
});

// Waits until `read` answers a true value (a page mid-render may throw meanwhile).
async function until(read, what) {
  const value = await poll(() => read().catch(() => null), Boolean);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

const main = (body) => host.evaluate('main', body);
const chapterShown = (chapter) =>
  until(() => main(`const pane = document.querySelector('[data-pane="primary"]');
    return !!pane && pane.dataset.chapter === '${chapter}' && !pane.hasAttribute('data-loading') && !!pane.querySelector('[data-vx]')`), `chapter ${chapter}`);
// Two frames after the fonts: what is measured is what is drawn.
const settle = () => main(`await document.fonts.ready; await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true`);
const sheetOpen = (key) =>
  until(async () => {
    const first = await main(`return document.querySelector('[data-sheet-frame="${key}"]')?.getBoundingClientRect().height ?? 0`);
    await sleep(100);
    const second = await main(`return document.querySelector('[data-sheet-frame="${key}"]')?.getBoundingClientRect().height ?? 0`);
    return first > 100 && first === second;
  }, `${key} open`);
const closeSheet = async () => {
  await main(`window.__service('stage').popSheet(); return true`);
  await until(() => main(`return !document.querySelector('[data-sheet-frame]')`), 'the sheet closed');
};

// The window's own pixels from the X screen (the web view has no screenshot of its own here).
async function capture(path) {
  const { x, y, width, height } = await main(`return { x: screenX, y: screenY, width: innerWidth, height: innerHeight }`);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1280x800', '-i', xvfb.display,
    '-vf', `crop=${width}:${height}:${x}:${y}`, '-frames:v', '1', path]);
}

test('the Bible screen reads in both themes and keeps its parts inside the default window and apart', async () => {
  await chapterShown('1:1');
  // The default window's page is 800x600; the window holds the menu bar above it.
  const { bar, page } = await poll(
    async () => ({ bar: await host.automation('main', { op: 'menubar' }), page: await main(`return [innerWidth, innerHeight]`) }),
    ({ bar, page }) => bar?.visible && bar.height > 0 && page[0] === 800 && page[1] === 600,
  );
  assert.ok(bar?.visible, 'the menu bar shows');
  assert.deepEqual(page, [800, 600]);
  const problems = [];
  let chapter = 1;
  for (const theme of ['light', 'dark']) {
    const name = (state) => `host/${theme}-800x600-${state}`;
    await main(`window.__service('preferences').changeTheme('${theme}'); return true`);
    await until(() => main(`return document.documentElement.dataset.theme === '${theme}'`), theme);
    await settle();
    problems.push(...(await hostLookAt(host, 'main', name('text'), { ...SCREEN, capture })));

    await main(`const text = document.querySelectorAll('[data-pane="primary"] [data-vx]')[2].firstChild;
      document.getSelection().setBaseAndExtent(text, 0, text, 8); return true`);
    await until(() => main(`return !!document.querySelector('[data-verse-toolbar] [data-tool="highlighter"]')`), 'the toolbar');
    await settle();
    problems.push(...(await hostLookAt(host, 'main', name('toolbar'), { ...SCREEN, capture })));
    await main(`document.getSelection().removeAllRanges(); return true`);
    await until(() => main(`return !document.querySelector('[data-verse-toolbar]')`), 'the toolbar gone');

    await main(`document.querySelector('[data-header-title]').click(); return true`);
    await sheetOpen('sheet-location');
    problems.push(...(await hostLookAt(host, 'main', name('passage'), { contrastRoot: '[data-sheet-frame="sheet-location"]', capture })));
    await closeSheet();

    await main(`document.querySelector('#tab').click(); return true`);
    await sheetOpen('sheet-translation');
    problems.push(...(await hostLookAt(host, 'main', name('language'), { contrastRoot: '[data-sheet-frame="sheet-translation"]', capture })));
    await closeSheet();

    await main(`document.querySelector('[data-arrows] [data-page-arrow="right"]').click(); return true`);
    chapter += 1;
    await chapterShown(`1:${chapter}`);
    await settle();
    problems.push(...(await hostLookAt(host, 'main', name('paged'), { ...SCREEN, capture })));
  }
  assert.deepEqual(problems, []);
});
