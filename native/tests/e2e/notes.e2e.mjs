// Notes in the real host: a note is written in the editor and saved to a stand-in started here;
// the application is started again on the same home, and the note is found in its notebook, from
// storage at once and from the service after the refresh.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { PAGE_ORIGIN, exposedPages, startHost, startLocal } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let local;
let standin;
let xvfb;
let host;

async function start(home) {
  const started = await startHost({
    display: xvfb.display,
    home,
    keepHome: true,
    env: exposedPages(local.pages),
  });
  await started.waitForPage('main');
  return started;
}

before(async () => {
  local = await startLocal();
  ({ standin, xvfb } = local);
});

after(async () => {
  await host?.stop().catch(() => {});
  await local?.stop();
});

async function until(read, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await read().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const inMain = (body) => host.evaluate('main', body);

/** The screen of the virtual display as a PNG, when SWK_E2E_SCREENSHOTS names a folder. */
function screenshot(name) {
  const folder = process.env.SWK_E2E_SCREENSHOTS;
  if (!folder) return;
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1280x800', '-i', xvfb.display, '-frames:v', '1', `${folder}/${name}.png`]);
}

// On the desktop the notebook opens in a window of its own, "notebook".
const inNotebook = (body) => host.evaluate('notebook', body);
const openNotebook = async () => {
  await inMain(`__service('router').push('notebook'); return true;`);
  await until(() => inNotebook(`return !!document.querySelector('main#notebook');`), 'the notebook');
};

test('a note written and saved is in the notebook after the application starts again', async () => {
  host = await start();
  const home = host.home;
  await openNotebook();
  await inNotebook(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'New Note').click(); return true;`);
  await until(() => inNotebook(`return !!document.querySelector('[data-note-sheet="new"] .note-editor');`), 'the note sheet');

  // Typed as the web view's own editing commands type, so the editor sees real input.
  await until(
    () =>
      inNotebook(`
        const title = document.querySelector('[aria-label="Note title"]');
        title.focus();
        document.execCommand('insertText', false, 'Morning reading');
        const editor = document.querySelector('.note-editor');
        editor.focus();
        document.execCommand('insertText', false, 'Psalm 23 and John 10');
        return title.value === 'Morning reading' && editor.textContent.includes('Psalm 23');`),
    'the typed note',
  );
  screenshot('note-sheet');
  await inNotebook(`document.querySelector('[aria-label="Save note"]').click(); return true;`);
  await until(() => inNotebook(`return !document.querySelector('[data-note-sheet]');`), 'the saved sheet closed');
  const appId = await inMain(`return JSON.parse(localStorage.getItem('app-id'));`);
  const stored = await (await fetch(`${standin.url}/__control/notes?appId=${appId}`)).json();
  assert.deepEqual(stored.notes.map((n) => [n.title, n.plaintext]), [['Morning reading', 'Psalm 23 and John 10']]);

  await host.stop();
  host = await start(home);
  await openNotebook();
  // From storage before the service answers, then from the service.
  const title = await until(() => inNotebook(`return document.querySelector('[data-note-card] [class*="line-clamp"]')?.textContent ?? null;`), 'the note card');
  assert.equal(title, 'Morning reading');
  await until(() => inNotebook(`return __service('notes').pagination?.current_page === 1;`), 'the refreshed list');
  screenshot('notebook');
  assert.equal(await inNotebook(`return __service('notes').list().map((n) => n.title).join();`), 'Morning reading');
});

const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8' }).trim();

/** The middle on the screen of the element that the expression `find` gives, once it is laid out. */
const onScreen = (label, find) =>
  until(
    () =>
      host.evaluate(
        label,
        `${PAGE_ORIGIN}
         const r = (${find})?.getBoundingClientRect();
         return r && r.width > 0 && r.height > 0 ? [Math.round(pageX0 + r.left + r.width / 2), Math.round(pageY0 + r.top + r.height / 2)] : null;`,
      ),
    find,
  );

/**
 * Presses the pointer on the element, and gives the window named `windowName` on the screen the
 * keyboard, as a window manager would.
 */
async function clickOn(label, find, windowName) {
  const [x, y] = await onScreen(label, find);
  xdotool('mousemove', '--sync', String(x), String(y), 'click', '1');
  xdotool('windowfocus', '--sync', xdotool('search', '--onlyvisible', '--name', windowName).split('\n')[0]);
}

test('a note typed with the keyboard, moved from title to body with Tab and saved with Ctrl+S, opens again with both texts', async () => {
  await host?.stop().catch(() => {});
  host = await start();
  await openNotebook();
  // The menu bar arrives after the page and moves it down: points are read once it is there.
  await until(async () => {
    const bar = await host.automation('notebook', { op: 'menubar' });
    return bar?.visible && bar.height > 0 && (await inNotebook(`return outerHeight - innerHeight;`)) === bar.height;
  }, 'the menu bar above the notebook');
  // The notebook's search starts on notes and its left button widens it to everything.
  await clickOn('notebook', `document.querySelector('#search button[aria-label="Back"]')`, '^Notebook');
  await until(() => inNotebook(`return !document.querySelector('#search [data-facet-pill]');`), 'the search widened');
  await clickOn('notebook', `document.querySelector('button[aria-label="New Note"]')`, '^Notebook');
  await until(() => inNotebook(`return document.activeElement?.getAttribute('aria-label') === 'Note title';`), 'the title focused');

  xdotool('type', '--delay', '15', 'Evening reading');
  xdotool('key', 'Tab');
  // No pause: the first keys after Tab are the ones that used to be lost.
  xdotool('type', '--delay', '15', 'Living water in John 4');
  await until(() => inNotebook(`return document.querySelector('.note-editor')?.textContent === 'Living water in John 4';`), 'the body typed').catch(async (e) => {
    screenshot('note-debug');
    throw new Error(e.message + JSON.stringify(await inNotebook(`return [document.querySelector('[aria-label="Note title"]').value, document.querySelector('.note-editor')?.textContent, document.activeElement?.outerHTML.slice(0, 200)];`)));
  });
  assert.equal(await inNotebook(`return document.querySelector('[aria-label="Note title"]').value;`), 'Evening reading');
  screenshot('note-typed');
  xdotool('key', 'ctrl+s');
  await until(() => inNotebook(`return !document.querySelector('[data-note-sheet]');`), 'the saved sheet closed');
  const appId = await inMain(`return JSON.parse(localStorage.getItem('app-id'));`);
  const stored = await (await fetch(`${standin.url}/__control/notes?appId=${appId}`)).json();
  const saved = stored.notes.find((n) => n.title === 'Evening reading');
  assert.equal(saved?.plaintext, 'Living water in John 4');

  // Opened again from its card: the text is there and the toolbar is usable before any click in it.
  await clickOn('notebook', `[...document.querySelectorAll('[data-note-card]')].find((card) => card.textContent.includes('Evening reading'))`, '^Notebook');
  await until(() => inNotebook(`return !!document.querySelector('[data-note-sheet="${saved.id}"] [aria-label="Save note"]');`), 'the note editable');
  const shown = await inNotebook(`
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const toolbar = document.querySelector('[role="toolbar"]');
    const tools = [...toolbar.querySelectorAll('button')];
    return {
      title: document.querySelector('[aria-label="Note title"]').value,
      body: document.querySelector('.note-editor').textContent,
      bodyBox: box(document.querySelector('.note-editor p')),
      bold: document.querySelector('[aria-label="Bold"]').disabled,
      undo: document.querySelector('[aria-label="Undo"]').disabled,
      toolbar: box(toolbar),
      lastTool: box(tools.at(-1)),
      width: innerWidth,
    };`);
  assert.equal(shown.title, 'Evening reading');
  assert.equal(shown.body, 'Living water in John 4');
  assert.equal(shown.bold, false);
  // Loading the note is nothing to undo.
  assert.equal(shown.undo, true);
  assert.ok(shown.bodyBox[2] > shown.bodyBox[0] && shown.bodyBox[3] > shown.bodyBox[1] && shown.bodyBox[2] <= shown.width, JSON.stringify(shown));
  // The toolbar's last tool (delete) lies inside the toolbar, not cut off at its end.
  assert.ok(shown.lastTool[2] <= shown.toolbar[2], JSON.stringify(shown));
  screenshot('note-reopened');
});

test('links open only as web or mail addresses', async () => {
  const refused = await inMain(
    `try { await window.__SWK_HOST__.invoke('plugin:opener|open_url', { url: 'javascript:alert(1)' }); return 'opened'; } catch (e) { return e; }`,
  );
  assert.equal(refused, 'url not allowed: javascript:alert(1)');
});
