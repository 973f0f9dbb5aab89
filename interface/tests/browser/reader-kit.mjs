/*
 * What the reader's browser tests and benchmark share: a local build pointed at a stand-in started
 * here, windows opened through the harness, and small readers of the Bible screen's DOM.
 */
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { startStandin } from '../../../standin/server.mjs';
import { exposeContainer, openWindow, startApp } from './harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const interfaceDir = resolve(here, '../..');

/** `standin`: further options of the stand-in (a fixed clock in the page needs `maxSkewSeconds: null`). */
export async function startReader({ standin: standinOptions = {} } = {}) {
  const standin = await startStandin({ port: 0, ...standinOptions });
  const outDir = await mkdtemp(join(tmpdir(), 'swk-reader-'));
  process.env.VITE_SWK_LOCAL_API_URL = standin.url;
  process.env.VITE_SWK_DEFAULT_API_MODE = 'local';
  await build({ configFile: join(interfaceDir, 'vite.config.ts'), logLevel: 'error', build: { outDir, emptyOutDir: true } });
  const app = await startApp({ root: outDir });
  return {
    standin,
    app,
    /** The stand-in's log entries of one route ("GET /bible/chapter", ...). */
    entries: (route) => standin.log().filter((entry) => entry.route === route),
    /** The main window opened on `link` (a route address; none for the first address) at `size`. */
    async mainAt(context, link, { size = { width: 1200, height: 800 }, answers = {} } = {}) {
      const page = await openMain(context, { link: link ? `${app.url}${link}` : null, answers });
      await page.setViewportSize(size);
      return page;
    },
    /** Another window, `label`, opened on its own address `path` at `size`. */
    async windowAt(context, label, path, { size = { width: 1200, height: 800 }, answers = {} } = {}) {
      const page = await openWindow(context, { label, path, answers: { ...LOCALE, ...answers }, before: exposeContainer });
      await page.setViewportSize(size);
      return page;
    },
    async close() {
      await app.close();
      await standin.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}


export const LOCALE = {
  'plugin:os|locale': { value: 'en-US' },
  'plugin:window|set_title': { value: null },
  // The connectivity probe: the service's address echo answers.
  'plugin:http|fetch': { value: { status: 200, statusText: 'OK', headers: {}, body: '{"ip":"127.0.0.1"}' } },
};

/** The main window, started with `link` as the program's deep link when given. */
export function openMain(context, { link = null, answers = {}, ...options } = {}) {
  const all = { ...LOCALE, ...answers };
  if (link) all['plugin:deep-link|get_current'] = { value: [link] };
  return openWindow(context, { label: 'main', answers: all, before: exposeContainer, ...options });
}

export async function until(check, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

/** The rows of each pane: [id, text] per verse row, with the pane's chapter. */
export const panes = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[data-pane]')].map((pane) => ({
      pane: pane.getAttribute('data-pane'),
      chapter: pane.getAttribute('data-chapter'),
      loading: pane.hasAttribute('data-loading'),
      offline: !!pane.querySelector('[data-offline]'),
      rows: [...pane.querySelectorAll('[data-vx]')].map((verse) => [verse.closest('[id]')?.id ?? '', verse.textContent ?? '']),
    })),
  );

/** Waits until the pane shows the chapter ("book:chapter") with its rows. */
export const showing = (page, chapter, pane = 'primary') =>
  until(async () => {
    const found = (await panes(page)).find((p) => p.pane === pane);
    return found && found.chapter === chapter && !found.loading && found.rows.length > 0 ? found : null;
  }, `the ${pane} pane showing ${chapter}`);
