/*
 * Sharing in real windows of a local build against the stand-in's share host: a verse is shared
 * from the reader (link made, copied, message composed), the link opens the received-share modal
 * with the passage, and reading it opens the Bible at the verse.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { showing, startReader, until } from './reader-kit.mjs';

let reader;
before(async () => {
  reader = await startReader();
});
after(async () => {
  await reader?.close();
});

const CLIPBOARD = { 'plugin:clipboard-manager|write_text': { value: null } };
const copies = (page) => page.evaluate(() => window.__SWK_FAKE_HOST__.log.filter((c) => c.command === 'plugin:clipboard-manager|write_text').map((c) => c.args.text));

describe('sharing', () => {
  it('shares a verse as a link and opens the link as the passage', async () => {
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, '/john/3/16', { answers: CLIPBOARD });
    await showing(main, '43:3');
    // The located verse's first click only takes its mark away; the second selects it.
    await main.click('#eng-43003016 p');
    await main.click('#eng-43003016 p');
    await until(() => main.evaluate(() => window.__service('bible').primary().selections().has('43003016')), 'the verse selected');
    await main.click('[data-floating] [data-share]');
    await until(() => main.evaluate(() => !!document.querySelector('[data-sheet="share-sheet"]')), 'the verse chooser');
    assert.match(await main.locator('[data-sheet="share-sheet"]').innerText(), /Choose the verses you want to share:\s+John 3:16 For God so loved the world/);
    await main.getByRole('button', { name: 'Next', exact: true }).click();
    // Going on to the link lets go of the verse the floating button shared.
    await until(() => main.evaluate(() => window.__service('bible').primary().selections().size === 0), 'the selection cleared');

    await until(() => main.evaluate(() => document.querySelector('[data-sheet="share-link"]')?.innerText.includes('We are generating your share link...')), 'the spinner');
    const link = await until(() => main.evaluate(() => document.querySelector('[data-share-link]')?.textContent.replace('🔗', '').trim() ?? null), 'the link', 8000);
    assert.match(link, /\/link\/\w{16}\/\d+\?iso3=eng$/, 'a Bible share names its language');
    const [request] = reader.entries('POST /link');
    assert.deepEqual(request.params, [['verses[]', '43003016'], ['report', '0'], ['type', 'reference']]);
    assert.deepEqual(await copies(main), [link], 'the link is copied without a notice');

    await main.getByRole('button', { name: 'Share Passage' }).click();
    await until(async () => (await copies(main)).length === 2, 'the message copied');
    const message = (await copies(main))[1];
    assert.match(message, /^"For God so loved the world, .*" – John 3:16\n/);
    assert.ok(message.endsWith(link));

    // The link, opened in a window, shows the passage; reading it opens the verse.
    const [, hash, idx] = /\/link\/(\w{16})\/(\d+)/.exec(link);
    await main.evaluate((a) => window.__service('router').match(a), `scrollwick://link/${hash}/${idx}`);
    await until(() => main.evaluate(() => !!document.querySelector('[data-modal="share"]')), 'the received-share modal');
    assert.match(await main.locator('[data-modal="share"]').innerText(), /Your friend shared a passage with you:\s+John 3:16\s+“For God so loved the world/);
    await main.getByRole('button', { name: 'Read passage' }).click();
    await until(() => reader.entries('POST /share').length === 1, 'the read request');
    await until(() => main.evaluate(() => document.querySelector('.verse-located')?.id === 'eng-43003016'), 'John 3:16 located');
    await context.close();
  });

  it('a plan item shared from the plan screen resolves to the item', async () => {
    const made = await fetch(`${reader.standin.url}/link?report=0&type=schedule&id=2003`, { method: 'POST' });
    const { data } = await made.json();
    const [, hash, idx] = /\/link\/(\w{16})\/(\d+)$/.exec(data.url);
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, `/link/${hash}/${idx}`);
    await until(() => main.evaluate(() => !!document.querySelector('[data-modal="share"]')), 'the received-share modal');
    assert.match(await main.locator('[data-modal="share"]').innerText(), /Your friend shared a reading with you:/);
    await main.getByRole('button', { name: 'Read reading' }).click();
    // On the desktop the plan opens in a window of its own.
    const created = () =>
      main.evaluate(() => window.__SWK_FAKE_HOST__.log.filter((c) => c.command === 'plugin:webview|create_webview_window').map((c) => c.args.options));
    const [plan] = await until(async () => ((await created()).length > 0 ? created() : null), 'the plan window');
    assert.equal(plan.label, 'schedule-reading-gospel-of-john');
    assert.ok(plan.url.startsWith('/reading/gospel-of-john'), plan.url);
    await context.close();
  });
});
