// Starts the end-to-end host under its own Xvfb with a throw-away home, and drives its windows
// through the test-only automation socket.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, '../../..');

/** The start script that gives each page `window.__service(name)` (for SWK_E2E_START_SCRIPT). */
export const EXPOSE_SERVICES_SCRIPT = path.join(repoRoot, 'interface/tests/browser/expose-services.js');

/**
 * Builds the interface as a local build whose API addresses are `apiUrl` into a fresh temporary
 * folder, for the host that serves pages from a folder (SWK_E2E_PAGES). `sourcemap` writes each
 * script's map beside it. Answers {dir, remove()}.
 */
export async function buildLocalInterface(apiUrl, { sourcemap = false } = {}) {
  const { build } = await import('vite');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-e2e-pages-'));
  const saved = { url: process.env.VITE_SWK_LOCAL_API_URL, mode: process.env.VITE_SWK_DEFAULT_API_MODE };
  process.env.VITE_SWK_LOCAL_API_URL = apiUrl;
  process.env.VITE_SWK_DEFAULT_API_MODE = 'local';
  try {
    await build({
      configFile: path.join(repoRoot, 'interface', 'vite.config.ts'),
      logLevel: 'error',
      build: { outDir: dir, emptyOutDir: true, sourcemap },
    });
  } catch (error) {
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    throw error;
  } finally {
    for (const [key, value] of [['VITE_SWK_LOCAL_API_URL', saved.url], ['VITE_SWK_DEFAULT_API_MODE', saved.mode]]) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

/**
 * What a run of the real host starts from: a stand-in started here on loopback, a local build of
 * the interface pointed at it and an Xvfb, with a window manager (`windowManager`) and a tray
 * (`tray`) on it where focus, stacking or the icon matter. Answers {standin, pages, xvfb, wm, tray,
 * stop()}; a failed start stops what it started.
 */
export async function startLocal({ windowManager = false, tray = false } = {}) {
  const { startStandin } = await import('../../../standin/server.mjs');
  const local = {};
  local.stop = async () => {
    local.tray?.stop();
    local.wm?.stop();
    local.xvfb?.stop();
    await local.standin?.close();
    local.pages?.remove();
  };
  try {
    local.standin = await startStandin({ port: 0 });
    local.pages = await buildLocalInterface(local.standin.url);
    local.xvfb = await startXvfb();
    if (windowManager) local.wm = await startWindowManager(local.xvfb.display);
    if (tray) local.tray = await startTray(local.xvfb.display);
  } catch (error) {
    await local.stop();
    throw error;
  }
  return local;
}

/** The environment that has a host serve `pages` with every page's services exposed. */
export const exposedPages = (pages) => ({ SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT });

/**
 * The application against a local service (`startLocal`, given `options`) and the host serving that
 * build with every page's services exposed, its main page loaded. Answers {standin, pages, xvfb,
 * wm, tray, host, stop()}; a failed start stops what it started.
 */
export async function startLocalApp(options = {}) {
  const local = await startLocal(options);
  let host;
  const stop = async () => {
    await host?.stop();
    await local.stop();
  };
  try {
    host = await startHost({ display: local.xvfb.display, env: exposedPages(local.pages) });
    await host.waitForPage('main');
  } catch (error) {
    await stop();
    throw error;
  }
  return { ...local, host, stop };
}

export const startLocalHost = startLocalApp;

export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'inherit', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return { display, stop: () => xvfb.kill('SIGTERM') };
}

/**
 * Starts openbox on the display, so that focus, stacking, frames and work areas behave as on a
 * desktop; resolves once it has taken the screen.
 */
export async function startWindowManager(display) {
  const { execFileSync } = await import('node:child_process');
  const running = () => {
    try {
      const out = execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] }).toString();
      return /window id # 0x/.test(out);
    } catch {
      return false;
    }
  };
  // Windows mapped before the manager runs are never managed: a suite would fail far from the cause.
  // Now and then openbox ends at once on a display just opened (seen in full runs only): it is started
  // again, and what it said is logged.
  let ended = '';
  for (let attempt = 1; attempt <= 3; attempt++) {
    const wm = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'ignore', 'pipe'] });
    let said = '';
    wm.stderr.on('data', (chunk) => (said = (said + chunk).slice(-2000)));
    let exited = null;
    wm.on('exit', (code, signal) => (exited = `${signal ?? code}: ${said.trim()}`));
    for (let i = 0; i < 600 && exited === null; i++) {
      if (running()) return { stop: () => wm.kill('SIGTERM') };
      await sleep(25);
    }
    wm.kill('SIGTERM');
    if (exited === null) throw new Error('the window manager did not start within 15 s');
    ended = exited;
    console.error(`the window manager ended at start (${ended}); starting it again`);
    await sleep(200);
  }
  throw new Error(`the window manager ended at start three times (${ended})`);
}

