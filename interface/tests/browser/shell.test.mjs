import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { calls, openWindow, startFixture } from './harness.mjs';

const FIXTURE = '/tests/browser/shell-fixture/index.html';

let app;
before(async () => {
  app = await startFixture('shell');
});
after(async () => {
  await app?.close();
});

async function shellWindow(context, label = 'main', size = { width: 1024, height: 800 }, before = undefined) {
  const page = await openWindow(context, { label, path: FIXTURE, before });
  await page.setViewportSize(size);
  await page.waitForFunction(() => window.__shell !== undefined);
  return page;
}

const events = (page) => page.evaluate(() => window.__events ?? []);
const frame = (page) => page.locator('[data-sheet-frame="sheet-demo"]');
/**
 * Waits until the sheet frame has settled at about this height: held there for a few frames, since
 * its spring passes the target on the way (a press aimed at the handle then would miss it).
 */
const settlesAt = (page, height) =>
  page.waitForFunction(
    (target) => {
      const box = document.querySelector('[data-sheet-frame="sheet-demo"]')?.getBoundingClientRect();
      const near = box !== undefined && Math.abs(box.height - target) < 2;
      const held = window.__settling?.target === target ? window.__settling.frames : 0;
      window.__settling = { target, frames: near ? held + 1 : 0 };
      return window.__settling.frames >= 5;
    },
    height,
    { polling: 'raf' },
  );

describe('toasts', () => {
  it('stack at the bottom right of wide windows, oldest at the edge, and go on a click', async () => {
    const context = await app.newContext();
    const page = await shellWindow(context);
    await page.bringToFront();
    await page.evaluate(() => {
      window.__shell.toast('First notice');
      window.__shell.toast.success('Saved');
    });
    const first = page.getByText('First notice');
    const second = page.getByText('Saved');
    await first.waitFor();
    await second.waitFor();
    // Once both have slid in: the older at the bottom edge, the newer above it, 8 px apart.
    await page.waitForFunction(() => {
      const [older, newer] = [...document.querySelectorAll('[data-toast]')]
        .sort((x, y) => (x.textContent.includes('First') ? -1 : 1))
        .map((node) => node.getBoundingClientRect());
      return older && newer && Math.abs(older.bottom - (innerHeight - 16)) < 2 && Math.abs(older.top - newer.bottom - 8) < 2;
    });
    const box = await first.boundingBox();
    assert.ok(box.x + box.width > page.viewportSize().width - 200, 'toasts sit at the right');
    const borders = await page.locator('[data-toast] > div').evaluateAll((bars) => bars.map((bar) => getComputedStyle(bar).borderLeftWidth));
    assert.deepEqual(borders, ['3px', '3px']);

    // Shown for 5 s: a success toast is still there after the facility's own 2 s.
    await page.waitForTimeout(2500);
    assert.ok(await second.isVisible());
    await second.click();
    await second.waitFor({ state: 'detached' });
    assert.ok(await first.isVisible());
    await context.close();
  });

  it('stack at the bottom centre of narrow windows', async () => {
    const context = await app.newContext();
    const page = await shellWindow(context, 'main', { width: 600, height: 700 });
    await page.bringToFront();
    await page.evaluate(() => window.__shell.toast.error('Failed to save'));
    const shown = page.getByText('Failed to save');
    await shown.waitFor();
    await page.waitForFunction(() => {
      const box = document.querySelector('[data-toast="error"]').getBoundingClientRect();
      return Math.abs(box.left + box.width / 2 - innerWidth / 2) < 2 && Math.abs(box.bottom - (innerHeight - 16)) < 2;
    });
    await context.close();
  });

  it('raised in a window without the focus, go to the main window for the working window', async () => {
    const context = await app.newContext();
    const main = await shellWindow(context, 'main');
    // This window has lost the input focus to another application window.
    const other = await shellWindow(context, 'bible-k2', undefined, () => {
      Document.prototype.hasFocus = () => false;
    });
    const received = main.evaluate(
      () => new Promise((done) => window.__SWK_HOST__.listen('tray:invoke', (event) => done(event))),
    );
    await main.bringToFront();
    assert.equal(await other.evaluate(() => document.hasFocus()), false);
    await other.evaluate(() => window.__shell.toast.success('Copied', { duration: 2000 }));
    assert.deepEqual(await received, {
      event: 'tray:invoke',
      payload: { target: 'window', method: 'toast', args: ['success', 'Copied', { duration: 2000 }] },
      source: 'bible-k2',
    });
    assert.deepEqual(await calls(other, 'plugin:event|emit_to'), [
      {
        command: 'plugin:event|emit_to',
        args: { target: 'main', event: 'tray:invoke', payload: { target: 'window', method: 'toast', args: ['success', 'Copied', { duration: 2000 }] } },
      },
    ]);
    assert.equal(await other.getByText('Copied').count(), 0);
    await context.close();
  });
});

