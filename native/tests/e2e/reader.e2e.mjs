// The reader as a user drives it in the real host under openbox, with real clicks and keys
// (xdotool): moving to a verse by a search result, a deep link and an explorer reference puts the
// verse whole below the header at 800x600 and maximised; the toolbar of a selection on the last
// visible line stays inside the window; Escape lets go of a selection; a note sheet gives the
// passage back to the window title; Spanish reading names its books in Spanish and keeps the verse
// read across the switch. Screens land in .cache/screenshots/reader-host/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { invokeIn, screenshotInto, startLocalApp, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let app;
let xvfb;
let host;

before(async () => {
  app = await startLocalApp({ windowManager: true });
  ({ xvfb, host } = app);
  await chapterShown('1:1');
});

after(async () => {
  await app?.stop();
});

const main = (body) => host.evaluate('main', body);
const until = (read, accept, what) =>
  untilRead(read, accept).catch((error) => {
    throw new Error(`${what}: ${error.message}`);
  });
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8' }).trim();
const shot = (name) => screenshotInto(xvfb.display, 'reader-host', name);

function chapterShown(chapter, language = null) {
  return until(
    () => main(`const pane = document.querySelector('[data-pane="primary"]');
      return !!pane && pane.dataset.chapter === '${chapter}' && !pane.hasAttribute('data-loading') && !!pane.querySelector('[data-vx]')
        && (${JSON.stringify(language)} === null || !!pane.querySelector('[id^="${language}-"]'))`),
    (ok) => ok === true,
    `chapter ${chapter}`,
  );
}

/** The main window's X id. */
const windowId = () => until(async () => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', host.child.pid, '--name', 'Bible').split('\n')[0];
  } catch {
    return null;
  }
}, Boolean, 'the main window on screen');

/**
 * Where the page's (0, 0) lies on the screen: the pointer is moved onto the page and the page
 * reports where it saw it.
 */
async function pageOrigin() {
  const id = await windowId();
  xdotool('windowactivate', '--sync', id);
  const geometry = xdotool('getwindowgeometry', '--shell', id);
  const at = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
  await main(`window.__pointer = null; addEventListener('pointermove', (e) => (window.__pointer = [e.clientX, e.clientY]), { once: true }); return true`);
  const [sx, sy] = [Number(at.X) + 300, Number(at.Y) + 300];
  xdotool('mousemove', '--sync', sx, sy);
  xdotool('mousemove', '--sync', sx + 1, sy + 1);
  const [cx, cy] = await until(() => main(`return window.__pointer`), Boolean, 'the pointer on the page');
  return { x: sx + 1 - cx, y: sy + 1 - cy };
}

/** A real click at a point of the page. */
async function clickAt([x, y], { repeat = 1 } = {}) {
  const origin = await pageOrigin();
  xdotool('mousemove', '--sync', Math.round(origin.x + x), Math.round(origin.y + y));
  await sleep(60);
  xdotool('click', '--repeat', repeat, '--delay', 90, 1);
}

/**
 * The centre of the first element that `selector` names and `filter` (a page expression on `e`)
 * takes, scrolled into its list's view first, as a user would scroll to it.
 */
const centreOf = (selector, filter = 'true') =>
  until(
    async () => {
      const found = `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => { const r = e.getBoundingClientRect(); return r.width > 0 && (${filter}); })`;
      if (!(await main(`const e = ${found}; if (!e) return false; const r = e.getBoundingClientRect();
        if (r.top < 0 || r.bottom > innerHeight) e.scrollIntoView({ block: 'center' }); return true`))) return null;
      // Measured twice: a sheet that slides in moves what it holds.
      const centre = `const e = ${found}; if (!e) return null; const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + Math.min(r.height / 2, 10)]`;
      const first = await main(centre);
      await sleep(200);
      const second = await main(centre);
      return first && second && first[0] === second[0] && first[1] === second[1] ? second : null;
    },
    Boolean,
    `${selector} on screen`,
  );

