// The real host with the built interface: pages load from the embedded files, commands go round,
// events and storage changes cross windows, and quit ends the process with code 0.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startHost, startXvfb } from './harness.mjs';

let xvfb;
let host;

before(async () => {
  xvfb = await startXvfb();
  host = await startHost({ display: xvfb.display });
  await host.waitForPage('main');
});

after(async () => {
  await host?.stop();
  xvfb?.stop();
});

const call = (label, command, args) =>
  host.evaluate(
    label,
    `try { return { ok: await window.__SWK_HOST__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }; }
     catch (e) { return { err: e, type: typeof e }; }`,
  );

test('main loads index.html from the embedded files as a secure context', async () => {
  const page = await host.evaluate(
    'main',
    // The load's own address: the reader may already have rewritten the shown one to its passage.
    `return { href: performance.getEntriesByType('navigation')[0].name, title: document.title, root: !!document.getElementById('root'),
              secure: isSecureContext, uuid: typeof crypto.randomUUID(), label: __SWK_HOST__.label,
              os: __SWK_HOST__.os.name, frozen: Object.isFrozen(__SWK_HOST__) }`,
  );
  // The interface names the window after what it shows ("Scrollwick – Bible").
  assert.match(page.title, /^Scrollwick\b/);
  delete page.title;
  assert.deepEqual(page, {
    href: 'swk://app/index.html', root: true, secure: true, uuid: 'string',
    label: 'main', os: 'linux', frozen: true,
  });
  const fetched = await host.evaluate(
    'main',
    `const r = await fetch('/library/route'); return [r.status, r.headers.get('content-type'), (await r.text()).includes('id="root"')]`,
  );
  assert.deepEqual(fetched, [200, 'text/html', true]);
});

test('commands answer values and reject with plain error texts', async () => {
  assert.deepEqual(await call('main', 'plugin:app|version', {}), { ok: '3.8.2' });
  assert.deepEqual(await call('main', 'taskbar_is_light', { window: 'x', app: 1 }), { ok: false });
  assert.deepEqual(await call('main', 'Quit', {}), { err: 'command Quit not found', type: 'string' });
  // Granted, but this desktop has no share sheet: the answer says so.
  assert.deepEqual(await call('main', 'plugin:sharesheet|share_text', { text: 'x' }), {
    err: 'sharing through a share sheet is not supported on this desktop', type: 'string',
  });
  assert.deepEqual(await call('main', 'plugin:log|log', {}), { err: 'command plugin:log|log not found', type: 'string' });
  assert.deepEqual(await call('main', 'plugin:nope|x', {}), { err: 'plugin:nope|x not allowed', type: 'string' });
  const install = await call('main', 'process_offline_bible', { path: 'downloads/eng.tar', language: 'eng' });
  assert.equal(install.type, 'string');
  assert.match(install.err, /^Failed to open file \/.*\/downloads\/eng\.tar: No such file or directory$/);
  assert.deepEqual(await call('main', 'process_offline_bible', { path: '/etc/passwd', language: 'eng' }), {
    err: 'Invalid archive path: expected downloads/eng.tar', type: 'string',
  });
  assert.deepEqual(await call('main', 'open_popover', {}), { ok: null });
  // The hidden tray starts loading once the main page has loaded.
  await host.waitForPage('tray');
  assert.deepEqual(await call('tray', 'plugin:window|is_visible', {}), { ok: true });
  assert.deepEqual(await call('main', 'plugin:window|hide', { target: 'tray' }), { ok: null });
});

test('an event from one window reaches a listener in another, and storage changes cross windows', async () => {
  assert.deepEqual(
    await call('main', 'plugin:webview|create_webview_window', { options: { label: 'bible-e2e', url: '/bible/john/3/16' } }),
    { ok: null },
  );
  await host.waitForPage('bible-e2e');
  // The page was loaded at the address asked for; the reader may rewrite it to the passage shown
  // once its chapter settles (Genesis 1 when the service cannot be reached), so the load is read.
  assert.equal(
    await host.evaluate('bible-e2e', `return new URL(performance.getEntriesByType('navigation')[0].name).pathname`),
    '/bible/john/3/16',
  );
  await host.evaluate(
    'bible-e2e',
    `window.__got = [];
     window.__unlisten = await __SWK_HOST__.listen('e2e:ping', (e) => window.__got.push(e));
     // Only the test's own key: the main window's start-up tasks write theirs at their own pace.
     addEventListener('storage', (e) => e.key === 'e2e-key' && window.__got.push({ storage: e.key, value: e.newValue }));
     return true`,
  );
  await call('main', 'plugin:event|emit_to', { target: 'bible-e2e', event: 'e2e:ping', payload: { n: 1, s: 'a\u2028b</script>' } });
  await call('main', 'plugin:event|emit_to', { target: 'main', event: 'e2e:ping', payload: { n: 2 } });
  await call('main', 'plugin:event|emit', { event: 'e2e:ping', payload: { n: 3 } });
  await host.evaluate('main', `localStorage.setItem('e2e-key', 'v1'); return true`);
  let got = [];
  for (let i = 0; i < 100 && got.length < 3; i++) {
    got = await host.evaluate('bible-e2e', 'return window.__got');
    await new Promise((r) => setTimeout(r, 30));
  }
  assert.deepEqual(got, [
    { event: 'e2e:ping', payload: { n: 1, s: 'a\u2028b</script>' }, source: 'main' },
    { event: 'e2e:ping', payload: { n: 3 }, source: 'main' },
    { storage: 'e2e-key', value: 'v1' },
  ]);

  // After unlisten the window no longer receives the event; a destroyed window is announced.
  await host.evaluate('bible-e2e', 'window.__unlisten(); window.__got = []; return true');
  await host.evaluate('main', `window.__destroyed = []; await __SWK_HOST__.listen('host://destroyed', (e) => __destroyed.push(e.payload)); return true`);
  await call('main', 'plugin:event|emit', { event: 'e2e:ping', payload: { n: 4 } });
  await call('main', 'plugin:window|destroy', { target: 'bible-e2e' });
  let destroyed = [];
  for (let i = 0; i < 100 && destroyed.length === 0; i++) {
    destroyed = await host.evaluate('main', 'return window.__destroyed');
    await new Promise((r) => setTimeout(r, 30));
  }
  assert.deepEqual(destroyed, ['bible-e2e']);
  assert.deepEqual(await call('main', 'plugin:window|get_all_windows', {}), { ok: ['main', 'tray'] });
});

test('quit answers and the process exits with code 0', async () => {
  host.evaluate('main', `await __SWK_HOST__.invoke('quit'); return true`).catch(() => {});
  const { code, signal } = await host.exited;
  assert.equal(signal, null);
  assert.equal(code, 0);
});
