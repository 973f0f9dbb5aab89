// Memory over a session of use in the shipped program (bench/shipped.mjs) under Xvfb and openbox:
// unique memory of the program (every resident page of its processes once, bench/memory.mjs) and
// each process's PSS, at rest after the first chapter, with the main window showing the long PDF,
// during use (the PDF left, a chapter's recording playing, a library window and a second Bible
// window open) and after it
// (the PDF screen left, the recording stopped, both windows closed), then again SETTLE_MS later
// (default 10000). What closing gives back is the difference of the last two against the middle.
// Prints figures; asserts nothing. ROUNDS (default 1) sessions, each in a fresh program.
// EXECUTABLE=<copies of build/bench/shipped/scrollwick_e2e, separated by ':'> runs the rounds of
// each in turn (before/after, interleaved; each copy built against the same stand-in port).
import { IDS } from '../standin/library.mjs';
import { EXPOSE_SERVICES_SCRIPT, startHost, startWindowManager, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, sleep, until } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 1);
const settleMs = Number(process.env.SETTLE_MS ?? 10000);

const describe = (m) => `unique ${mib(m.unique)}, PSS ${mib(m.pss)} (${m.processes.map((p) => `${p.name} ${mib(p.pss)}`).join(', ')})`;

async function session(display, executable) {
  const host = await startHost({ display, executable, env: { ...LOCALE, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT } });
  const seen = {};
  try {
    await host.waitForPage('main', 30000);
    await until(() => host.evaluate('main', `return !!document.querySelector('[data-pane="primary"] [data-vx]')`), 'the first chapter');
    await host.waitForPage('tray', 30000);
    await sleep(3000);
    seen.rest = programMemory(host.child.pid);

    // The long PDF on the main window's stage.
    await host.evaluate('main', `
      const library = await __ready('library');
      const book = await library.get(${JSON.stringify(IDS.genesis)}, 'eng', { expands: ['resource.attachment'], includes: ['resource.languages', 'resource.collections'] });
      const src = (await book.attachments())[0].uri;
      const painted = new Promise((done) => addEventListener('swk:pdf-painted', done, { once: true }));
      __service('stage').pushScreen('screen-pdf', { props: { resource: book, src } });
      await painted; return true`);
    await sleep(2000);
    seen.pdf = programMemory(host.child.pid);
    // Left for John 3 through the router, as the reader's own links go; with the resource sheet
    // the screen opened closed. (The stage's popScreen would take the Bible screen away as well:
    // it removes every screen.) Then John 3's recording, playing.
    await host.evaluate('main', `__service('stage').popSheet(); __service('router').push('bible', { book: 43, chapter: 3 }); return true`);
    const button = await until(() => host.evaluate('main', `return !!document.querySelector('[data-chapter-audio]')`), 'the play button', 10000)
      .catch(() => false);
    if (button) await host.evaluate('main', `const bible = __service('bible').primary();
      bible.clearSelections(); bible.select('43003001');
      document.querySelector('[data-chapter-audio]').click(); return true`);
    const playing = button && (await until(() => host.evaluate('main', `return __service('audio').playing`), 'the recording playing', 10000)
      .catch(() => false));
    seen.playing = !!playing;
    if (!playing) {
      const why = await host.evaluate('main', `const bible = __service('bible').primary(); const audio = __service('audio');
        return { at: bible.state.book + ':' + bible.state.chapter, pattern: bible.audio(), url: audio.pattern(bible), available: await audio.available(bible) }`);
      console.log(`  (the recording did not start: the session goes on without it; ${JSON.stringify(why)})`);
    }
    // A library window and a second Bible window.
    const windows = await host.evaluate('main', `const w = __service('window');
      return [await w.open('library', 'library', {}), await w.open('bible', 'bible', {}, 'new')]`);
    for (const label of windows) await host.waitForPage(label, 30000);
    await sleep(3000);
    seen.during = programMemory(host.child.pid);

    seen.released = await host.evaluate('main', `const audio = __service('audio'); audio.stop();
      await new Promise((r) => setTimeout(r, 500)); const e = audio.element;
      return { src: e.getAttribute('src'), currentSrc: e.currentSrc, networkState: e.networkState, readyState: e.readyState, buffered: e.buffered.length }`);
    for (const label of windows) await host.closeWindow(label);
    await sleep(3000);
    seen.after = programMemory(host.child.pid);
    await sleep(settleMs);
    seen.later = programMemory(host.child.pid);
    return seen;
  } finally {
    await host.stop();
  }
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const xvfb = await startXvfb();
const wm = await startWindowManager(xvfb.display);
try {
  const executables = process.env.EXECUTABLE ? process.env.EXECUTABLE.split(':') : [shipped.host];
  for (let i = 0; i < rounds; i++) for (const executable of executables) {
    const seen = await session(xvfb.display, executable);
    console.log(`session ${i + 1}${executables.length > 1 ? ` (${executable})` : ''}, load ${loadAverage()}:`);
    console.log(`  at rest:                  ${describe(seen.rest)}`);
    console.log(`  the PDF shown:            ${describe(seen.pdf)}`);
    console.log(`  during use (PDF left):    ${describe(seen.during)}`);
    console.log(`  after closing:            ${describe(seen.after)}`);
    console.log(`  ${settleMs / 1000} s later:             ${describe(seen.later)}`);
    const took = seen.during.unique - seen.rest.unique;
    const back = seen.during.unique - seen.later.unique;
    console.log(`  the recording ${seen.playing ? 'played' : 'did not play'}; once stopped its element shows ${JSON.stringify(seen.released)}`);
    console.log(`  use took ${mib(took)}, closing gave back ${mib(back)}; the session ends at ${(seen.later.unique / seen.rest.unique).toFixed(2)}× its start`);
  }
  console.log(`load average before ${loadBefore}, after ${loadAverage()}`);
} finally {
  wm.stop();
  xvfb.stop();
  await shipped.stop();
}