/** Waits until the primary pane's scroller has stopped moving. */
const scrollRests = () =>
  until(
    async () => {
      const read = () => main(`return document.querySelector('[data-pane="primary"]')?.closest('[data-scroll]')?.scrollTop ?? null`);
      const first = await read();
      await sleep(250);
      return first !== null && first === (await read());
    },
    (still) => still === true,
    'the pane at rest',
  );

/** Where a row, the header and the status bar stand, in the page. */
const geometryOf = (id) =>
  main(`const row = document.getElementById(${JSON.stringify(id)}); const header = document.getElementById('header');
    const status = document.getElementById('status-bar'); const r = row?.getBoundingClientRect();
    return { top: r?.top ?? null, bottom: r?.bottom ?? null, header: header.getBoundingClientRect().bottom,
             floor: Math.min(innerHeight, status ? status.getBoundingClientRect().top : innerHeight), height: innerHeight,
             located: !!row?.classList.contains('verse-located') }`);

async function assertWhole(id, how) {
  await scrollRests();
  const at = await geometryOf(id);
  assert.ok(at.located, `${how}: ${id} is marked as located`);
  assert.ok(at.top >= at.header, `${how}: the top of ${id} (${at.top}) lies below the header's bottom (${at.header})`);
  assert.ok(at.bottom <= at.floor, `${how}: the bottom of ${id} (${at.bottom}) lies inside the window (${at.floor})`);
}

const call = (command, args = {}) => invokeIn(host, 'main', command, args);

async function sizeWindow(size) {
  if (size === 'maximised') {
    if (!(await call('plugin:window|is_maximized')).ok) await call('plugin:window|toggle_maximize');
    await until(() => main('return innerWidth'), (w) => w > 1000, 'the maximised window');
  } else {
    if ((await call('plugin:window|is_maximized')).ok) await call('plugin:window|unmaximize');
    await call('plugin:window|set_size', { value: { Logical: { width: 800, height: 600 } } });
    await until(() => main('return innerWidth'), (w) => w === 800, 'the 800x600 window');
  }
  await sleep(300);
}

/** Picks a primary language from the menu bar's Bible menu. */
async function chooseLanguage(name) {
  const bar = await until(() => host.automation('main', { op: 'menubar' }), (b) => b?.visible, 'the menu bar');
  const bible = bar.items.find((item) => item.text === 'Bible');
  const primary = bible.items.find((item) => item.text?.startsWith('Primary: '));
  await host.automation('main', { op: 'menu-activate', path: ['Bible', primary.text, name] });
}

const located = () => main(`return document.querySelector('.verse-located')?.id ?? null`);

for (const size of ['800x600', 'maximised']) {
  test(`at ${size}, a verse moved to by a search result, a deep link or an explorer reference shows whole below the header`, async () => {
    await sizeWindow(size);

    // A search typed into the header, its row clicked.
    await clickAt(await centreOf('#search input[type="search"]'));
    await until(() => main(`return document.activeElement?.matches('#search input[type="search"]')`), (f) => f === true, 'the search field focused');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', 'living water');
    xdotool('key', 'Return');
    await clickAt(await centreOf('[data-search-row]', `e.textContent.startsWith('John 4:10')`));
    await until(located, (id) => id === 'eng-43004010', 'John 4:10 located');
    await assertWhole('eng-43004010', 'a search result');
    await shot(`${size}-search-result`);

    // A deep link handed over by a second start.
    assert.equal((await host.startAgain(['bible://matthew/19/19'])).code, 0);
    await until(located, (id) => id === 'eng-40019019', 'Matthew 19:19 located');
    await assertWhole('eng-40019019', 'a deep link');
    await shot(`${size}-deep-link`);

    // A cross-reference of the verse, through the explorer. The located verse's first click only
    // takes its mark away; the second chooses it.
    await clickAt(await centreOf('#eng-40019019 [data-vx]'));
    await until(() => main(`return !document.querySelector('.verse-located')`), (gone) => gone === true, 'the mark taken away');
    await sleep(400);
    await clickAt(await centreOf('#eng-40019019 [data-vx]'));
    await clickAt(await centreOf('[data-explore]'));
    const range = await until(() => main(`return document.querySelector('[data-sheet="sheet-explorer"] [data-crossrefs] [data-range]')?.dataset.range ?? null`), Boolean, 'a cross-reference');
    await clickAt(await centreOf(`[data-range="${range}"]`));
    await clickAt(await centreOf('[data-reference-passage] [data-window-link="bible"]'));
    const [book, chapter, verse] = range.split(/[:-]/).map(Number);
    const target = `eng-${String(book).padStart(2, '0')}${String(chapter).padStart(3, '0')}${String(verse).padStart(3, '0')}`;
    await until(located, (id) => id === target, `${range} located`);
    await assertWhole(target, 'an explorer reference');
    await shot(`${size}-reference`);
    xdotool('key', 'Escape');
  });
}

