import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow, startFixture, waitUntilRunning } from './harness.mjs';

const FIXTURE = '/tests/browser/views-fixture/index.html';
const PHONE = { width: 390, height: 800 };
const DESKTOP = { width: 1280, height: 800 };

let app;
before(async () => {
  app = await startFixture('views');
});
after(async () => {
  await app?.close();
});

/**
 * A window of the test page: inside the fake host with the given system (`os`), or on the plain
 * web (`os` null, no host at all). The screen shows a header and a footer with `header` props.
 */
async function viewsWindow({ os = null, size = DESKTOP, header = {}, screen = 'screen-views' } = {}) {
  const context = await app.newContext();
  let page;
  if (os) {
    page = await openWindow(context, { path: FIXTURE, os, answers: { 'plugin:window|set_title': { value: null } } });
  } else {
    page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error));
    await page.goto(FIXTURE);
    await waitUntilRunning(page);
  }
  await page.setViewportSize(size);
  await page.waitForFunction(() => window.__views !== undefined);
  await page.evaluate(([name, props]) => window.__views.stage.pushScreen(name, { props: { header: props } }), [screen, header]);
  await page.locator(`[data-screen]`).first().waitFor();
  // The header lays itself out once it has measured the window; act on it only after that.
  if (screen === 'screen-views') await page.locator(`#header[data-layout="${size.width >= 640 ? 'wide' : 'narrow'}"]`).waitFor();
  return { context, page };
}

const present = (page, selector) => page.locator(selector).count().then((count) => count > 0);

describe('chrome on the native desktop and on the web', () => {
  it('shows what each kind of window carries', async () => {
    // The Windows and Linux hosts draw the caption and menu bar; another desktop host gets the page's title bar.
    const cases = [
      { name: 'web', os: null, sideMenu: true, titleBar: false, footer: true },
      { name: 'linux host', os: { name: 'linux' }, sideMenu: false, titleBar: false, footer: false },
      { name: 'windows host', os: { name: 'windows', family: 'windows' }, sideMenu: false, titleBar: false, footer: false },
      { name: 'macos host', os: { name: 'macos' }, sideMenu: false, titleBar: true, footer: false },
    ];
    for (const expected of cases) {
      const { context, page } = await viewsWindow({ os: expected.os });
      const seen = {
        sideMenu: await present(page, '#menu'),
        titleBar: await present(page, '#title-bar'),
        footer: await present(page, '#footer'),
      };
      assert.deepEqual(seen, { sideMenu: expected.sideMenu, titleBar: expected.titleBar, footer: expected.footer }, expected.name);
      assert.equal(await present(page, '#header'), true, expected.name);
      // The menu handle only where there is a side menu.
      assert.equal(await present(page, '[data-edge="menu"]'), expected.sideMenu, expected.name);
      const titleHeight = await page.locator('#base').evaluate((base) => getComputedStyle(base).getPropertyValue('--title-bar-height').trim());
      assert.equal(titleHeight !== '0px', expected.titleBar, expected.name);
      if (expected.titleBar) {
        const bar = page.locator('#title-bar');
        assert.equal((await bar.boundingBox()).height, 30);
        // The application's name until the Bible screen names its passage.
        assert.match(await bar.innerText(), /^(Scrollwick|Bible)\b/);
        await page.evaluate(() => window.__views.title.set('Genesis 1', 'English'));
        await page.waitForFunction(() => document.querySelector('#title-bar').innerText.replace(/\s+/g, ' ') === 'Genesis 1 - English');
      }
      assert.deepEqual(page.errors, [], expected.name);
      await context.close();
    }
  });

  it('shows the status bar on the native desktop only while it has items', async () => {
    for (const os of [{ name: 'linux' }, null]) {
      const { context, page } = await viewsWindow({ os });
      // The Bible screen's own entry (the explorer switch) goes first.
      await page.evaluate(() => Object.keys(window.__views.statusbar.items).forEach((key) => delete window.__views.statusbar.items[key]));
      assert.equal(await present(page, '#status-bar'), false);
      const followed = [];
      await page.exposeFunction('__followed', () => followed.push('follow'));
      await page.evaluate(() => {
        window.__views.statusbar.put('reference', { text: 'Genesis 1:1-3' });
        window.__views.statusbar.put('follow', { icon: 'follow', label: 'Sync an Explorer', active: true, action: () => window.__followed() });
      });
      if (!os) {
        await page.waitForTimeout(200);
        assert.equal(await present(page, '#status-bar'), false, 'never on the web');
      } else {
        const bar = page.locator('#status-bar');
        await bar.waitFor();
        assert.equal((await bar.boundingBox()).height, 32);
        assert.equal(await bar.getByText('Genesis 1:1-3').count(), 1);
        const follow = bar.getByRole('button', { name: 'Sync an Explorer' });
        assert.equal(await follow.getAttribute('aria-pressed'), 'true');
        await follow.click();
        assert.deepEqual(followed, ['follow']);
        await page.evaluate(() => delete window.__views.statusbar.items.reference && delete window.__views.statusbar.items.follow);
        await bar.waitFor({ state: 'detached' });
      }
      await context.close();
    }
  });
});

