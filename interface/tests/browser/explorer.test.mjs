/*
 * The explorer in real windows of a local build against the stand-in's cross-references: a verse
 * with a note is explored, its reference opens with the phrase marked within its bounds, the
 * quoted verse lists what references it.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { showing, startReader, until } from './reader-kit.mjs';
import { lookAt } from './screen-kit.mjs';

let reader;
before(async () => {
  reader = await startReader();
});
after(async () => {
  await reader?.close();
});

const explorer = (page) => page.locator('[data-sheet="sheet-explorer"]');

describe('the explorer', () => {
  it('shows the cross-references of a selected verse, opens one with its phrase marked, and its resources', async () => {
    const context = await reader.app.newContext({ viewport: { width: 1200, height: 800 } });
    const main = await reader.mainAt(context, '/matthew/19/19', { size: { width: 1200, height: 800 } });
    await showing(main, '40:19');
    await main.click('#eng-40019019 p');
    await main.click('#eng-40019019 p');
    await until(() => main.evaluate(() => window.__service('bible').primary().selections().has('40019019')), 'Matthew 19:19 selected');
    await main.click('[data-floating] [data-explore]');
    await until(() => main.evaluate(() => !!document.querySelector('[data-crossrefs] [data-range]')), 'the cross-references');

    assert.equal(await main.locator('[data-reference-button]').innerText(), 'Matthew 19:19');
    const text = await explorer(main).innerText();
    assert.match(text, /"Honor your father and your mother"\s+Exodus 20:12-16; Deuteronomy 5:16-20/);
    assert.match(text, /"You shall love your neighbor as yourself"\s+Leviticus 19:18/);
    // The context passage: one verse each side, the selected one opaque.
    assert.deepEqual(
      await main.evaluate(() => [...document.querySelectorAll('[data-context-passage] [data-vx]')].map((v) => [v.getAttribute('data-vx'), v.classList.contains('opacity-50')])),
      [['40019018', true], ['40019019', false], ['40019020', true]],
    );
    // The context passage dims the verses around the selection on purpose; the rest must read well.
    assert.deepEqual(await lookAt(main, 'explorer/light-1200x800', { contrastRoot: '[data-crossrefs]' }), []);
    assert.deepEqual(await lookAt(main, 'explorer/tabs-light-1200x800', { contrastRoot: '[data-sheet="sheet-explorer"] [role="tablist"]' }), []);

    await main.click('[data-crossrefs] [data-range="3:19:18-18"]');
    const marked = await until(
      () =>
        main.evaluate(() => {
          const highlight = CSS.highlights.get('mark-orange');
          return highlight && highlight.size > 0 ? [...highlight].map((r) => r.toString()) : null;
        }),
      'the phrase marked',
    );
    // Within its bounds: the phrase and the full stop after it, nothing of the words around it.
    assert.deepEqual(marked, ['you shall love your neighbor as yourself.']);
    assert.match(await explorer(main).innerText(), /— Leviticus 19:18/);
    await main.click('[data-back]');
    assert.equal(await main.evaluate(() => CSS.highlights.get('mark-orange')?.size ?? 0), 0, 'closing the range takes its marks away');

    await main.getByRole('tab', { name: 'library' }).click();
    await until(() => main.evaluate(() => document.querySelector('[data-sheet="sheet-explorer"]')?.innerText.includes('No resources found')), 'no resources about Matthew');
    await main.getByRole('tab', { name: 'notes' }).click();
    await until(() => main.evaluate(() => document.querySelector('[data-sheet="sheet-explorer"]')?.innerText.includes('No comments or notebooks found')), 'no notes');
    await context.close();
  });

  it('a quoted verse lists the verse that quotes it', async () => {
    const context = await reader.app.newContext({ viewport: { width: 1200, height: 800 } });
    const main = await reader.mainAt(context, '/isaiah/40/3', { size: { width: 1200, height: 800 } });
    await showing(main, '23:40');
    await main.evaluate(() => window.__service('stage').pushSheet('sheet-explorer', { props: { verses: [{ vx: '23040003' }], language: 'eng' } }));
    await until(() => main.evaluate(() => !!document.querySelector('[data-referenced-by="43001023"]')), 'referenced by John 1:23');
    assert.match(await main.locator('[data-referenced-by="43001023"]').innerText(), /"Make straight the way of the Lord" - John 1:23/);
    assert.match(await explorer(main).innerText(), /No references found/);
    // Opening it shows John 1:23 with the quoted phrase marked, its quotation marks included.
    await main.click('[data-referenced-by="43001023"]');
    const marked = await until(() => main.evaluate(() => [...(CSS.highlights.get('mark-orange') ?? [])].map((r) => r.toString())).then((m) => (m.length ? m : null)), 'the phrase marked');
    assert.deepEqual(marked, ['‘Make straight the way of the Lord,’']);
    await context.close();
  });
});
