// Notes in the real host: a note is written in the editor and saved to a stand-in started here;
// the application is started again on the same home, and the note is found in its notebook, from
// storage at once and from the service after the refresh.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { startStandin } from '../../../standin/server.mjs';
import { EXPOSE_SERVICES_SCRIPT, buildLocalInterface, startHost, startXvfb } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let standin;
let pages;
let xvfb;
let host;

async function start(home) {
  const started = await startHost({
    display: xvfb.display,
    home,
    keepHome: true,
    env: { SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT },
  });
  await started.waitForPage('main');
  return started;
}

before(async () => {
  standin = await startStandin({ port: 0 });
  pages = await buildLocalInterface(standin.url);
  xvfb = await startXvfb();
});

after(async () => {
  await host?.stop().catch(() => {});
  xvfb?.stop();
  await standin?.close();
  pages?.remove();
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

test('links open only as web or mail addresses', async () => {
  const refused = await inMain(
    `try { await window.__SWK_HOST__.invoke('plugin:opener|open_url', { url: 'javascript:alert(1)' }); return 'opened'; } catch (e) { return e; }`,
  );
  assert.equal(refused, 'url not allowed: javascript:alert(1)');
});