describe('header and footer', () => {
  it('at phone width: mark above the centred title, arcs, the footer across the window', async () => {
    const { context, page } = await viewsWindow({ size: PHONE });
    const header = page.locator('#header');
    assert.equal(await header.getAttribute('data-layout'), 'narrow');
    const mark = await header.locator('svg[viewBox="0 0 36 36"]').boundingBox();
    const title = await header.locator('[data-header-title]').boundingBox();
    assert.ok(mark.y + mark.height <= title.y + 1, 'the mark sits above the title');
    assert.ok(Math.abs(title.x + title.width / 2 - PHONE.width / 2) < 2, 'the title is centred');
    assert.equal(await present(page, '[data-header-arc]'), true);
    const footer = await page.locator('#footer').boundingBox();
    assert.equal(footer.width, PHONE.width);
    assert.ok(Math.abs(footer.y + footer.height - PHONE.height) < 1, 'the footer sits at the bottom');
    assert.ok(await page.locator('[data-footer-arc]').isVisible());
    await context.close();
  });

  it('the layout chooser opens on its first press, made before the open bar\'s code is there', async () => {
    const { context, page } = await viewsWindow({ size: DESKTOP, header: { showLayout: true } });
    await page.locator('[data-layout-chooser="closed"]').click();
    const open = page.locator('[data-layout-chooser="open"]');
    await open.waitFor();
    assert.deepEqual(await open.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label'))), [
      'Layout',
      'Columns',
      'Paragraphs',
      'Study',
      'Close',
    ]);
    await open.getByRole('button', { name: 'Close' }).click();
    await page.locator('[data-layout-chooser="closed"]').waitFor();
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  it('at desktop width: three columns, the footer 28 rem wide, no arcs', async () => {
    const { context, page } = await viewsWindow({ size: DESKTOP, header: { subtitle: 'Chapter', showLayout: true } });
    const header = page.locator('#header');
    assert.equal(await header.getAttribute('data-layout'), 'wide');
    const title = await header.locator('[data-header-title]').boundingBox();
    assert.ok(title.x < DESKTOP.width / 3, 'the title sits in the left column');
    const chooser = await page.locator('[data-layout-chooser]').boundingBox();
    assert.ok(chooser.x > (DESKTOP.width * 2) / 3, 'the layout chooser sits in the right column');
    assert.equal(await present(page, '[data-header-arc]'), false);
    const tab = page.locator('#tab');
    assert.equal(await tab.innerText(), 'CHAPTER');
    assert.ok((await tab.boundingBox()).x < DESKTOP.width / 3, 'the subtitle tab hangs at the left');
    const footer = await page.locator('#footer').boundingBox();
    assert.equal(footer.width, 448);
    assert.equal(await page.locator('[data-footer-arc]').isVisible(), false);
    await context.close();
  });

  it('the footer marks the current section and runs its items', async () => {
    const { context, page } = await viewsWindow({ size: PHONE });
    const footer = page.locator('#footer');
    const labels = await footer.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')));
    assert.deepEqual(labels, ['Bible', 'Notebook', 'Library', 'Schedule']);
    assert.equal(await footer.locator('[aria-current="page"]').count(), 0);

    // In the notebook: "Notebook" is active and shows its title; pressing it again does nothing.
    await page.evaluate(() => window.__views.stage.pushScreen('screen-views', { props: {} }));
    await page.evaluate(() => {
      window.__views.stage.popScreen();
      window.__views.stage.register('screen-notebook', window.__views.stage.registry.resolve('screen-views'));
      window.__views.stage.pushScreen('screen-notebook');
    });
    const notebook = footer.getByRole('button', { name: 'Notebook' });
    await page.waitForFunction(() => document.querySelector('#footer [aria-current="page"]')?.getAttribute('aria-label') === 'Notebook');
    await page.waitForFunction(() => document.querySelector('#footer [aria-current="page"]').innerText === 'NOTEBOOK');
    await notebook.click();
    await footer.getByRole('button', { name: 'Library' }).click();
    const routed = await page.evaluate(() => window.__views.routed.map(([name, bindings]) => [name, bindings]));
    assert.deepEqual(routed, [['library', { search: {} }]]);
    await context.close();
  });

  it('the menu handle opens the side menu, whose entries push their routes and close it', async () => {
    const { context, page } = await viewsWindow({ size: DESKTOP });
    // A resize that changes nothing (a window move, a late event of the test's own resize) runs
    // the header without a new result; its handle must still work afterwards.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(window.dispatchEvent(new Event('resize'))))));
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    await page.locator('[data-edge="menu"]').click();
    await page.waitForFunction(() => window.__views.menu.state.open === true);
    assert.deepEqual(page.errors, []);
    const menu = page.locator('#menu');
    await menu.getByText('Available Resources').waitFor();
    const entries = await menu.locator('ul button').allInnerTexts();
    assert.deepEqual(entries, ['Bible', 'Reading Plans', 'Devotionals', 'Live Radio', 'Notebook', 'Library']);
    // Below them, the preferences, the small print with the version, and the links that exist in this build.
    assert.ok(await menu.getByText('Preferences').isVisible());
    await page.waitForFunction((year) => document.querySelector('#menu footer p').innerText === `${year} Scrollwick v3.8.2`, new Date().getFullYear());
    assert.equal(await menu.getByRole('link', { name: 'Legal' }).getAttribute('href'), 'https://scrollwick.app/terms');
    assert.equal(await menu.getByRole('link', { name: 'Legal' }).getAttribute('target'), '_blank');
    // The screen has slid aside, so the handle is now the header's close button.
    await page.locator('[data-edge="left"]').waitFor();
    await menu.getByRole('button', { name: 'Devotionals' }).click();
    await page.waitForFunction(() => window.__views.menu.state.open === false);
    assert.deepEqual(await page.evaluate(() => window.__views.routed), [['schedule', { type: 'devotional' }]]);
    await context.close();
  });
});

describe('modals and effects', () => {
  it('a confirmation stays open while its action runs, closes after it, and stays after a failure', async () => {
    const { context, page } = await viewsWindow();
    await page.evaluate(() => {
      window.__answers = [];
      window.__views.stage.pushModal('modal-confirm', {
        props: {
          title: 'Unsaved changes',
          text: 'Save them?',
          yesLabel: 'Save',
          // Runs until the test lets it finish.
          yesAction: () => new Promise((done) => (window.__release = () => done(window.__answers.push('yes')))),
          noAction: () => Promise.reject(new Error('cannot')),
        },
      });
    });
    const modal = page.locator('[data-modal="confirm"]');
    await modal.waitFor();
    assert.equal(await modal.locator('h2').innerText(), 'UNSAVED CHANGES');
    assert.deepEqual(await modal.getByRole('button').allInnerTexts(), ['Save', 'No', 'Dismiss']);

    // The failing answer leaves the question open.
    await modal.getByRole('button', { name: 'No' }).click();
    await page.waitForTimeout(600);
    assert.equal(await modal.count(), 1);

    await modal.getByRole('button', { name: 'Save' }).click();
    await page.waitForFunction(() => typeof window.__release === 'function');
    await page.waitForTimeout(1000);
    assert.equal(await modal.count(), 1, 'still open while the action runs');
    await page.evaluate(() => window.__release());
    await modal.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__answers), ['yes']);
    assert.equal(await page.evaluate(() => window.__views.stage.stack.modal()), null);
    await context.close();
  });

  it('"Dismiss" closes a confirmation without either action', async () => {
    const { context, page } = await viewsWindow();
    await page.evaluate(() => {
      window.__answers = [];
      window.__views.stage.pushModal('modal-confirm', {
        props: { yesAction: () => window.__answers.push('yes'), noAction: () => window.__answers.push('no') },
      });
    });
    const modal = page.locator('[data-modal="confirm"]');
    // The modal's code loads when the first modal opens.
    await modal.waitFor();
    assert.deepEqual(await modal.getByRole('button').allInnerTexts(), ['Ok', 'No', 'Dismiss']);
    await modal.getByRole('button', { name: 'Dismiss' }).click();
    await modal.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__answers), []);
    await context.close();
  });

  it('the deletion modal closes at once, even when its action fails; "Compliance" reports the failure', async () => {
    const { context, page } = await viewsWindow({ size: DESKTOP });
    await page.evaluate(() => {
      // Fails only when the test says so.
      window.__views.user.deleteAccount = () => new Promise((_, fail) => (window.__fail = () => fail(new Error('offline'))));
    });
    await page.locator('[data-edge="menu"]').click();
    // The link itself is what is tested here, not where the sliding screen is at that moment.
    await page.locator('#menu').getByRole('button', { name: 'Compliance' }).dispatchEvent('click');
    const modal = page.locator('[data-modal="delete"]');
    await modal.waitFor();
    assert.equal(await modal.locator('h2').innerText(), 'DELETE USER DATA');
    assert.equal(
      await modal.locator('p').innerText(),
      'Your notes and annotations are securely stored in Scrollwick. Would you like to delete all user data? Once deleted, your data cannot be recovered.',
    );
    assert.equal(await modal.locator('svg[viewBox="0 0 34 39"]').count(), 1, 'the trash icon by default');
    await modal.getByRole('button', { name: 'Delete' }).click();
    await modal.waitFor({ state: 'detached' });
    // Gone while the deletion still runs; its failure is reported afterwards.
    assert.equal(await page.evaluate(() => typeof window.__fail), 'function');
    assert.equal(await page.getByText('Failed to delete your data.').count(), 0);
    await page.evaluate(() => window.__fail());
    await page.getByText('Failed to delete your data.').waitFor();
    await context.close();
  });

  it('confetti is gone 3010 ms after it is shown; a looping burst stays until popped', async () => {
    const { context, page } = await viewsWindow();
    // When the effect's element enters and leaves the page.
    await page.evaluate(() => {
      window.__confetti = {};
      new MutationObserver(() => {
        const shown = document.querySelector('[data-confetti]') !== null;
        if (shown && window.__confetti.shown === undefined) window.__confetti.shown = performance.now();
        if (!shown && window.__confetti.shown !== undefined && window.__confetti.gone === undefined) window.__confetti.gone = performance.now();
      }).observe(document.body, { childList: true, subtree: true });
      window.__views.stage.pushEffect('confetti');
    });
    const burst = page.locator('[data-confetti-burst]');
    await burst.waitFor({ state: 'attached' });
    assert.equal(await burst.locator('span').count(), 300);
    const colours = await burst.locator('span').evaluateAll((spans) => [...new Set(spans.map((s) => getComputedStyle(s).backgroundColor))].sort());
    assert.deepEqual(colours, ['rgb(0, 165, 255)', 'rgb(0, 255, 67)', 'rgb(254, 0, 92)', 'rgb(255, 175, 0)']);
    await page.waitForFunction(() => window.__confetti.gone !== undefined, null, { timeout: 5000 });
    const { shown, gone } = await page.evaluate(() => window.__confetti);
    // Never before its time; the upper bound only allows for a busy machine.
    assert.ok(gone - shown >= 3000 && gone - shown < 3010 + 1000, `removed ${gone - shown} ms after it was shown`);
    assert.equal(await page.evaluate(() => window.__views.stage.stack.effect()), null);
    await burst.waitFor({ state: 'detached' });

    await page.evaluate(() => window.__views.stage.pushEffect('confetti', { loop: true }));
    await burst.waitFor({ state: 'attached' });
    await page.waitForTimeout(3500);
    assert.equal(await burst.count(), 1, 'a fresh burst after the first');
    await page.evaluate(() => window.__views.stage.popEffect());
    await burst.waitFor({ state: 'detached' });
    await context.close();
  });
});

