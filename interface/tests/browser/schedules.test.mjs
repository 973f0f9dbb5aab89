/*
 * Reading plans and the Daily Word in real windows of a local build against the stand-in's plans,
 * with the clock fixed: a plan is started from the picker, a day is completed by reading it to its
 * end, paging stops where the store allows, and the Daily Word is offered on a weekday only.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startReader, until } from './reader-kit.mjs';

const SHOTS = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../../.cache/screenshots/schedules');
const WEDNESDAY = new Date('2026-12-16T09:30:00');
const SUNDAY = new Date('2026-12-20T09:30:00');

let reader;
before(async () => {
  // The pages' clock is fixed, so the stand-in accepts signatures of any time.
  reader = await startReader({ standin: { maxSkewSeconds: null } });
  await mkdir(SHOTS, { recursive: true });
});
after(async () => {
  await reader?.close();
});

/** A context whose clock reads `time` and whose storage says the program was installed long ago. */
async function contextAt(time, storage = {}) {
  const context = await reader.app.newContext();
  await context.clock.setFixedTime(time);
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    localStorage.setItem('installed-at', JSON.stringify(1));
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, JSON.stringify(value));
  }, storage);
  return context;
}

const service = (page, name, fn, arg) => page.evaluate(([n, f, a]) => new Function('s', 'a', `return (${f})(s, a)`)(window.__service(n), a), [name, fn.toString(), arg]);
const sheet = (page) => page.evaluate(() => document.querySelector('[data-sheet]')?.getAttribute('data-sheet') ?? null);
const shot = (page, name) => page.screenshot({ path: join(SHOTS, `${name}.png`) });