test('at 800x600, the toolbar of a word selected on the last visible line stays inside the window; Escape lets go of selections', async () => {
  await sizeWindow('800x600');
  for (const theme of ['light', 'dark']) {
    await main(`window.__service('preferences').changeTheme('${theme}'); return true`);
    assert.equal((await host.startAgain(['bible://john/3/1'])).code, 0);
    await chapterShown('43:3');
    await until(located, (id) => id === 'eng-43003001', 'John 3:1 located');
    await scrollRests();
    // A word on the last line of text that shows whole above the window's bottom.
    const word = await main(`const floor = Math.min(innerHeight, document.getElementById('status-bar')?.getBoundingClientRect().top ?? innerHeight);
      let best = null;
      for (const span of document.querySelectorAll('[data-pane="primary"] [data-vx]')) {
        const text = span.firstChild; if (!text || text.nodeType !== 3) continue;
        const range = document.createRange();
        for (const m of text.data.matchAll(/\\p{L}{4,}/gu)) {
          range.setStart(text, m.index); range.setEnd(text, m.index + m[0].length);
          const r = range.getBoundingClientRect();
          if (r.bottom <= floor - 6 && r.bottom > floor - 60 && (!best || r.bottom > best[2])) best = [r.left + r.width / 2, r.top + r.height / 2, r.bottom];
        }
      }
      return best`);
    assert.ok(word, 'a word on the last visible line');
    await clickAt(word, { repeat: 2 });
    const bar = await until(
      () => main(`const t = document.querySelector('[data-verse-toolbar]'); if (!t || t.style.visibility === 'hidden') return null;
        const r = t.getBoundingClientRect(); const s = document.getSelection();
        const sel = s.rangeCount ? s.getRangeAt(0).getBoundingClientRect() : null;
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: innerWidth, height: innerHeight,
                 floor: document.getElementById('status-bar')?.getBoundingClientRect().top ?? innerHeight,
                 selection: sel && { top: sel.top, bottom: sel.bottom } }`),
      Boolean,
      'the verse toolbar placed',
    );
    await shot(`800x600-${theme}-toolbar-last-line`);
    assert.ok(bar.top >= 0 && bar.bottom <= bar.floor && bar.left >= 0 && bar.right <= bar.width, `the toolbar ${JSON.stringify(bar)} lies inside the window, above the status bar`);
    assert.ok(bar.bottom <= bar.selection.top || bar.top >= bar.selection.bottom, `the toolbar ${JSON.stringify(bar)} leaves the selection uncovered`);

    xdotool('key', 'Escape');
    await until(() => main(`return !document.querySelector('[data-verse-toolbar]') && document.getSelection().isCollapsed`), (gone) => gone === true, 'the selection let go');

    // A verse chosen by a click dims the others until Escape.
    await clickAt(await centreOf('#eng-43003002 [data-vx]'));
    await until(() => main(`return window.__service('bible').primary().selections().size`), (n) => n === 1, 'the verse chosen');
    await until(() => main(`return !!document.querySelector('[data-explore]')`), (shown) => shown === true, 'the Explore button');
    xdotool('key', 'Escape');
    await until(
      () => main(`return window.__service('bible').primary().selections().size === 0 && !document.querySelector('[data-shared]') && !document.querySelector('[data-explore]')`),
      (clear) => clear === true,
      'the chosen verse let go and nothing dimmed',
    );

    // A verse chosen on the last visible line: the floating buttons that come with it leave it whole.
    const last = await main(`const floor = Math.min(innerHeight, document.getElementById('status-bar')?.getBoundingClientRect().top ?? innerHeight);
      const row = [...document.querySelectorAll('[data-pane="primary"] .verse-body')].filter((r) => r.getBoundingClientRect().top < floor - 20).pop();
      const r = row.querySelector('[data-vx]').getClientRects()[0]; return { id: row.id, at: [r.left + 20, r.top + r.height / 2] }`);
    await clickAt(last.at);
    await until(() => main(`return !!document.querySelector('[data-explore]')`), (shown) => shown === true, 'the Explore button');
    await scrollRests();
    const clear = await main(`const row = document.getElementById(${JSON.stringify(last.id)}).getBoundingClientRect();
      const buttons = [...document.querySelectorAll('[data-floating] > *')].map((b) => b.getBoundingClientRect().top);
      return { bottom: row.bottom, buttons: Math.min(...buttons) }`);
    await shot(`800x600-${theme}-chosen-last-line`);
    assert.ok(clear.bottom <= clear.buttons, `the chosen verse (bottom ${clear.bottom}) stays clear of the floating buttons (top ${clear.buttons})`);
    xdotool('key', 'Escape');
    await until(() => main(`return window.__service('bible').primary().selections().size`), (n) => n === 0, 'the verse let go');
  }
  await main(`window.__service('preferences').changeTheme('light'); return true`);
});