describe('the sheet frame', () => {
  async function withSheet(size) {
    const context = await app.newContext();
    const page = await shellWindow(context, 'main', size);
    await page.evaluate(() => window.__shell.stage.pushSheet('sheet-demo', { props: { text: 'Demo sheet' } }));
    await page.getByText('Demo sheet').waitFor();
    await settlesAt(page, 600);
    return { context, page };
  }
  const sheetShown = (page) => page.evaluate(() => window.__shell.stage.stack.sheet()?.component ?? null);

  it('opens 600 px high, locks page scrolling, and closes on Escape', async () => {
    const { context, page } = await withSheet();
    assert.equal(await page.locator('#sheet').count(), 1);
    assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
    await page.keyboard.press('Escape');
    await frame(page).waitFor({ state: 'detached' });
    assert.equal(await sheetShown(page), null);
    assert.deepEqual(await events(page), ['closed']);
    assert.equal(await page.evaluate(() => document.body.style.overflow), '');
    await context.close();
  });

  it('closes when dragged down to 120 px, and follows the pointer while dragged', async () => {
    const { context, page } = await withSheet();
    const handle = await page.locator('[data-sheet-handle]').boundingBox();
    const x = handle.x + handle.width / 2;
    const y = handle.y + handle.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y + 100, { steps: 5 });
    // Dragged 100 px down, the sheet is 100 px lower.
    await settlesAt(page, 500);
    assert.ok(await frame(page).isVisible());
    await page.mouse.move(x, y + 560, { steps: 10 });
    await page.mouse.up();
    await frame(page).waitFor({ state: 'detached' });
    assert.equal(await sheetShown(page), null);
    await context.close();
  });

  it('a tap on the handle minimises the sheet and a second tap restores it', async () => {
    const { context, page } = await withSheet();
    const handle = page.locator('[data-sheet-handle]');
    await handle.click();
    await page.locator('[data-demo-sheet][data-minimized="yes"]').waitFor();
    await settlesAt(page, 40);
    // The overlay lets clicks through while minimised.
    assert.equal(await page.locator('[data-sheet-overlay]').evaluate((node) => getComputedStyle(node).pointerEvents), 'none');
    await handle.click();
    await page.locator('[data-demo-sheet][data-minimized="no"]').waitFor();
    await settlesAt(page, 600);
    await context.close();
  });

  it('a click on the overlay closes the sheet', async () => {
    const { context, page } = await withSheet();
    await page.mouse.click(20, 20);
    await frame(page).waitFor({ state: 'detached' });
    assert.equal(await sheetShown(page), null);
    await context.close();
  });

  it('a dirty sheet survives Escape, an overlay click and the window close, running its callback each time', async () => {
    const { context, page } = await withSheet();
    await page.getByLabel('Unsaved changes').check();
    await page.keyboard.press('Escape');
    await page.mouse.click(20, 20);
    const mayClose = await page.evaluate(() => window.__shell.window.mayClose());
    assert.equal(mayClose, false);
    await page.waitForTimeout(300);
    assert.equal(await sheetShown(page), 'sheet-demo');
    assert.ok(await frame(page).isVisible());
    assert.deepEqual(await events(page), ['dirty-close-attempt', 'dirty-close-attempt', 'dirty-close-attempt']);

    // Clean again, it closes, and the window's guard is gone with it.
    await page.getByLabel('Unsaved changes').uncheck();
    await page.keyboard.press('Escape');
    await frame(page).waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__shell.window.mayClose()), true);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});