describe('the schedule screen', () => {
  it('starts a plan from the picker, shows its day and completes it once read to the end', async () => {
    const context = await contextAt(WEDNESDAY, { 'daily-word': '2026-12-16' });
    // On the desktop a plan shows in a window of its own kind.
    const main = await reader.windowAt(context, 'schedule-reading', '/reading', { size: { width: 1000, height: 760 } });
    await until(async () => (await sheet(main)) === 'sheet-select-schedule', 'the plan picker');
    await until(() => main.evaluate(() => document.querySelectorAll('[data-permalink]').length === 2), 'the catalogue');
    assert.equal(await main.locator('[data-sheet] .title').textContent(), 'Select Reading Plan');
    await main.click('[data-permalink="gospel-of-john"]');
    await main.getByRole('button', { name: 'Start Plan' }).click();

    await until(() => main.evaluate(() => document.querySelector('#schedule-content section button')?.textContent === 'John 1'), 'John 1 heading');
    assert.equal(await main.evaluate(() => location.pathname), '/reading/gospel-of-john');
    const rows = await main.evaluate(() => [...document.querySelectorAll('#schedule-content [data-reference]')].map((r) => [r.id, r.getAttribute('data-reference')]));
    assert.equal(rows.length, 51);
    assert.deepEqual(rows[0], ['43001001', 'John 1:1']);
    assert.match(await main.locator('#questions').innerText(), /Questions\n+What does John 1:1-51 show you about God\?/);
    assert.equal(await main.evaluate(() => document.title), 'Scrollwick – Reading Plans – Gospel of John');
    assert.equal(await main.locator('[data-complete]').count(), 0, 'not before the day is read');
    // Only today: no paging either way.
    assert.equal(await main.locator('[data-page-arrow]').count(), 0);
    await shot(main, 'reading-light');

    await main.evaluate(() => {
      const s = document.getElementById('schedule-content');
      s.scrollTop = s.scrollHeight;
    });
    // The congratulation shows only with the preference on; the countdown then leads to the Daily Word.
    await main.evaluate(() => window.__service('preferences').setAlwaysShowSchedulePopups(true));
    await main.click('[data-complete="open"]');
    await until(async () => (await main.locator('[data-modal="schedule-completed"]').count()) === 1, 'the completed modal');
    assert.match(await main.locator('[data-modal="schedule-completed"]').innerText(), /CONGRATULATIONS\s+You've finished\s+Gospel of John/i);
    const stored = await main.evaluate(() => JSON.parse(localStorage.getItem('schedules')));
    assert.equal(stored.version, 1);
    assert.deepEqual(stored.state.schedules.map((s) => [s.permalink, s.start, s.completions]), [['gospel-of-john', '2026-12-16', ['2026-12-16']]]);
    await main.getByRole('button', { name: 'Dismiss' }).click();
    assert.equal(await main.locator('[data-complete="done"]').count(), 1);
    await until(async () => (await sheet(main)) === 'sheet-daily-word', 'the Daily Word after the countdown', 10000);
    await context.close();
  });

  it('pages back to the later of the plan start and six days ago, and forward to today', async () => {
    const started = { state: { date: '2026-12-16', schedules: [{ type: 'devotional', permalink: 'morning-psalms', language: 'eng', start: '2026-12-01', completions: ['2026-12-15'], completed: null }] }, version: 1 };
    const context = await contextAt(WEDNESDAY, { schedules: started, 'daily-word': '2026-12-16' });
    const main = await reader.windowAt(context, 'schedule-devotional-morning-psalms', '/devotional/morning-psalms', { size: { width: 390, height: 844 } });
    // Day 16 of the plan.
    await until(() => main.evaluate(() => !!document.querySelector('#distributor')), 'the devotional');
    assert.match(await main.locator('#schedule-content h1').innerText(), /\S/);
    assert.match(await main.locator('#distributor').innerText(), /is authored by Scrollwick and is licensed for digital distribution by Scrollwick\.\n+All rights reserved Scrollwick\./);
    assert.equal(await main.locator('[data-page-arrow="right"]').count(), 0);
    await shot(main, 'devotional-narrow-light');
    for (let i = 0; i < 8; i++) await main.keyboard.press('ArrowLeft');
    await until(() => main.evaluate(() => document.querySelector('[data-screen="schedule"]')?.getAttribute('data-day') === '2026-12-10'), 'six days back');
    assert.equal(await main.locator('[data-page-arrow="left"]').count(), 0);
    // A day completed before shows its green button at once.
    for (let i = 0; i < 5; i++) await main.keyboard.press('ArrowRight');
    await until(() => main.evaluate(() => document.querySelector('[data-screen="schedule"]')?.getAttribute('data-day') === '2026-12-15'), 'the completed day');
    await until(async () => (await main.locator('[data-complete="done"]').count()) === 1, 'the green button');
    await main.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await shot(main, 'devotional-narrow-dark');
    await context.close();
  });
});

describe('the Daily Word', () => {
  it('is offered on a weekday, once, with a card per active plan and start cards', async () => {
    const started = { state: { date: '2026-12-16', schedules: [{ type: 'reading', permalink: 'bible-in-a-year', language: 'eng', start: '2026-12-14', completions: [], completed: null }] }, version: 1 };
    const context = await contextAt(WEDNESDAY, { schedules: started });
    const main = await reader.mainAt(context, null, { size: { width: 1000, height: 760 } });
    await until(async () => (await sheet(main)) === 'sheet-daily-word', 'the Daily Word sheet');
    assert.equal(await main.evaluate(() => JSON.parse(localStorage.getItem('daily-word'))), '2026-12-16');
    // Day 3 of the plan: its series, then its first reference and text.
    const card = await until(() => main.evaluate(() => document.querySelector('[data-card="bible-in-a-year"]')?.innerText), 'the plan card');
    await until(() => main.evaluate(() => /Genesis/.test(document.querySelector('[data-card="bible-in-a-year"]')?.innerText ?? '')), 'the plan card loaded');
    assert.match(await main.locator('[data-card="bible-in-a-year"]').innerText(), /^BIBLE IN A YEAR\nGenesis \d+:1-\d+ /);
    assert.ok(card);
    assert.deepEqual(await main.evaluate(() => [...document.querySelectorAll('[data-start-card]')].map((c) => c.getAttribute('data-start-card'))), ['devotional']);
    assert.equal(await main.locator('[data-day-header]').innerText(), 'WEDNESDAY\nDecember 16');
    // Today is yellow (its plan open), Monday and Tuesday red, the days before the start uncoloured.
    const colours = await main.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-day]')].map((d) => [d.getAttribute('data-day'), d.getAttribute('data-colour')])));
    assert.deepEqual([colours['2026-12-13'], colours['2026-12-14'], colours['2026-12-15'], colours['2026-12-16'], colours['2026-12-17']], [null, 'red', 'red', 'yellow', null]);
    const weekdays = await main.evaluate(() => [...document.querySelectorAll('[data-sheet="sheet-daily-word"] thead th')].map((th) => `${th.textContent} ${getComputedStyle(th).fontWeight}`));
    assert.deepEqual(weekdays, ['Su 400', 'Mo 400', 'Tu 400', 'We 700', 'Th 400', 'Fr 400', 'Sa 400']);
    // A devotional started now gets its card, its text's markup sanitised and shown inline.
    await service(main, 'schedules', (s) => s.add('devotional', 'morning-psalms'));
    const devotional = await until(
      () => main.evaluate(() => document.querySelector('[data-card="morning-psalms"] .\\[\\&_p\\]\\:inline')?.innerHTML || null),
      'the devotional card with its text',
    );
    assert.match(devotional, /^<p>/);
    assert.ok((await main.locator('[data-card="morning-psalms"]').innerText()).length > 40);
    // The calendar's keyboard: the selected day has the focus, arrows move it within the days that
    // can be picked, Enter picks.
    const focused = () => main.evaluate(() => document.activeElement?.getAttribute('data-day'));
    await until(async () => (await focused()) === '2026-12-16', 'the selected day focused');
    for (const key of ['ArrowLeft', 'ArrowLeft']) await main.keyboard.press(key);
    assert.equal(await focused(), '2026-12-14');
    await main.keyboard.press('Enter');
    await until(async () => (await main.locator('[data-day-header]').innerText()) === 'MONDAY\nDecember 14', 'Monday picked');
    for (const key of ['ArrowDown', 'ArrowRight']) await main.keyboard.press(key);
    assert.equal(await focused(), '2026-12-16', 'no day after today is reached');
    await main.getByRole('tab', { name: 'Month' }).click();
    const grid = () =>
      main.evaluate(() => {
        const table = document.querySelector('[data-sheet="sheet-daily-word"] [role="grid"]');
        const days = [...table.querySelectorAll('button[data-day]')];
        return { label: table.getAttribute('aria-label'), weeks: table.querySelectorAll('tbody tr').length, first: days[0].dataset.day, enabled: days.filter((d) => !d.disabled).map((d) => d.dataset.day) };
      });
    // The seven days up to today can be picked; Page Up stops at the first of them.
    const december = await grid();
    assert.deepEqual(december, { label: 'December 2026', weeks: 5, first: '2026-11-29', enabled: ['2026-12-10', '2026-12-11', '2026-12-12', '2026-12-13', '2026-12-14', '2026-12-15', '2026-12-16'] });
    await main.locator('button[data-day="2026-12-15"]').focus();
    await main.keyboard.press('PageUp');
    assert.equal(await focused(), '2026-12-10');
    await shot(main, 'daily-word-light');
    await context.close();
  });

  it('is not offered on a Sunday', async () => {
    const context = await contextAt(SUNDAY);
    const main = await reader.mainAt(context, null);
    await until(() => main.evaluate(() => !!document.querySelector('[data-pane]')), 'the Bible screen');
    await new Promise((done) => setTimeout(done, 2500));
    assert.equal(await sheet(main), null);
    assert.equal(await main.evaluate(() => localStorage.getItem('daily-word')), null);
    await context.close();
  });
});