test('a note sheet opened from a selection gives the passage back to the window title when it closes', async () => {
  await sizeWindow('800x600');
  assert.equal((await host.startAgain(['bible://john/3/16'])).code, 0);
  await until(located, (id) => id === 'eng-43003016', 'John 3:16 located');
  await scrollRests();
  const id = await windowId();
  const title = () => Promise.resolve(xdotool('getwindowname', id));
  await until(title, (t) => t === 'Bible \u2013 John 3', 'the passage in the title');
  await clickAt(await centreOf('#eng-43003016 [data-vx]'), { repeat: 2 });
  await clickAt(await centreOf('[data-verse-toolbar] [data-tool="comment"]'));
  await until(title, (t) => t === 'Bible \u2013 John 3:16', 'the note in the title');
  await shot('800x600-note-sheet');
  await main(`window.__service('stage').popSheet(); return true`);
  await until(() => main(`return !document.querySelector('[data-sheet-frame]')`), (gone) => gone === true, 'the sheet closed');
  assert.equal(await until(title, (t) => t === 'Bible \u2013 John 3', 'the passage back in the title'), 'Bible \u2013 John 3');
});

test('reading in Spanish names the books in Spanish, shows the whole language label and keeps the verse read', async () => {
  await sizeWindow('800x600');
  assert.equal((await host.startAgain(['bible://john/3/16'])).code, 0);
  await until(located, (id) => id === 'eng-43003016', 'John 3:16 located');
  await scrollRests();
  // The verse noted as read once the scroll has rested.
  await sleep(400);

  // Through the menu bar: the language picker offers only downloaded translations while the web
  // view finds no network, as under Xvfb without one.
  await chooseLanguage('Español (Spanish)');
  await chapterShown('43:3', 'spa');
  await scrollRests();
  const header = await until(() => main(`return document.querySelector('[data-header-title]')?.textContent`), (t) => t === 'Juan 3', 'the Spanish header');
  assert.equal(header, 'Juan 3');
  const id = await windowId();
  assert.equal(await until(() => Promise.resolve(xdotool('getwindowname', id)), (t) => t === 'Bible \u2013 Juan 3', 'the Spanish title'), 'Bible \u2013 Juan 3');
  const tab = await main(`const span = document.querySelector('#header #tab span'); return { text: span.textContent, cut: span.scrollWidth > span.clientWidth }`);
  assert.deepEqual(tab, { text: 'Español (Spanish)', cut: false });
  const at = await geometryOf('spa-43003016');
  assert.ok(at.top >= at.header && at.top < at.header + 120, `verse 16 stays at the top of the pane (${at.top}, header ${at.header})`);
  await shot('800x600-spanish');

  await sizeWindow('maximised');
  await shot('maximised-spanish');
  await chooseLanguage('English');
  await chapterShown('43:3', 'eng');
});