/**
 * Starts a system tray (trayer) at the top right of the screen; resolves once it has docked.
 */
export async function startTray(display) {
  const { execFileSync } = await import('node:child_process');
  const tray = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32', '--SetDockType', 'true', '--SetPartialStrut', 'true'], {
    env: { ...process.env, DISPLAY: display },
    stdio: 'ignore',
  });
  for (let i = 0; i < 200; i++) {
    try {
      const out = execFileSync('xprop', ['-root', '_NET_SYSTEM_TRAY_S0'], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] }).toString();
      if (out) break;
    } catch {}
    try {
      execFileSync('xdotool', ['search', '--class', 'trayer'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
      break;
    } catch {}
    await sleep(25);
  }
  return { stop: () => tray.kill('SIGTERM') };
}

/** A session bus of the test's own, so that nothing of the machine's desktop answers. */
export async function startSessionBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    daemon.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    daemon.on('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  return { address, stop: () => daemon.kill('SIGTERM') };
}

/** A notification service on the bus at `address` that writes each call as a JSON line into `log`. */
export async function startNotificationRecorder(address, log) {
  const child = spawn('/usr/bin/python3', [path.join(here, 'notification_recorder.py'), log], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => String(d).includes('ready') && resolve());
    child.on('exit', (code) => reject(new Error(`the notification recorder exited with ${code}`)));
  });
  return { stop: () => child.kill('SIGTERM') };
}

/** The item of a menu description (the automation's "menubar") reached through the texts given. */
export function findMenuItem(items, ...texts) {
  let list = items;
  let item = null;
  for (const text of texts) {
    item = list?.find((entry) => entry.text === text) ?? null;
    list = item?.items;
  }
  return item;
}

/**
 * A page statement that sets `pageX0` and `pageY0`, where the page starts on the screen: the
 * window's corner past the menu bar above the page (the display runs no window manager, so no frame).
 */
export const PAGE_ORIGIN = 'const pageX0 = screenX + outerWidth - innerWidth, pageY0 = screenY + outerHeight - innerHeight;';

/** The screen's colour at a point, as [r, g, b]. */
export async function pixel(display, x, y) {
  const { execFileSync } = await import('node:child_process');
  const raw = execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'x11grab', '-video_size', '1x1', '-i', `${display}+${x},${y}`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
  return [raw[0], raw[1], raw[2]];
}

/** The screen's colours in a rectangle, as rows of [r, g, b]. */
export async function pixels(display, x, y, width, height) {
  const { execFileSync } = await import('node:child_process');
  const raw = execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'x11grab', '-video_size', `${width}x${height}`, '-i', `${display}+${x},${y}`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
  return Array.from({ length: height }, (_, row) => Array.from({ length: width }, (_, col) => {
    const i = (row * width + col) * 3;
    return [raw[i], raw[i + 1], raw[i + 2]];
  }));
}

/** Saves a picture of the whole screen (PNG) for a person to look at. */
export async function screenshot(display, file) {
  const { execFileSync } = await import('node:child_process');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-i', display, '-frames:v', '1', file]);
}

