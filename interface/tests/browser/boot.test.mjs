import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { calls, hostEvent, openWindow, startApp, waitUntilRunning } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

describe('page start', () => {
  it('boots the main window and the tray as two windows of one application', async () => {
    const context = await app.newContext();
    const main = await openWindow(context, { label: 'main' });
    const tray = await openWindow(context, { label: 'tray', path: '/tray.html' });
    for (const page of [main, tray]) {
      const frame = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        // The main window's Bible screen adds its own parts to the title.
        title: document.title.split(' – ')[0],
        body: document.body.className,
        root: document.querySelectorAll('#root').length,
        viewport: document.querySelector('meta[name=viewport]')?.content,
        label: window.__SWK_HOST__.label,
      }));
      assert.deepEqual(frame, {
        lang: 'en',
        title: 'Scrollwick',
        body: 'antialiased bg-default',
        root: 1,
        viewport: 'width=device-width, initial-scale=1, maximum-scale=1, viewport-fit=cover',
        label: page === main ? 'main' : 'tray',
      });
      assert.equal(await page.getByText('Something went wrong').count(), 0);
      assert.deepEqual(page.errors, []);
    }

    // The two windows share storage and its change events, and carry events between them.
    // The main window's own boot may still be writing other keys (the review prompt's date).
    const changed = tray.evaluate(
      () =>
        new Promise((done) => {
          const heard = (event) => {
            if (event.key !== 'preferences') return;
            window.removeEventListener('storage', heard);
            done([event.key, event.newValue]);
          };
          window.addEventListener('storage', heard);
        }),
    );
    await main.evaluate(() => localStorage.setItem('preferences', '{"theme":"dark"}'));
    assert.deepEqual(await changed, ['preferences', '{"theme":"dark"}']);

    const received = tray.evaluate(
      () => new Promise((done) => window.__SWK_HOST__.listen('tray:tab', (event) => done(event))),
    );
    await tray.waitForFunction(() => window.__SWK_FAKE_HOST__.log.some((call) => call.command === 'plugin:event|listen'));
    await main.evaluate(() => window.__SWK_HOST__.invoke('plugin:event|emit_to', { target: 'tray', event: 'tray:tab', payload: 'audio' }));
    assert.deepEqual(await received, { event: 'tray:tab', payload: 'audio', source: 'main' });
    // The window layer's own reports (focus) travel beside it.
    assert.deepEqual((await calls(main, 'plugin:event|emit_to')).filter((call) => call.args.event === 'tray:tab'), [
      { command: 'plugin:event|emit_to', args: { target: 'tray', event: 'tray:tab', payload: 'audio' } },
    ]);
    await context.close();
  });

  it('serves an interface route address with the main page, and answers canned commands', async () => {
    const context = await app.newContext();
    const page = await openWindow(context, {
      label: 'bible-m1abc',
      path: '/bible/john/3/16',
      answers: { taskbar_is_light: { value: true }, open_popover: { error: 'no tray window' } },
    });
    assert.equal(await page.evaluate(() => window.__SWK_HOST__.invoke('taskbar_is_light')), true);
    assert.equal(await page.evaluate(() => window.__SWK_HOST__.invoke('open_popover').catch((text) => `refused: ${text}`)), 'refused: no tray window');
    assert.equal(await page.evaluate(() => window.__SWK_HOST__.invoke('nope').catch((text) => text)), 'command nope not found');
    const focus = page.evaluate(() => new Promise((done) => window.__SWK_HOST__.listen('host://focus', done)));
    await page.waitForFunction(() => window.__SWK_FAKE_HOST__.log.some((call) => call.command === 'plugin:event|listen'));
    await hostEvent(page, 'host://focus');
    assert.deepEqual(await focus, { event: 'host://focus', payload: null, source: null });
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  it('shows the boot-failure panel when a provider boot throws, and Reload App recovers', async () => {
    const context = await app.newContext();
    // The scheduler's ticker is the first thing a boot starts; refusing it makes that boot throw.
    const refuseTicker = () => {
      const original = window.setInterval;
      window.setInterval = function (handler, delay, ...rest) {
        if (delay === 1000 && sessionStorage.getItem('refuse-ticker')) throw new Error('ticker refused');
        return original.call(window, handler, delay, ...rest);
      };
    };
    const page = await openWindow(context, { label: 'main', before: refuseTicker, wait: false });
    await page.evaluate(() => {
      sessionStorage.setItem('refuse-ticker', '1');
      location.reload();
    });
    await page.getByRole('heading', { name: 'Something went wrong' }).waitFor();
    assert.ok(await page.getByText('The app hit an unexpected error and could not finish loading.').isVisible());
    assert.ok(await page.getByText('ticker refused').isVisible());
    assert.ok(page.errors.some((error) => error.message.includes('Error caught in ErrorBoundary:')));

    await page.evaluate(() => sessionStorage.removeItem('refuse-ticker'));
    await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Reload App' }).click()]);
    await waitUntilRunning(page);
    assert.equal(await page.getByText('Something went wrong').count(), 0);
    await context.close();
  });
});