describe('icons', () => {
  it('each kind of drawing keeps the contract: title, size by class, colour by text or fill class', async () => {
    const { context, page } = await viewsWindow({ screen: 'screen-icons' });
    const seen = await page.evaluate(() => {
      const look = (kind) => {
        const svg = document.querySelector(`[data-icon="${kind}"]`);
        const box = svg.getBoundingClientRect();
        const painted = svg.querySelector('path, image');
        return {
          size: [box.width, box.height],
          fill: getComputedStyle(painted).fill,
          labelledBy: svg.getAttribute('aria-labelledby'),
          title: svg.querySelector('title')?.textContent ?? null,
          titleId: svg.querySelector('title')?.id ?? null,
          image: svg.querySelector('image') !== null,
        };
      };
      return { text: look('text'), fill: look('fill'), bare: look('fill-bare'), image: look('image') };
    });
    // A text-coloured drawing follows the text colour (red here) and carries its title.
    assert.deepEqual(seen.text.size, [24, 24]);
    assert.deepEqual([seen.text.labelledBy, seen.text.title, seen.text.titleId], ['icon-back', 'Back', 'icon-back']);
    // A fill-class drawing takes the class's colour, and black without one, whatever the text colour.
    assert.deepEqual(seen.fill.size, [32, 32]);
    assert.equal(seen.fill.fill, 'rgb(64, 185, 240)');
    assert.equal(seen.bare.fill, 'rgb(0, 0, 0)');
    assert.equal(seen.fill.title, null);
    // The mark is raster artwork at its own 36 × 36.
    assert.deepEqual([seen.image.size, seen.image.image], [[36, 36], true]);
    await context.close();
  });
});