/**
 * Removes a start's home. The web view's network process may still be writing storage into it as
 * the host exits; a home it keeps writing into for longer is left in the temporary folder rather
 * than failing the run.
 */
export function removeHome(home) {
  try {
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    process.stderr.write(`left ${home} behind: ${error.code ?? error.message}\n`);
  }
}

// `home` reuses the folder of an earlier start (kept by `keepHome`); `args` follow the program path;
// `env` adds variables (SWK_E2E_PAGES, SWK_E2E_START_SCRIPT).
export async function startHost({
  display, executable = process.env.SWK_E2E_HOST, home: reuse, keepHome = false, args = [], env: extra = {},
} = {}) {
  if (!executable) throw new Error('SWK_E2E_HOST names no host executable');
  const home = reuse ?? fs.mkdtempSync(path.join(os.tmpdir(), 'swk-e2e-'));
  const socket = path.join(home, 'automation.sock');
  fs.rmSync(socket, { force: true });
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    SWK_AUTOMATION_SOCKET: socket,
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
    // Media plays into GStreamer's fallback output, which keeps real time without a sound device
    // and keeps a machine that has one silent.
    GST_PLUGIN_FEATURE_RANK: 'alsasink:NONE,pulsesink:NONE,pipewiresink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,openalsink:NONE',
    ...extra,
  };
  delete env.WAYLAND_DISPLAY;
  const startedAt = Date.now();
  const child = spawn(executable, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  // Standard output is kept for the tests and passed on for the log.
  let output = '';
  child.stdout.on('data', (d) => {
    output += d;
    process.stdout.write(d);
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  for (let i = 0; !fs.existsSync(socket); i++) {
    if (child.exitCode !== null || i > 500) throw new Error('host did not open its automation socket');
    await sleep(20);
  }
  const conn = net.connect(socket);
  await new Promise((resolve, reject) => conn.once('connect', resolve).once('error', reject));
  const pending = new Map();
  let buffer = '';
  let nextId = 0;
  conn.on('data', (d) => {
    buffer += d;
    for (let i; (i = buffer.indexOf('\n')) >= 0; ) {
      const answer = JSON.parse(buffer.slice(0, i));
      buffer = buffer.slice(i + 1);
      pending.get(answer.id)?.(answer);
      pending.delete(answer.id);
    }
  });
  conn.on('error', () => {});

  // Runs `body` as an async function body in window `label`; resolves with its JSON value.
  const evaluate = (label, body) =>
    new Promise((resolve, reject) => {
      const id = ++nextId;
      pending.set(id, (a) => (a.ok ? resolve(a.value) : reject(new Error(a.error))));
      conn.write(JSON.stringify({ id, label, body }) + '\n');
    });

  // Waits until the window's page runs on our scheme with the host object injected, loaded and its
  // application running.
  const waitForPage = async (label, timeoutMs = 15000) => {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        // An evaluation can go unanswered when it meets a window whose page is being replaced (a
        // held-back load starting): it counts as not ready, and the next one is asked.
        const ready = await Promise.race([
          evaluate(
            label,
            // The load event can come before the application's first commit: a page is ready once its
            // application marks itself running, or (the tray) marks that it waits to be shown.
            "return location.origin === 'swk://app' && document.readyState === 'complete' && !!window.__SWK_HOST__ && ['running', 'standby'].includes(document.documentElement.dataset.app)",
          ),
          sleep(2000).then(() => false),
        ]);
        if (ready) return;
      } catch {}
      if (Date.now() > until) throw new Error(`window ${label} did not load`);
      await sleep(50);
    }
  };

  // Asks the window to close as a window manager's close button does.
  const closeWindow = (label) =>
    new Promise((resolve, reject) => {
      const id = ++nextId;
      pending.set(id, (a) => (a.ok ? resolve(a.value) : reject(new Error(a.error))));
      conn.write(JSON.stringify({ id, label, op: 'close' }) + '\n');
    });

  // A test-only operation of the automation channel on window `label` ({op: 'menubar'}, ...).
  const automation = (label, request) =>
    new Promise((resolve, reject) => {
      const id = ++nextId;
      pending.set(id, (a) => (a.ok ? resolve(a.value) : reject(new Error(a.error))));
      conn.write(JSON.stringify({ ...request, id, label }) + '\n');
    });

  // Starts the program again beside this one; resolves with its exit code and output.
  const startAgain = (extra = [], timeoutMs = 15000) =>
    new Promise((resolve, reject) => {
      const second = spawn(executable, extra, { env, stdio: ['ignore', 'pipe', 'pipe'] });
      let stdout = '';
      let stderr = '';
      second.stdout.on('data', (d) => (stdout += d));
      second.stderr.on('data', (d) => (stderr += d));
      const timer = setTimeout(() => {
        second.kill('SIGKILL');
        reject(new Error('the second start did not end'));
      }, timeoutMs);
      second.on('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal, stdout, stderr });
      });
    });

  const stop = async () => {
    conn.destroy();
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await exited;
      clearTimeout(timer);
    }
    if (!keepHome) removeHome(home);
  };
  return {
    child, home, env, dataDir: path.join(home, 'data', 'scroll.wick.app'), executable, startedAt, evaluate, waitForPage, closeWindow, automation, startAgain, exited, stop,
    output: () => output,
  };
}

