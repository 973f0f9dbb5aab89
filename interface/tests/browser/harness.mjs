/*
 * Browser-test harness: serves the built interface (dist/) on a free loopback port the way the
 * host answers page addresses, drives Debian's Chromium through playwright-core, and opens pages
 * as windows of one application with the fake host injected before their scripts.
 *
 *   const app = await startApp();                       // server + browser
 *   const context = await app.newContext();             // one application: shared storage and events
 *   const main = await openWindow(context, { label: 'main' });
 *   const tray = await openWindow(context, { label: 'tray', path: '/tray.html' });
 *   await calls(main)                                   // every command the page sent
 *   await app.close();
 */
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { readHostCommands } from '../../../scripts/host-commands.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

/**
 * Init script giving a page `window.__service(name)`: its running container's services, reached the
 * way developer tools reach them (for views that do not exist yet, and for setting up state).
 */
export const exposeContainer = { path: join(here, 'expose-services.js') };
export const DIST = resolve(here, '../../../dist');
const FAKE_HOST = await readFile(join(here, 'fake-host.js'), 'utf8');
// What the real host answers, from its own command table (written by the host's build).
const HOST_COMMANDS = readHostCommands();

/**
 * Refuses a canned answer the real host could never give: for a command it does not implement,
 * or a success for one it only refuses. A test passing on such an answer would prove nothing.
 */
export function checkAnswer(command, answer, host = HOST_COMMANDS) {
  if (host.implemented.has(command)) return;
  if (host.unsupported.has(command)) {
    if (answer && Object.hasOwn(answer, 'error')) return;
    throw new Error(`the fake host was given a success for ${command}, which the host only refuses`);
  }
  throw new Error(`the fake host was given an answer for ${command}, which the host does not implement`);
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.otf': 'font/otf',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/** The file for a request path: the path, then with ".html", then "/index.html", then index.html. */
async function lookup(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    decoded = '/';
  }
  const relative = normalize(decoded.replace(/^\/+/, '') || 'index.html');
  const candidates = [relative, `${relative}.html`, join(relative, 'index.html'), 'index.html'];
  for (const candidate of candidates) {
    const full = resolve(root, candidate);
    if (full !== root && !full.startsWith(root + sep)) continue;
    if (await isFile(full)) return full;
  }
  return null;
}

/** A static server for `root` on a free loopback port. */
export async function serve(root = DIST) {
  if (!(await isFile(join(root, 'index.html')))) throw new Error(`${root}/index.html is missing: run npm run build first`);
  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const file = await lookup(root, url.pathname);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    const body = await readFile(file);
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/** Server and browser together; each context made here is one running application. */
export async function startApp({ root = DIST } = {}) {
  const server = await serve(root);
  const browser = await launchBrowser();
  const contexts = [];
  return {
    url: server.url,
    browser,
    /** `options`: further context options, such as the `viewport` a page starts with. */
    async newContext(options = {}) {
      const context = await browser.newContext({ baseURL: server.url, ...options });
      contexts.push(context);
      return context;
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

const SERVICE_FAILURES = ['Failed to register.', 'Failed to sync markings.', 'Failed to load resource: net::ERR_NAME_NOT_RESOLVED'];

/**
 * Opens a page as the window `label` with the fake host injected before its scripts. `answers`
 * maps command names to {value} or {error}. `before` is an extra init script (a function)
 * run after the host is installed. Waits until the interface runs unless `wait` is false.
 */
export async function openWindow(context, { label = 'main', path = '/', answers = {}, os, before, wait = true } = {}) {
  for (const [command, answer] of Object.entries(answers)) checkAnswer(command, answer);
  const page = await context.newPage();
  const errors = [];
  // Every window but the tray registers the device and syncs its markings when it boots, and
  // asks the service for its languages and books; where no service answers (the live address
  // does not resolve on a closed network), those failures are logged by design and kept apart
  // from the errors a test asserts on.
  const serviceFailures = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const text = message.text();
    (SERVICE_FAILURES.some((start) => text.startsWith(start)) ? serviceFailures : errors).push(new Error(text));
  });
  page.errors = errors;
  page.serviceFailures = serviceFailures;
  const host = { implemented: [...HOST_COMMANDS.implemented], unsupported: [...HOST_COMMANDS.unsupported] };
  await page.addInitScript({ content: `${FAKE_HOST}\ninstallFakeHost(${JSON.stringify({ label, answers, os, ...host })});` });
  if (before) await page.addInitScript(before);
  await page.goto(path);
  if (wait) await waitUntilRunning(page);
  return page;
}

export async function waitUntilRunning(page, timeout = 10000) {
  await page.waitForSelector('html[data-app="running"]', { state: 'attached', timeout });
}

/** Every command the page has sent to the host, optionally only those of one name. */
export async function calls(page, command) {
  const log = await page.evaluate(() => window.__SWK_FAKE_HOST__.log);
  return command ? log.filter((call) => call.command === command) : log;
}

export async function setAnswer(page, command, answer) {
  checkAnswer(command, answer);
  await page.evaluate(([name, value]) => window.__SWK_FAKE_HOST__.setAnswer(name, value), [command, answer]);
}

/** An event from the host (source null) to this window, or to every window with `toAll`. */
export async function hostEvent(page, event, payload = null, { toAll = false } = {}) {
  await page.evaluate(([name, value, all]) => window.__SWK_FAKE_HOST__.hostEvent(name, value, all), [event, payload, toAll]);
}

/**
 * Builds the test page `<name>-fixture/index.html` into a temporary folder (beside nothing that
 * ships) and serves it like `startApp`; `close` also removes the folder.
 */
export async function startFixture(name) {
  const out = await mkdtemp(join(tmpdir(), `swk-${name}-`));
  const { build } = await import('vite');
  await build({
    configFile: join(here, '../../vite.config.ts'),
    logLevel: 'error',
    build: {
      outDir: out,
      emptyOutDir: true,
      rolldownOptions: { input: { [name]: join(here, `${name}-fixture/index.html`) } },
    },
  });
  const app = await startApp({ root: out });
  const close = app.close.bind(app);
  app.close = async () => {
    await close();
    await rm(out, { recursive: true, force: true });
  };
  return app;
}
