import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { calls, exposeContainer, openWindow, startApp } from './harness.mjs';


const open = (context, options) => openWindow(context, { before: exposeContainer, ...options });

/** Calls a preferences method in the page and waits until its write has landed. */
async function prefer(page, method, ...args) {
  await page.evaluate(
    async ([name, values]) => {
      const preferences = window.__service('preferences');
      await preferences.ready();
      preferences[name](...values);
      await new Promise((done) => setTimeout(done, 0));
    },
    [method, args],
  );
}

/** Root attributes and computed styles that the stylesheet derives from them. */
async function looks(page) {
  return page.evaluate(() => {
    if (!document.querySelector('#verses p')) {
      document.body.insertAdjacentHTML('beforeend', '<div id="verses"><p class="font-default">In the beginning</p></div>');
    }
    const root = document.documentElement;
    const verse = getComputedStyle(document.querySelector('#verses p'));
    return {
      theme: root.dataset.theme,
      size: root.dataset.fontSize,
      style: root.dataset.fontStyle,
      background: getComputedStyle(document.body).backgroundColor,
      verse: `${verse.fontSize}/${verse.lineHeight}`,
      font: verse.fontFamily,
      blue: getComputedStyle(root).getPropertyValue('--highlight-blue').trim(),
    };
  });
}

const stored = (page, key) => page.evaluate((name) => JSON.parse(localStorage.getItem(name) ?? 'null'), key);

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

describe('preferences on the page', () => {
  it('theme, text size and font style change the root attributes and the computed styles', async () => {
    const context = await app.newContext();
    const page = await open(context, { label: 'main', answers: { 'plugin:app|set_app_theme': { value: null } } });
    await page.emulateMedia({ colorScheme: 'light' });

    assert.deepEqual(await looks(page), {
      theme: 'light',
      size: 'normal',
      style: 'classic',
      background: 'rgb(255, 255, 255)',
      verse: '16px/24px',
      font: 'Optima, serif',
      blue: '#40b9f033',
    });

    await prefer(page, 'changeTheme', 'dark');
    await prefer(page, 'textSize', 'large');
    await prefer(page, 'textStyle', 'modern');
    assert.deepEqual(await looks(page), {
      theme: 'dark',
      size: 'large',
      style: 'modern',
      background: 'rgb(29, 32, 39)',
      verse: '18px/28px',
      font: 'Lato, sans-serif',
      blue: '#40b9f099',
    });

    await prefer(page, 'textSize', 'small');
    const small = await page.evaluate(() => {
      const number = getComputedStyle(document.querySelector('#verses p'), '::before');
      return `${number.fontSize}/${number.lineHeight}`;
    });
    assert.equal(small, '10px/16px');

    // Every change told the host the application theme: "dark", then null again for automatic.
    await prefer(page, 'changeTheme', 'auto');
    const themes = (await calls(page, 'plugin:app|set_app_theme')).map((call) => call.args.theme);
    assert.equal(themes.at(-1), null);
    assert.ok(themes.includes('dark'));
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  it('automatic theme follows the system scheme without writing, and stored choices apply at start', async () => {
    const context = await app.newContext();
    const page = await open(context, { label: 'main' });
    await page.emulateMedia({ colorScheme: 'light' });
    assert.equal((await looks(page)).theme, 'light');
    // The stores that load after the start write their first state; what follows the rest counts.
    await page.evaluate(() => window.__started());
    const stored = () => page.evaluate(() => JSON.stringify({ ...localStorage }));
    let before = await stored();
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      const now = await stored();
      if (now === before) break;
      before = now;
    }
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal((await looks(page)).background, 'rgb(29, 32, 39)');
    assert.equal(await page.evaluate(() => JSON.stringify({ ...localStorage })), before);

    await page.evaluate(() => {
      const state = { theme: 'light', text: { type: 'modern', size: '2xl' }, layout: { mode: 'interleaved' } };
      localStorage.setItem('preferences', JSON.stringify({ state, version: 0 }));
    });
    await page.reload();
    await page.waitForSelector('html[data-app="running"]', { state: 'attached' });
    const look = await looks(page);
    assert.deepEqual([look.theme, look.size, look.style, look.verse, look.background], ['light', '2xl', 'modern', '24px/32px', 'rgb(255, 255, 255)']);
    const layout = await page.evaluate(async () => {
      const preferences = window.__service('preferences');
      await preferences.ready();
      return [preferences.layoutMode, preferences.layoutColumn];
    });
    assert.deepEqual(layout, ['unified', 'interleaved']);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

describe('preferences between windows', () => {
  it('a theme change reaches every window, a layout change stays in its window', async () => {
    const context = await app.newContext();
    const main = await open(context, { label: 'main' });
    const second = await open(context, { label: 'bible-m1abc' });
    const tray = await open(context, { label: 'tray', path: '/tray.html' });
    for (const page of [main, second, tray]) await page.emulateMedia({ colorScheme: 'light' });

    await prefer(main, 'changeTheme', 'dark');
    for (const page of [second, tray]) {
      await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      assert.equal((await looks(page)).background, 'rgb(29, 32, 39)');
    }
    assert.equal((await stored(main, 'preferences')).state.theme, 'dark');

    await prefer(second, 'setLayoutColumn', 'multiple');
    await prefer(second, 'setLayoutMode', 'split');
    // The broadcast has been taken everywhere once the text size change that follows it arrives.
    await prefer(second, 'textSize', 'xl');
    await main.waitForFunction(() => document.documentElement.dataset.fontSize === 'xl');
    const local = (page) =>
      page.evaluate(() => {
        const { mode, column } = window.__service('preferences').local;
        return [mode, column];
      });
    assert.deepEqual(await local(second), ['split', 'multiple']);
    assert.deepEqual(await local(main), ['unified', 'single']);
    assert.deepEqual(await stored(main, 'preferences:bible-m1abc'), { mode: 'split', column: 'multiple', paragraph: false, unified: 'primary' });
    assert.equal((await stored(main, 'preferences:main')).column, 'single');

    // The layout manager reads its own window's mode: split halves the room for columns.
    const columns = await second.evaluate(() => {
      const layout = window.__service('layout');
      return [layout.width > 0, layout.canMultiColumn({ width: 1000 })];
    });
    assert.deepEqual(columns, [true, false]);
    for (const page of [main, second, tray]) assert.deepEqual(page.errors, []);
    await context.close();
  });
});
