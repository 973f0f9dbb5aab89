// The plugin commands in the real host, against the desktop's own services: Copy puts the
// verse on the X clipboard, links leaving our pages reach the desktop's URL handler (a recording
// desktop entry here) while the window stays on its page, and notifications reach the
// notification service of a private session bus (a recording one here); a restart starts the
// program again in place.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { ensureArchive } from '../../../standin/offline-db.mjs';
import { startStandin } from '../../../standin/server.mjs';
import { readTar } from '../../../standin/tar.mjs';
import { buildLocalInterface, exposedPages, invokeIn, startHost, startNotificationRecorder, startSessionBus, startXvfb, until } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let standin, pages, xvfb, bus, recorder, host, home;
const stops = [];

// The user's default handler for web and mail addresses: a desktop entry that records them.
function installRecordingOpener(home) {
  const script = path.join(home, 'record-open.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(home, 'opened.txt')}'\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(home, 'data', 'applications'), { recursive: true });
  fs.writeFileSync(
    path.join(home, 'data', 'applications', 'swk-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recording opener\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n`,
  );
  fs.mkdirSync(path.join(home, 'config'), { recursive: true });
  fs.writeFileSync(
    path.join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=swk-test-opener.desktop\nx-scheme-handler/https=swk-test-opener.desktop\nx-scheme-handler/mailto=swk-test-opener.desktop\ninode/directory=swk-test-opener.desktop\n',
  );
}

const opened = () => {
  try {
    return fs.readFileSync(path.join(home, 'opened.txt'), 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
};
const notices = () => {
  try {
    return fs.readFileSync(path.join(home, 'notifications.jsonl'), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  } catch {
    return [];
  }
};

// Polls `read` until it gives a value; fails naming `what` when none comes.
async function waitFor(read, what) {
  const value = await until(read, Boolean);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

const call = (command, args = {}) => invokeIn(host, 'main', command, args);

before(async () => {
  standin = await startStandin({ port: 0 });
  stops.push(() => standin.close());
  pages = await buildLocalInterface(standin.url);
  stops.push(() => pages.remove());
  xvfb = await startXvfb();
  stops.push(() => xvfb.stop());
  bus = await startSessionBus();
  stops.push(() => bus.stop());
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-e2e-'));
  recorder = await startNotificationRecorder(bus.address, path.join(home, 'notifications.jsonl'));
  stops.push(() => recorder.stop());
  installRecordingOpener(home);
  host = await startHost({
    display: xvfb.display,
    home,
    env: { ...exposedPages(pages), DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  stops.push(() => host.stop());
  await host.waitForPage('main');
});

after(async () => {
  for (const stop of stops.reverse()) await stop();
});

test('Copy on a selected verse puts the verse text on the desktop clipboard', async () => {
  await waitFor(() => host.evaluate('main', `return !!document.querySelector('[data-vx]')`), 'a chapter on screen');
  const selected = await host.evaluate(
    'main',
    `const text = document.querySelector('[data-vx]').firstChild;
     document.getSelection().setBaseAndExtent(text, 0, text, text.textContent.length);
     for (let i = 0; i < 100 && !document.querySelector('[data-verse-toolbar] [data-tool="copy"]'); i++)
       await new Promise((r) => setTimeout(r, 50));
     const shown = document.getSelection().toString();
     document.querySelector('[data-tool="copy"]').click();
     return shown`,
  );
  assert.ok(selected.trim().length > 3, `selected ${JSON.stringify(selected)}`);
  await waitFor(() => host.evaluate('main', `return !!document.querySelector('[data-toast="success"]')`), 'the copied toast');
  assert.ok(readClipboard().includes(selected.trim()), `clipboard ${JSON.stringify(readClipboard())} lacks ${JSON.stringify(selected)}`);

  assert.deepEqual(await call('plugin:clipboard-manager|write_html', { html: '<b>In the beginning</b>', altText: 'In the beginning' }), { ok: null });
  assert.equal(readClipboard('text/html'), '<b>In the beginning</b>');
  assert.equal(readClipboard(), 'In the beginning');
  assert.deepEqual(await call('plugin:clipboard-manager|clear'), { ok: null });
  assert.equal(readClipboard(), '');
});

function readClipboard(type) {
  const args = ['-o', '-selection', 'clipboard', ...(type ? ['-t', type] : [])];
  return execFileSync('xclip', args, { env: { ...process.env, DISPLAY: xvfb.display } }).toString();
}

// A link over the whole page, so that a click anywhere in the window lands on it.
const placeLink = (href, target) =>
  host.evaluate(
    'main',
    `document.getElementById('e2e-link')?.remove();
     const a = Object.assign(document.createElement('a'), { id: 'e2e-link', href: ${JSON.stringify(href)}, textContent: 'link' });
     ${target ? `a.target = ${JSON.stringify(target)};` : ''}
     a.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:block';
     document.body.append(a);
     await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     return null`,
  );
const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display } });

test('clicked links leave through the desktop handler and the window stays on its page', async () => {
  await placeLink('https://example.org/ctrl-click');
  xdotool('mousemove', '300', '300', 'keydown', 'ctrl', 'click', '1', 'keyup', 'ctrl');
  await waitFor(() => opened().includes('https://example.org/ctrl-click'), 'the ctrl-clicked address at the handler');

  await placeLink('mailto:support@example.org', '_blank');
  xdotool('mousemove', '320', '320', 'click', '1');
  await waitFor(() => opened().includes('mailto:support@example.org'), 'the _blank mail address at the handler');

  // A script sending the page away is not the user's choice: nothing opens, nothing navigates.
  // (The automation's own script counts as a user's action; a timer over a second does not.)
  await host.evaluate(
    'main',
    `document.getElementById('e2e-link').remove();
     await window.__SWK_HOST__.listen('e2e:ping', (e) => { window.__pinged = e.payload; });
     setTimeout(() => { location.href = 'https://example.org/by-script'; }, 1100);
     return null`,
  );
  await sleep(1800);
  assert.equal(await host.evaluate('main', 'return location.origin'), 'swk://app');
  assert.ok(!opened().includes('https://example.org/by-script'));
  // The page kept its host object and the listeners it had: commands and events still go round.
  assert.deepEqual(await call('plugin:app|version'), { ok: '3.8.2' });
  assert.deepEqual(await call('plugin:event|emit', { event: 'e2e:ping', payload: 'pong' }), { ok: null });
  assert.equal(await waitFor(() => host.evaluate('main', 'return window.__pinged'), 'the event in the page'), 'pong');
});

// The deployment's addresses, which the interface's configuration links to as well.
const cmake = fs.readFileSync(path.join(here, '../../CMakeLists.txt'), 'utf8');
const deployment = (name) => cmake.match(new RegExp(`set\\(${name} "([^"]*)"`))[1];

test('open_url opens what the scope allows and says why it does not open the rest', async () => {
  const donate = deployment('SWK_DONATION_URL');
  assert.deepEqual(await call('plugin:opener|open_url', { url: donate }), { ok: null });
  await waitFor(() => opened().includes(donate), 'the donation page at the handler');
  assert.match((await call('plugin:opener|open_url', { url: 'file:///etc/passwd' })).err, /url not allowed: file:\/\/\/etc\/passwd/);
  // In scope, but no application here opens the Android store's addresses.
  const android = deployment('SWK_ANDROID_STORE_URL');
  assert.match((await call('plugin:opener|open_url', { url: android })).err, /no application on this desktop opens market: addresses/);

  // A file is shown in its folder, by the desktop's handler for folders.
  assert.deepEqual(await call('plugin:opener|reveal_item_in_dir', { paths: [path.join(home, 'opened.txt')] }), { ok: null });
  // (GIO hands a local folder to the handler as its path.)
  await waitFor(() => opened().some((u) => u === home || u === `file://${home}`), 'the folder at the handler');
  assert.match((await call('plugin:opener|reveal_item_in_dir', { paths: ['relative/file'] })).err, /not absolute/);
  // Outside the scope: a store page of another application.
  assert.match((await call('plugin:opener|open_url', { url: 'market://details?id=other.app' })).err, /url not allowed on the configured scope/);
});

test('web notifications and the notification commands reach the desktop service; a click reaches the page', async () => {
  assert.equal(await host.evaluate('main', 'return Notification.permission'), 'granted');
  assert.deepEqual(await call('plugin:notification|is_permission_granted'), { ok: true });
  await host.evaluate(
    'main',
    `window.__clicked = false;
     window.__notice = new Notification('New version', { body: 'Version 3.9 is ready.' });
     window.__notice.onclick = () => { window.__clicked = true; };
     return null`,
  );
  const shown = await waitFor(() => notices().find((n) => n.summary === 'New version'), 'the web notification at the service');
  assert.equal(shown.app, 'Scrollwick');
  assert.equal(shown.body, 'Version 3.9 is ready.');
  assert.ok(shown.actions.includes('default'));
  execFileSync('dbus-send', ['--session', '--dest=org.freedesktop.Notifications', '--type=method_call',
    '/org/freedesktop/Notifications', 'org.scrollwick.Test.Click', `uint32:${shown.id}`], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  await waitFor(() => host.evaluate('main', 'return window.__clicked'), 'the click in the page');

  assert.deepEqual(await call('plugin:notification|notify', { options: { id: 7, title: 'Bible update', body: 'New text' } }), { ok: null });
  const first = await waitFor(() => notices().find((n) => n.summary === 'Bible update'), 'the command notification');
  await call('plugin:notification|notify', { options: { id: 7, title: 'Bible update', body: 'Newer text' } });
  const second = await waitFor(() => notices().find((n) => n.body === 'Newer text'), 'the replacing notification');
  assert.equal(second.replaces, first.id);
  assert.deepEqual(await call('plugin:notification|cancel', { notifications: [7] }), { ok: null });
  await waitFor(() => notices().find((n) => n.call === 'CloseNotification' && n.id === first.id), 'the close at the service');
  assert.match((await call('plugin:notification|create_channel', { id: 'x' })).err, /not supported by the notification service/);
});

test('a service that never answers stops neither the windows nor other calls; its notifications fail in time', async () => {
  const test = (method, arg) => execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.Notifications',
    '--type=method_call', '/org/freedesktop/Notifications', `org.scrollwick.Test.${method}`, arg], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  test('Hang', 'boolean:true');
  try {
    await host.evaluate('main', `for (let i = 0; i < 4; i++) new Notification('stuck ' + i); return null`);
    // More than ever wait at once: the last fail at once, the others once the service's time is up.
    const pending = host.evaluate('main', `return await Promise.all(Array.from({ length: 12 }, (_, i) =>
      __SWK_HOST__.invoke('plugin:notification|notify', { options: { title: 'held ' + i } }).then(() => 'shown', (e) => e)))`);
    await waitFor(() => notices().some((n) => n.summary === 'held 3'), 'the notifications at the stuck service');
    // Meanwhile the windows and the workers answer.
    const meanwhile = await Promise.all([call('plugin:fs|exists', { path: 'x', baseDir: 'AppData' }), call('plugin:app|version')]);
    assert.deepEqual(meanwhile, [{ ok: false }, { ok: '3.8.2' }]);
    assert.deepEqual(await host.evaluate('tray', 'return 1 + 1'), 2);
    const answers = await pending;
    assert.deepEqual(new Set(answers), new Set(['failed to show a notification: the notification service does not answer']));
  } finally {
    test('Hang', 'boolean:false');
  }
  assert.deepEqual(await call('plugin:notification|notify', { options: { title: 'answered again' } }), { ok: null });
});

test('a newer Bible offered by the service shows its modal and a notification whose click shows it again', async () => {
  // English installed as a download would leave it, then the service has a newer release of it.
  const archive = await ensureArchive('eng');
  const [database] = readTar(fs.readFileSync(archive.file));
  fs.mkdirSync(path.join(host.dataDir, 'bibles'), { recursive: true });
  fs.writeFileSync(path.join(host.dataDir, 'bibles', 'eng.sqlite'), database.data);
  standin.setReleases({ bibles: { eng: '2099-01-01' } });
  // An installation older than a day runs the check at start.
  await host.evaluate('main', `localStorage.setItem('installed-at', '1'); location.reload(); return true`).catch(() => {});
  await host.waitForPage('main');
  const modal = () => host.evaluate('main', `return document.querySelector('[data-modal="confirm"]')?.innerText ?? null`).catch(() => null);
  assert.match(await waitFor(modal, 'the update modal'), /BIBLE UPDATES\s+New versions are available for English\. Download them now\?/i);
  const notice = await waitFor(() => notices().find((n) => n.summary === 'Bible Updates'), 'the update notification');
  assert.equal(notice.body, 'New versions are available for English.');
  await host.evaluate('main', `[...document.querySelectorAll('[data-modal="confirm"] button')].find((b) => b.textContent === 'Later').click(); return true`);
  await until(modal, (text) => text === null);
  // Choosing the notification brings the question back.
  execFileSync('dbus-send', ['--session', '--dest=org.freedesktop.Notifications', '--type=method_call',
    '/org/freedesktop/Notifications', 'org.scrollwick.Test.Click', `uint32:${notice.id}`], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  assert.match(await waitFor(modal, 'the modal again'), /BIBLE UPDATES/i);
});

// Last: the restarted program answers on a new automation connection, not on the harness's.
test('restart ends the program and starts it again with the same arguments', async () => {
  const before = await host.evaluate('main', 'return performance.timeOrigin');
  host.evaluate('main', `window.__SWK_HOST__.invoke('plugin:process|restart'); return null`).catch(() => {});
  const page = await waitFor(async () => {
    const conn = net.connect(path.join(home, 'automation.sock'));
    try {
      await new Promise((resolve, reject) => conn.once('connect', resolve).once('error', reject));
      conn.write(JSON.stringify({ id: 1, label: 'main', body: "return location.origin === 'swk://app' && !!window.__SWK_HOST__ && performance.timeOrigin" }) + '\n');
      // The ending program may take the request and never answer it.
      const answer = await new Promise((resolve) => {
        conn.once('data', (d) => resolve(JSON.parse(String(d))));
        setTimeout(() => resolve({ ok: false }), 1000);
      });
      return answer.ok && answer.value > before ? answer.value : null;
    } catch {
      return null;
    } finally {
      conn.destroy();
    }
  }, 'the restarted program\'s page');
  assert.ok(page > before);
  assert.equal(host.child.exitCode, null, 'the process was replaced, not ended');
});