/**
 * Polls `read` until `accept` holds for its value and answers that value; fails with the last value
 * read when `timeoutMs` passes first, so a caller that only waits cannot go on as if it had held.
 */
export async function until(read, accept, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (accept(value)) return value;
    if (Date.now() > end) {
      let shown;
      try {
        shown = JSON.stringify(value);
      } catch {
        shown = String(value);
      }
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${accept.toString()}; last value: ${String(shown).slice(0, 500)}`);
    }
    await sleep(50);
  }
}

/** Calls a host command from the page of window `label`; answers {ok: value} or {err: the refusal}. */
export const invokeIn = (host, label, command, args = {}) =>
  host.evaluate(
    label,
    `try { return { ok: await window.__SWK_HOST__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }; }
     catch (e) { return { err: e }; }`,
  );

/** `until` for reads that may fail while a page loads: a failure is one more read, not the end. */
export const untilRead = (read, accept, timeoutMs = 20000) =>
  until(() => read().catch((error) => ({ error: error.message })), accept, timeoutMs);

/** Saves the display's picture under .cache/screenshots/<folder>/<name>.png; a failure is ignored. */
/** A screenshot of the display as .cache/screenshots/<folder>/<name>.png; a failed capture is ignored. */
export async function screenshotInto(display, folder, name) {
  await screenshot(display, path.join(repoRoot, '.cache', 'screenshots', folder, `${name}.png`)).catch(() => {});
}

/**
 * Clicks, with the real pointer, the middle of what `selector` finds in window `label`, once it has
 * come to rest (sheets and modals slide in). The page lies right under the window's menu bar.
 */
export async function clickSettled(host, display, label, selector) {
  const { execFileSync } = await import('node:child_process');
  const place = () => host.evaluate(label, `const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect(); return r && r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null`);
  let at = null;
  await untilRead(async () => {
    const before = await place();
    await new Promise((r) => setTimeout(r, 250));
    at = await place();
    return before && at && before.x === at.x && before.y === at.y;
  }, (still) => still === true);
  const bar = await until(() => host.automation(label, { op: 'menubar' }), (b) => b?.visible && b.height > 0);
  const env = { ...process.env, DISPLAY: display };
  execFileSync('xdotool', ['mousemove', '--sync', String(Math.round(bar.x + at.x)), String(Math.round(bar.y + bar.height + at.y))], { env });
  execFileSync('xdotool', ['click', '1'], { env });
}
