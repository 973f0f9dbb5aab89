/*
 * Notes in real windows against the stand-in: a note is written, saved, reopened and deleted from
 * the notebook; a comment made on a verse opens its note from the verse's comment label; and a
 * note held in one window cannot be edited in another until that window lets it go.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { exposeContainer, openWindow } from './harness.mjs';
import { LOCALE, showing, startReader, until } from './reader-kit.mjs';

let reader;
let standin;
let app;

before(async () => {
  reader = await startReader();
  ({ standin, app } = reader);
});

after(async () => {
  await reader?.close();
});

const WINDOWS = {
  'plugin:window|get_all_windows': { value: ['main', 'notebook'] },
  'plugin:window|unminimize': { value: null },
  'plugin:window|show': { value: null },
  'plugin:window|set_focus': { value: null },
  'plugin:clipboard-manager|write_text': { value: null },
};

const routes = (name) => reader.entries(name).map((entry) => entry.status);
const toastShown = (page, text) => until(() => page.evaluate((t) => [...document.querySelectorAll('[role="status"]')].some((e) => e.textContent.includes(t)), text), `the toast "${text}"`);

/** The notebook screen in this page (on the desktop its route opens the window "notebook"). */
async function notebookIn(page) {
  await page.evaluate(() => window.__service('stage').popScreen().pushScreen('screen-notebook'));
  await page.waitForSelector('main#notebook');
}

/** Types into the note editor: the title, then the body after whatever is there. */
async function write(page, title, body) {
  if (title !== null) await page.fill('[aria-label="Note title"]', title);
  await page.click('.note-editor');
  await page.keyboard.press('End');
  await page.keyboard.type(body);
}

