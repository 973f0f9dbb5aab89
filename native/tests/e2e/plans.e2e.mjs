// Reading plans across two windows of the real host: a plan started and completed today in its own
// window shows as completed in the main window too; reset with real clicks in the plan's window,
// the day is no longer completed in either window nor in storage, and stays so.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { clickSettled, screenshotInto, startLocalApp, startWindowManager, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let app;
let xvfb;
let host;
let wm;

// A window manager stacks the two windows and gives the clicked one the pointer's events.
before(async () => {
  app = await startLocalApp();
  ({ xvfb, host } = app);
  wm = await startWindowManager(xvfb.display);
});

after(async () => {
  await app?.stop();
  wm?.stop();
});

const PLAN = 'gospel-of-john';

// What a window knows of today: its store's days of the plan, and its screen's complete button.
const todayIn = (label) =>
  host.evaluate(
    label,
    `const store = await __ready('schedules');
     const plan = store.get(${JSON.stringify(PLAN)});
     return { days: plan ? [...plan.completions] : null, done: plan ? plan.isDateCompleted(Date.now()) : null,
              button: document.querySelector('[data-screen="schedule"] [data-complete]')?.getAttribute('data-complete') ?? null };`,
  );

// Brings the window to the front and clicks, for real, what `selector` finds in it.
async function click(label, selector) {
  await host.evaluate(label, `await __SWK_HOST__.invoke('plugin:window|set_focus', { target: ${JSON.stringify(label)} }); return true`);
  await clickSettled(host, xvfb.display, label, selector);
}

test('a reset in the plan\'s window takes today\'s completion away there, in the main window and in storage', async () => {
  await untilRead(() => host.evaluate('main', `return !!(await __ready('schedules')).isLoaded()`), (ready) => ready === true);
  // The plan's route opens the plan's own window; the main window shows the same plan's screen.
  await host.evaluate('main', `__service('router').push('schedule', { type: 'reading', permalink: '${PLAN}' }); return true`);
  const plan = `schedule-reading-${PLAN}`;
  await untilRead(async () => (await host.evaluate('main', `return await __SWK_HOST__.invoke('plugin:window|get_all_windows')`)).includes(plan), (found) => found === true);
  await host.waitForPage(plan, 20000);
  await host.evaluate('main', `__service('stage').pushScreen('screen-schedule', { props: { type: 'reading', permalink: '${PLAN}' } }); return true`);

  await untilRead(() => host.evaluate(plan, `const store = await __ready('schedules'); if (!store.get('${PLAN}')) return false; store.get('${PLAN}').completeDay(Date.now()); return true`), (done) => done === true);
  for (const label of [plan, 'main']) {
    const seen = await untilRead(() => todayIn(label), (t) => t.done === true && t.button === 'done');
    assert.equal(seen.days.length, 1, label);
  }
  await screenshotInto(xvfb.display, 'plans-host', 'completed');

  await click(plan, '[data-screen="schedule"] button[aria-label="Select plan"]');
  await click(plan, '[data-sheet="sheet-select-schedule"] button[aria-label="Reset plan"]');
  for (const label of [plan, 'main']) {
    const seen = await untilRead(() => todayIn(label), (t) => t.done === false && t.button !== 'done');
    assert.deepEqual(seen.days, [], label);
  }
  // Later saves of either window (a moved day, a reload after the other's save) leave it reset.
  await host.evaluate('main', `const store = await __ready('schedules'); store.previous(); store.next(); return true`);
  await sleep(1500);
  for (const label of [plan, 'main']) {
    const seen = await todayIn(label);
    assert.equal(seen.done, false, `${label} after later saves`);
    assert.notEqual(seen.button, 'done', `${label} shows no completed day`);
  }
  const stored = await host.evaluate('main', `return (await __service('storage').get('schedules')).state.schedules.find((s) => s.permalink === '${PLAN}')`);
  assert.deepEqual(stored.completions, []);
  await screenshotInto(xvfb.display, 'plans-host', 'reset');
});
