// The PDF screen in the real host: a book of the stand-in's library opens in the PDF viewer, whose
// PDFium engine runs as WebAssembly from the application's own files; the toolbar carries the page
// controls and the language switcher, the first page is painted, and nothing but the PDF itself is
// fetched from outside the application. The engine runs in a worker of the window's page, which
// ends with the window, or a while after the window's PDF screen is left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { IDS } from '../../../standin/library.mjs';
import { screenshotInto as grab, startLocalHost, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let running;
let standin;
let pages;
let xvfb;
let host;

before(async () => {
  running = await startLocalHost();
  ({ standin, pages, xvfb, host } = running);
});

after(async () => {
  await running?.stop();
});

const poll = untilRead;

const screenshot = (name) => grab(xvfb.display, 'library-host', name);

// What the viewer shows: its marks in the shadow root, the page counter, and whether the first
// page's canvas holds drawn (not blank) pixels.
const VIEWER_STATE = `
  const host = document.querySelector('[data-pdf-viewer]');
  const root = host?.shadowRoot;
  if (!root) return { root: false };
  const canvas = root.querySelector('[data-page="1"] canvas');
  let inked = 0;
  if (canvas && canvas.width > 0) {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 3] > 0) inked++;
  }
  return {
    root: true,
    controls: !!root.querySelector('[data-epdf-i="swk-page-controls-toolbar"]'),
    divider: !!root.querySelector('[data-epdf-i="divider-1"]'),
    fix: !!root.querySelector('style[data-swk-pdf-page-controls-fix]'),
    switcher: root.querySelector('[data-swk-language-button]')?.textContent ?? null,
    options: [...root.querySelectorAll('[data-swk-language-option]')].map((o) => o.getAttribute('data-swk-language-option')),
    counter: root.querySelector('[data-page-number]')?.textContent ?? null,
    inked,
  };
`;

test('a book opens in the PDF viewer with its toolbar and switcher, painted, fetching only the PDF', async () => {
  // The resource and the library's languages first, so the screen itself needs nothing more.
  const src = await host.evaluate('main', `
    const library = await __ready('library');
    const resource = await library.get(${JSON.stringify(IDS.john)}, 'eng', { expands: ['resource.attachment'], includes: ['resource.languages', 'resource.collections'] });
    await library.languages();
    window.__book = resource;
    return (await resource.attachments())[0].uri;
  `);
  assert.match(src, /\/library\/media\/john-eng\.pdf$/);
  standin.clearLog();
  await host.evaluate('main', `performance.clearResourceTimings(); __service('stage').pushScreen('screen-pdf', { props: { resource: window.__book, src: ${JSON.stringify(src)} } }); return true;`);

  const state = await poll(() => host.evaluate('main', VIEWER_STATE), (s) => s.inked > 500 && s.switcher && s.options?.length === 2);
  assert.equal(state.controls, true, JSON.stringify(state));
  assert.equal(state.divider, false);
  assert.equal(state.fix, true);
  assert.match(state.switcher, /English/);
  assert.deepEqual(state.options, ['eng', 'spa']);
  assert.match(state.counter, /^1 \/ [3-9]$/);
  assert.ok(state.inked > 500, `the first page is drawn (${state.inked} dark pixels)`);
  await screenshot('pdf-light-with-sheet');
  await host.evaluate('main', `__service('stage').popSheet(); return true;`);
  await sleep(600);
  await screenshot('pdf-light');

  // Besides the PDF only the cover that the resource sheet (opened with the screen) shows. The
  // windows' other work may ask meanwhile: the reader for its Bible list, its chapter's audio and
  // the chapters beside the one it shows, the tray popover's Daily Word for the plans, the menu
  // its check for a newer release, the connectivity check the stand-in's IP echo.
  const cover = `/library/covers/${IDS.john}.svg`;
  const chapter = /^\/bible\/\d+\/\d+$/;
  const background = (p) => p === '/bible' || chapter.test(p) || p.startsWith('/audio/') || p === '/devotional' || p === '/reading' || p === '/update' || p === '/ip';
  const outside = new Set(standin.log().map((e) => e.path).filter((p) => !background(p)));
  assert.deepEqual([...outside].sort(), [cover, '/library/media/john-eng.pdf'].sort());
  const fetched = await host.evaluate('main', `return performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !n.startsWith('swk://app/'));`);
  assert.deepEqual([...new Set(fetched.map((n) => new URL(n).pathname))].filter((p) => !background(p)).sort(), [cover, '/library/media/john-eng.pdf'].sort());
  assert.ok(fs.readdirSync(path.join(pages.dir, 'assets')).some((f) => /^pdfium-[\w-]+\.wasm$/.test(f)), 'the engine is among the embedded files');

  // The dark theme reaches the viewer without reopening the document.
  standin.clearLog();
  await host.evaluate('main', `__service('preferences').changeTheme('dark'); return true;`);
  const dark = await poll(() => host.evaluate('main', `return document.querySelector('[data-pdf-viewer]').shadowRoot.querySelector('.viewer')?.dataset.theme;`), (t) => t === 'dark');
  assert.equal(dark, 'dark');
  await sleep(300);
  await screenshot('pdf-dark');
  assert.equal(standin.log().length, 0, 'no second load');

  // Another language reopens the resource in it, whose PDF opens again.
  await host.evaluate('main', `
    const root = document.querySelector('[data-pdf-viewer]').shadowRoot;
    root.querySelector('[data-swk-language-button]').click();
    root.querySelector('[data-swk-language-option="spa"]').click();
    return true;`);
  // On the desktop the resource opens in a window of its own kind.
  const shown = await poll(
    async () => (await host.evaluate('main', `return await __SWK_HOST__.invoke('plugin:window|get_all_windows')`)).find((l) => l.startsWith('resource-')) ?? null,
    (label) => typeof label === 'string',
  );
  const spanish = await poll(() => host.evaluate(shown, `return location.search + '|' + (document.querySelector('[data-pdf-viewer]')?.shadowRoot?.querySelector('[data-page="1"] canvas')?.width ?? 0);`), (v) => /iso3=spa\|[1-9]/.test(v));
  assert.match(spanish, /iso3=spa/);
  const reopened = await poll(async () => standin.log().some((e) => e.path === '/library/media/john-spa.pdf'), (v) => v === true);
  assert.ok(reopened, 'the Spanish edition\'s PDF is opened');
  await host.evaluate('main', `__service('preferences').changeTheme('light'); return true;`);
});

/** Worker threads in the host's web processes (each PDF engine runs in one). */
function workerThreads() {
  const all = fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e));
  const parentOf = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return 0;
    }
  };
  const tree = new Set([host.child.pid]);
  for (let size = 0; size !== tree.size; ) {
    size = tree.size;
    for (const pid of all.map(Number)) if (tree.has(parentOf(pid))) tree.add(pid);
  }
  let count = 0;
  for (const pid of tree) {
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        if (fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').startsWith('WebCore: Worker')) count++;
      }
    } catch {}
  }
  return count;
}

test('the engine\'s worker ends with its window, and a while after the main window\'s PDF screen is left', async () => {
  // The main window shows the English PDF and a resource window the Spanish one, each page with its engine.
  const windows = await host.evaluate('main', `return await __SWK_HOST__.invoke('plugin:window|get_all_windows')`);
  const resource = windows.find((l) => l.startsWith('resource-'));
  assert.ok(resource, JSON.stringify(windows));
  const shown = workerThreads();
  assert.ok(shown >= 2, `${shown} worker threads with two PDFs shown`);

  await host.closeWindow(resource);
  assert.equal(await poll(async () => workerThreads(), (n) => n === shown - 1), shown - 1, 'the closed window\'s engine ended with it');

  await host.evaluate('main', `__service('stage').popSheet(); __service('router').push('bible', { book: 43, chapter: 3 }); return true`);
  await poll(() => host.evaluate('main', `return !document.querySelector('[data-pdf-viewer]')`), (v) => v === true);
  assert.equal(workerThreads(), shown - 1, 'the engine outlives the screen for a while');
  assert.equal(await poll(async () => workerThreads(), (n) => n === shown - 2, 30000), shown - 2, 'then it ends');
});