describe('notes', () => {
  it('writes, saves, reopens and deletes a note', async () => {
    standin.clearLog();
    const context = await app.newContext();
    const main = await reader.mainAt(context, null, { answers: WINDOWS });
    await notebookIn(main);
    await main.waitForSelector('button[aria-label="New Note"]');

    await main.click('text=New Note');
    await main.waitForSelector('[data-note-sheet="new"]');
    // Nothing to save yet: a title alone is refused and nothing is sent.
    await main.fill('[aria-label="Note title"]', 'Psalm notes');
    await main.click('[aria-label="Save note"]');
    await toastShown(main, 'A title and note content are required.');
    await write(main, null, 'The Lord is my shepherd');
    await main.click('[aria-label="Bold"]');
    await main.keyboard.type(' always');
    await main.click('[aria-label="Save note"]');
    await toastShown(main, 'Note saved.');
    await until(() => main.evaluate(() => !document.querySelector('[data-note-sheet]')), 'the sheet closed');
    const [saved] = (await (await fetch(`${standin.url}/__control/notes?appId=${await appId(main)}`)).json()).notes;
    assert.equal(saved.title, 'Psalm notes');
    assert.equal(saved.content, '<p>The Lord is my shepherd<strong> always</strong></p>');
    assert.equal(saved.plaintext, 'The Lord is my shepherd always');

    // Reopened from its card: loaded, locked, editable; a change asks before it is thrown away.
    await main.click('[data-note-card="note"]');
    await main.waitForSelector(`[data-note-sheet="${saved.id}"] [aria-label="Save note"]`);
    assert.equal(await main.textContent('.note-editor'), 'The Lord is my shepherd always');
    assert.deepEqual(routes('POST /note/lock'), [200]);
    await write(main, null, '!');
    // A save that fails keeps the text, says why, and the sheet still asks before it closes.
    standin.setFault({ route: 'PATCH /note', status: 500, times: 1 });
    await main.click('[aria-label="Save note"]');
    await toastShown(main, 'Request failed with status 500.');
    assert.equal(await main.textContent('.note-editor'), 'The Lord is my shepherd always!');
    await main.keyboard.press('Escape');
    await main.waitForSelector('text=Unsaved Changes');
    await main.click('text=Discard');
    await until(() => main.evaluate(() => !document.querySelector('[data-note-sheet]')), 'the sheet closed');
    await until(() => routes('DELETE /note/lock').length === 1, 'the lock given back');
    assert.deepEqual(routes('PATCH /note'), [500]);

    // Deleted from the sheet: gone on the service, no unlock after it.
    await main.click('[data-note-card="note"]');
    await main.waitForSelector(`[data-note-sheet="${saved.id}"] [aria-label="Save note"]`);
    await main.click('[aria-label="Delete note"]');
    await main.click('button:has-text("Delete")');
    await toastShown(main, 'Note deleted.');
    await main.waitForSelector('button[aria-label="New Note"]');
    assert.deepEqual(routes('DELETE /note'), [204]);
    assert.equal(routes('DELETE /note/lock').length, 1);
    // The refused save is the web view's own report of the 500, and nothing else.
    assert.deepEqual(main.errors.map((e) => e.message), ['Failed to load resource: the server responded with a status of 500 (Internal Server Error)']);
    await context.close();
  });

  it("the notebook's first row starts below the header and the fade that hangs from it, narrow and wide", async () => {
    for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
      const context = await app.newContext();
      const main = await reader.mainAt(context, null, { answers: WINDOWS, size });
      await notebookIn(main);
      await main.waitForSelector('button[aria-label="New Note"]');
      const [headerBottom, rowTop] = await main.evaluate(() => [
        Math.max(...[...document.querySelectorAll('#header, #header *')].map((e) => e.getBoundingClientRect().bottom)),
        document.querySelector('section[aria-label="Recents"]').getBoundingClientRect().top,
      ]);
      assert.ok(rowTop >= headerBottom, `at ${size.width} px the recents start at ${rowTop}, under the header down to ${headerBottom}`);
      await context.close();
    }
  });

  it('a comment on a verse opens its note from the comment label, through the explorer', async () => {
    const context = await app.newContext();
    // A window the fake host makes never starts; the test looks at what was asked for.
    const main = await reader.mainAt(context, '/john/3', { answers: { ...WINDOWS, 'plugin:webview|create_webview_window': { value: null } } });
    await showing(main, '43:3');
    await until(() => main.evaluate(() => window.__service('markings').loaded && !window.__service('markings').syncing), 'the first sync');
    await main.evaluate(() => {
      const text = document.querySelector('[data-vx="43003016"]').firstChild;
      document.getSelection().setBaseAndExtent(text, 0, text, 10);
    });
    await main.click('[data-verse-toolbar] [data-tool="comment"]');
    await main.waitForSelector('[data-note-sheet="new"]');
    assert.equal(await main.inputValue('[aria-label="Note title"]'), 'John 3:16');
    await until(() => main.evaluate(() => document.activeElement?.classList.contains('note-editor')), 'the editor focused');
    await main.keyboard.type('Loved the world');
    await main.click('[aria-label="Save note"]');
    await toastShown(main, 'Note saved.');
    const note = await until(() => main.evaluate(() => window.__service('markings').forVX('43003016').find((m) => m.type === 'note')?.note_id), 'the comment');
    await until(() => main.evaluate(() => !document.querySelector('[data-sheet-frame]')), 'the sheet closed');
    // The label opens the explorer on the verse's comments, labelled as in the reader; the comment opens its note.
    await main.locator('[data-vx="43003016"] [data-label]').click();
    await main.waitForSelector('[data-sheet="sheet-explorer"] [data-comment="a"]');
    assert.match(await main.textContent('[data-sheet="sheet-explorer"] [data-comment="a"]'), /^a\s*"For God so"[\s\S]*Loved the world/);
    await main.click('[data-sheet="sheet-explorer"] [data-comment="a"]');
    // On the desktop the note opens in a panel window of its own.
    const created = () =>
      main.evaluate(() => window.__SWK_FAKE_HOST__.log.filter((c) => c.command === 'plugin:webview|create_webview_window').map((c) => c.args.options));
    const [panel] = await until(async () => ((await created()).length > 0 ? created() : null), 'the note panel');
    assert.equal(panel.label, `panel-note-${note}`);
    assert.match(decodeURIComponent(panel.url), new RegExp(`panel=sheet-note&options=.*"noteId":"${note}"`));
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('a note held in one window is not edited in another until it is released', async () => {
    const context = await app.newContext();
    const main = await reader.mainAt(context, null, { answers: WINDOWS });
    const id = await main.evaluate(async () => (await (await window.__ready('notes')).createNote({ title: 'Shared', content: '<p>x</p>', plaintext: 'x' })).id);
    const other = await openWindow(context, { label: 'notebook', path: '/notebook', answers: { ...LOCALE, ...WINDOWS }, before: exposeContainer });
    await other.waitForSelector('main#notebook');
    await other.evaluate(() => window.__service('notes').refresh());
    await other.click('[data-note-card="note"]');
    await other.waitForSelector(`[data-note-sheet="${id}"] [aria-label="Save note"]`);

    // The main window's notebook brings the holder forward and opens nothing.
    await notebookIn(main);
    await main.evaluate(() => window.__service('notes').refresh());
    await main.click('[data-note-card="note"]');
    // Through the window manager: the holder brings itself forward.
    await until(async () => (await other.evaluate(() => window.__SWK_FAKE_HOST__.log)).some((c) => c.command === 'plugin:window|set_focus' && c.args.target === 'notebook'), 'the holder brought forward');
    assert.equal(await main.$('[data-note-sheet]'), null);
    // A path that skips the check opens the sheet, which closes once the lock is refused.
    await main.evaluate((noteId) => window.__service('stage').pushSheet('sheet-note', { variant: 'editor', props: { noteId } }), id);
    await until(async () => (await main.$('[data-note-sheet]')) === null && (await main.evaluate(() => window.__service('stage').getCurrentSheet() === null)), 'the sheet closed itself');

    // Released in the other window: the main window may edit.
    await other.keyboard.press('Escape');
    await until(() => other.evaluate(() => window.__service('notes').locked.size === 0), 'the other window released the note');
    await main.click('[data-note-card="note"]');
    await main.waitForSelector(`[data-note-sheet="${id}"] [aria-label="Save note"]`);
    assert.deepEqual([...main.errors, ...other.errors], []);
    await context.close();
  });
});

function appId(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('app-id')));
}
