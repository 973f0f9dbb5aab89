/*
 * The library in real windows of a local build against the stand-in's catalogue: sections with and
 * without "See All", a section by address, a collection's members, a chain that loops, and a
 * station whose stream plays.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startReader, until } from './reader-kit.mjs';
import { IDS } from '../../../standin/library.mjs';

const SHOTS = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../../.cache/screenshots/library');

let reader;
before(async () => {
  reader = await startReader();
  await mkdir(SHOTS, { recursive: true });
});
after(async () => {
  await reader?.close();
});

const shot = (page, name) => page.screenshot({ path: join(SHOTS, `${name}.png`) });
const sections = (page) => page.evaluate(() => [...document.querySelectorAll('[data-resource-row]')].map((s) => [s.querySelector('h2').textContent, s.querySelectorAll('[data-resource-card]').length]));

/** The lightness (0 to 1) of an element's text colour. */
const lightness = (page, selector) =>
  page.evaluate((sel) => {
    const [r, g, b] = getComputedStyle(document.querySelector(sel)).color.match(/\d+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  }, selector);

describe('the library', () => {
  it('shows its sections, opens one whole by See All and by address, and goes back', async () => {
    const context = await reader.app.newContext();
    const main = await reader.windowAt(context, 'library', '/library', { size: { width: 1280, height: 800 } });
    await until(async () => (await sections(main)).length === 4, 'the four sections');
    assert.deepEqual(await sections(main), [
      ['Sermons, Podcasts & Radio', 10],
      ['Videos', 1],
      ['Books', 5],
      ['Collections', 1],
    ]);
    assert.equal(await main.getByRole('button', { name: 'See All' }).count(), 1, 'only the section with more than ten');
    await main.getByRole('button', { name: 'Sort by Title' }).waitFor();
    await shot(main, 'library-light-wide');

    await main.getByRole('button', { name: 'See All' }).click();
    await until(async () => (await sections(main)).length === 1, 'the one section');
    assert.equal(await main.evaluate(() => location.pathname), '/library/radio');
    assert.deepEqual(await sections(main), [['Sermons, Podcasts & Radio', 13]]);
    await main.getByRole('button', { name: 'Back' }).first().click();
    await until(async () => (await sections(main)).length === 4, 'the whole library again');

    const videos = await reader.windowAt(context, 'library', '/library/videos', { size: { width: 390, height: 800 } });
    await until(async () => JSON.stringify(await sections(videos)) === JSON.stringify([['Videos', 1]]), 'the videos section by address');

    // A language chosen while a section shows returns to the whole library in that language.
    await videos.click('#tab');
    await videos.getByRole('button', { name: 'Español (Spanish)' }).click();
    await videos.getByRole('button', { name: 'Select' }).click();
    await until(async () => JSON.stringify(await sections(videos)) === JSON.stringify([['Sermons, Podcasts & Radio', 2], ['Books', 1]]), 'the Spanish library');
    assert.equal(await videos.evaluate(() => location.pathname), '/library');
    assert.deepEqual(await videos.evaluate(() => JSON.parse(localStorage.getItem('library'))), { language: 'spa' });
    await context.close();
  });

  it('shows a collection with its members as cards and its own PDF as a row', async () => {
    const context = await reader.app.newContext();
    const main = await reader.windowAt(context, 'library', `/library/${IDS.collection}`, { size: { width: 390, height: 800 } });
    await until(() => main.evaluate(() => document.querySelectorAll('[data-screen="screen-resource"] [data-resource-card]').length === 3), 'three member cards');
    assert.equal(await main.locator('[data-screen="screen-resource"] [data-attachment-row]').count(), 1);
    assert.match(await main.locator('[data-screen="screen-resource"] [data-attachment-row]').innerText(), /Pdf/);
    await shot(main, 'collection-narrow');
    // The collection is what the share button shares.
    await main.getByRole('button', { name: 'Share' }).last().click();
    await until(() => main.evaluate(() => window.__service('stage').getCurrentSheet()?.component === 'share-sheet'), 'the share sheet');
    const shared = await main.evaluate(() => window.__service('share').item.props());
    assert.deepEqual([shared.type, shared.id, shared.title], ['resource', IDS.collection, 'Getting Started']);
    await context.close();
  });

  it('a chain of resources opens its PDF; a loop shows the error', async () => {
    const context = await reader.app.newContext();
    const main = await reader.windowAt(context, 'library', `/library/${IDS.chainStart}`);
    await until(() => main.evaluate(() => !!document.querySelector('[data-screen="screen-pdf"]')), 'the PDF screen of the chain end');
    const looping = await reader.windowAt(context, 'library', `/library/${IDS.loopA}`);
    await until(() => looping.evaluate(() => document.body.innerText.includes('An error occured when trying to open the resource.')), 'the loop error toast');
    await context.close();
  });

  it('a station shows what it plays and its history, and its stream plays', async () => {
    const context = await reader.app.newContext();
    const main = await reader.windowAt(context, 'library', `/library/${IDS.station}`, { size: { width: 1280, height: 800 } });
    await until(() => main.evaluate(() => !!document.querySelector('[data-screen="screen-radio"] [data-history] li')), 'the history');
    // The station's track follows the clock; the line is "title - artist", or the title alone.
    const line = await main.locator('[data-track-line]').innerText();
    const { data } = await (await fetch(`${reader.standin.url}/library/resources/${IDS.station}/stream?iso3=eng&include[]=track`)).json();
    const { title, artist } = data.data.track;
    assert.equal(line, artist ? `${title} - ${artist}` : title);
    assert.equal(await main.locator('[data-history] li').count(), 5);
    assert.match(await main.locator('[data-listeners]').innerText(), /^\d+$/);
    await shot(main, 'radio-light-wide');

    const reply = await (await fetch(`${reader.standin.url}/library/resources/${IDS.station}?iso3=eng&expand[]=resource.attachment`)).json();
    const stream = reply.data.attachments[0].uri;
    const played = await main.evaluate(async (src) => {
      const audio = new Audio(src);
      audio.muted = true;
      await audio.play();
      await new Promise((done) => setTimeout(done, 1200));
      return { time: audio.currentTime, duration: audio.duration };
    }, stream);
    assert.ok(played.time > 0.3, `the stream played (${JSON.stringify(played)})`);
    assert.ok(played.duration > 5);
    await context.close();
  });

  it('reads in both themes, in narrow and wide windows', async () => {
    const context = await reader.app.newContext();
    const views = [
      ['library', '/library', '[data-resource-row] h2'],
      ['station', `/library/${IDS.station}`, '[data-track-line]'],
      ['sheet', `/library/${IDS.video}`, '[data-sheet="sheet-resource"] .text-xl'],
    ];
    for (const [name, link, text] of views) {
      for (const width of [390, 1280]) {
        const page = await reader.windowAt(context, 'library', link, { size: { width, height: 800 } });
        await until(() => page.evaluate((sel) => !!document.querySelector(sel), text), `${name} at ${width} px`);
        for (const theme of ['light', 'dark']) {
          await page.evaluate((t) => window.__service('preferences').changeTheme(t), theme);
          await until(() => page.evaluate((t) => document.documentElement.getAttribute('data-theme') === t, theme), theme);
          await new Promise((r) => setTimeout(r, 300));
          const light = await lightness(page, text);
          assert.ok(theme === 'dark' ? light > 0.6 : light < 0.4, `${name} text readable in the ${theme} theme at ${width} px (${light.toFixed(2)})`);
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          assert.ok(overflow <= 0, `${name} fits ${width} px`);
          await shot(page, `${name}-${theme}-${width}`);
        }
        await page.close();
      }
    }
    await context.close();
  });
});
