/*
 * The preferences sheet, the quick toggles and the prompts' modals in real windows of a local build:
 * every button steps its choice, the developer row hides behind a held title, the column button
 * follows the window's size, and the sheet fits the window at three sizes in both themes.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startReader, until } from './reader-kit.mjs';
import { lookAt } from './screen-kit.mjs';

const SHOTS = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../../.cache/screenshots/preferences');
const SIZES = [
  { width: 390, height: 844 },
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];

let reader;
before(async () => {
  reader = await startReader();
  await mkdir(SHOTS, { recursive: true });
});
after(async () => {
  await reader?.close();
});

async function openSheet(size) {
  // The window has its size from the start, as the layout manager reads it when the page starts.
  const context = await reader.app.newContext({ viewport: size });
  const main = await reader.mainAt(context, null, { size });
  await until(() => main.evaluate(() => !!document.querySelector('[data-pane]')), 'the Bible screen');
  await main.evaluate(() => window.__service('stage').pushSheet('sheet-preferences'));
  await until(() => main.evaluate(() => !!document.querySelector('[data-sheet="sheet-preferences"] [data-preference]')), 'the preferences sheet');
  return { context, main };
}

const labels = (page) => page.evaluate(() => [...document.querySelectorAll('[data-sheet="sheet-preferences"] [data-preference]')].map((b) => b.querySelector('[data-label]').textContent));
const press = (page, label) => page.click(`[data-sheet="sheet-preferences"] [data-preference="${label}"] button`);

describe('the preferences sheet', () => {
  it('steps each choice and shows it', async () => {
    const { context, main } = await openSheet(SIZES[2]);
    const first = await labels(main);
    assert.deepEqual(first.slice(0, 3), ['Light', 'Dark', 'Auto']);
    assert.ok(first.includes('Highlighter') && first.includes('Paragraph') && first.includes('Primary'));
    assert.ok(!first.includes('Cache'), 'the developer row starts hidden');

    await press(main, 'dark');
    await until(() => main.evaluate(() => document.documentElement.getAttribute('data-theme') === 'dark'), 'the dark theme');
    assert.equal(await main.getAttribute('[data-preference="dark"] button', 'aria-pressed'), 'true');

    const sizes = [];
    for (let i = 0; i < 5; i++) {
      const label = (await labels(main))[7];
      sizes.push(label);
      await main.click(`[data-preference="${label}"] button`);
    }
    assert.deepEqual(sizes, ['Normal', 'Large', 'Extra Large', 'Max', 'Small']);
    assert.equal((await labels(main))[7], 'Normal');

    const colour = () => main.evaluate(() => window.__service('preferences').defaultHighlightColor);
    await main.evaluate(() => window.__service('preferences').setDefaultHighlightColor('orange'));
    await press(main, 'Highlighter');
    assert.equal(await colour(), 'blue');
    await main.evaluate(() => window.__service('preferences').setDefaultHighlightColor('red'));
    await press(main, 'Highlighter');
    assert.equal(await colour(), 'blue');

    // Held for less than the hold time, nothing; for longer, the developer row; again, hidden.
    const title = main.locator('[data-sheet="sheet-preferences"] .title');
    const hold = async (ms) => {
      await title.hover();
      await main.mouse.down();
      await new Promise((r) => setTimeout(r, ms));
      await main.mouse.up();
    };
    await hold(250);
    assert.ok(!(await labels(main)).includes('Cache'));
    await hold(600);
    assert.deepEqual((await labels(main)).slice(-3), ['Live', 'Cache', 'Default']);
    await hold(600);
    assert.ok(!(await labels(main)).includes('Cache'));
    await context.close();
  });

  it('offers the columns the window allows', async () => {
    const { context, main } = await openSheet(SIZES[0]);
    // Narrow, unified, no secondary: single and interleaved; interleaving asks for a second translation.
    assert.equal(await main.evaluate(() => window.__service('preferences').layout.column), 'single');
    await press(main, 'single');
    await until(() => main.evaluate(() => window.__service('preferences').layout.column === 'interleaved'), 'interleaved');
    assert.equal(await main.evaluate(() => window.__service('preferences').isParagraphMode), false);
    await until(() => main.evaluate(() => !!document.querySelector('[data-sheet="sheet-translation"]')), 'the translation picker for the secondary');
    await context.close();
  });

  it('fits the window at each size in both themes', async () => {
    for (const size of SIZES) {
      const { context, main } = await openSheet(size);
      for (const theme of ['light', 'dark']) {
        await main.evaluate((t) => window.__service('preferences').changeTheme(t), theme);
        await until(() => main.evaluate((t) => document.documentElement.getAttribute('data-theme') === t, theme), theme);
        await new Promise((r) => setTimeout(r, 400));
        const problems = await lookAt(main, `preferences/${theme}-${size.width}x${size.height}`, {
          contrastRoot: '[data-sheet="sheet-preferences"]',
          parts: { title: '[data-sheet="sheet-preferences"] .title', first: '[data-preference="light"] button' },
        });
        assert.deepEqual(problems, [], `${theme} at ${size.width}x${size.height}`);
        const boxes = await main.evaluate(() =>
          [...document.querySelectorAll('[data-sheet="sheet-preferences"] [data-preference] button')].map((b) => {
            const r = b.getBoundingClientRect();
            return { x: r.left, y: r.top, right: r.right, bottom: r.bottom };
          }),
        );
        for (const box of boxes) assert.ok(box.x >= 0 && box.right <= size.width, `a button inside the window at ${size.width} px`);
        for (let i = 0; i < boxes.length; i++) {
          for (let j = i + 1; j < boxes.length; j++) {
            const [a, b] = [boxes[i], boxes[j]];
            assert.ok(a.right <= b.x || b.right <= a.x || a.bottom <= b.y || b.bottom <= a.y, `buttons ${i} and ${j} overlap at ${size.width} px`);
          }
        }
      }
      await context.close();
    }
  });
});

describe('the prompts', () => {
  it('walks the review modal from the question to feedback, and shows the donation modal', async () => {
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, null, { size: SIZES[1] });
    await until(() => main.evaluate(() => !!document.querySelector('[data-pane]')), 'the Bible screen');
    await main.evaluate(() => window.__service('stage').pushModal('modal-review', { props: { url: 'https://example.org/store' } }));
    await until(() => main.evaluate(() => document.querySelector('[data-modal="review"]')?.getAttribute('data-step') === 'ask'), 'the question');
    assert.match(await main.locator('[data-modal="review"]').innerText(), /You've been in the Word for a while! Are you enjoying Scrollwick\?/);
    await main.getByRole('button', { name: 'Not Really' }).click();
    await until(() => main.evaluate(() => document.querySelector('[data-modal="review"]')?.getAttribute('data-step') === 'feedback'), 'the feedback step');
    const due = await main.evaluate(() => JSON.parse(localStorage.getItem('review')).due);
    const expected = new Date(Date.now() + 30 * 86_400_000);
    assert.equal(due, `${expected.getFullYear()}-${String(expected.getMonth() + 1).padStart(2, '0')}-${String(expected.getDate()).padStart(2, '0')}`);
    await main.screenshot({ path: join(SHOTS, 'review-feedback.png') });
    await main.getByRole('button', { name: 'Dismiss' }).click();

    await main.evaluate(() => window.__service('stage').pushModal('modal-donate'));
    await until(() => main.evaluate(() => !!document.querySelector('[data-modal="donate"]')), 'the donation modal');
    assert.match(await main.locator('[data-modal="donate"]').innerText(), /SUPPORT\s+With your support we can get Scrollwick into the hands of every person\./);
    await context.close();
  });
});
