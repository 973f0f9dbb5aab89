// Reader figures in the real host under Xvfb against the stand-in on loopback: a key press (sent
// by xdotool to the focused main window) until the next chapter's rows are painted, and a change
// to Psalm 119 (176 verses) until its rows are painted. Time runs from the page's keydown event
// (or the change's call) to the frame after the new rows replaced the old. Prints figures with
// their targets, where the time goes and the CPU time each of the program's processes spends per
// turn (a figure the machine's load hardly moves); asserts nothing. ROUNDS (default 10). Presses come half a
// second apart, a quick reader's pace (the reader asks for a chapter's neighbours once it has stayed
// on it a moment); PAUSE=<ms> changes it. WINDOW=<width>x<height> sizes the window.
// BASELINE=<another checkout> runs that tree's interface too, in a second host, round by round
// interleaved with this one (both hosts are this tree's build).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStandin } from '../standin/server.mjs';
import { EXPOSE_SERVICES_SCRIPT } from '../native/tests/e2e/harness.mjs';
import { median, sleep, startTreeHost, until } from './kit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const executable = path.join(here, '..', process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 10);
const ms = (x) => `${x.toFixed(1)} ms`;
const tick = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

/** CPU time (user + system, ms) used so far by each of the process `pid` and its children, by name. */
function cpuOf(pid) {
  const used = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(entry) !== pid && Number(fields[1]) !== pid) continue;
    const key = Number(entry) === pid ? 'host' : name.startsWith('WebKitWebProces') ? 'web' : name.startsWith('WebKitNetwork') ? 'network' : name;
    used.set(key, (used.get(key) ?? 0) + (Number(fields[11]) + Number(fields[12])) * tick);
  }
  return used;
}

// Marks of one page turn, in the page's clock: the rows replaced (a mutation seen after the commit's
// task), the next frame's callback, and the task after that frame.
const PHASES = `
window.__phases = null;
window.__watchPhases = (chapter) => {
  const marks = (window.__phases = {});
  const observer = new MutationObserver(() => {
    const first = document.querySelector('[data-pane="primary"] [data-vx]');
    const vx = first?.getAttribute('data-vx');
    if (!vx || Number(vx.slice(0, 2)) + ':' + Number(vx.slice(2, 5)) !== chapter || marks.commit) return;
    marks.commit = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => {
      marks.frame = performance.now();
      setTimeout(() => {
        marks.painted = performance.now();
        // Whether that frame's rows reached the bottom of the window (or were all of the chapter).
        const pane = document.querySelector('[data-pane="primary"]');
        const rows = pane.querySelectorAll('[data-vx]');
        const last = rows[rows.length - 1];
        marks.filled = !!last && (last.getBoundingClientRect().bottom >= innerHeight || !!pane.querySelector('#distributor'));
        marks.rows = rows.length;
      });
    });
  });
  observer.observe(document.body, { childList: true, subtree: true });
};
addEventListener('keydown', () => {
  // Not the event's timeStamp: the web view derives it from the X server's clock with an offset of
  // its own, which differs between hosts and runs.
  window.__keyAt = performance.now();
}, true);

`;

const startScript = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-')), 'start.js');
fs.writeFileSync(startScript, [EXPOSE_SERVICES_SCRIPT, path.join(here, 'chapter-painted.js')].map((f) => fs.readFileSync(f, 'utf8')).join('\n') + PHASES);

const standin = await startStandin({ port: 0 });

/** One host showing `tree`'s interface on its own display, focused at Genesis 1. */
async function startSide(name, tree) {
  const side = { name, keyToNext: [], phases: [], psalm: [], cpu: new Map() };
  Object.assign(side, await startTreeHost(tree, standin.url, { executable, env: { SWK_E2E_START_SCRIPT: startScript } }));
  try {
    const env = { ...process.env, DISPLAY: side.xvfb.display };
    const host = side.host;
    await host.waitForPage('main', 30000);
    await until(() => host.evaluate('main', 'return window.__textVisibleAt ?? null'), 'the first chapter');
    side.showing = (chapter) => until(() => host.evaluate('main', `return window.__paintedChapter(${JSON.stringify(chapter)}).then(() => true)`), chapter);
    await host.evaluate('main', "await __service('bible').changeLocation(1, 1, 'primary'); return true");
    await side.showing('1:1');
    side.xid = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(host.child.pid)], { env, encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', side.xid], { env });
    if (process.env.WINDOW) execFileSync('xdotool', ['windowsize', '--sync', side.xid, ...process.env.WINDOW.split('x')], { env });
    side.key = () => execFileSync('xdotool', ['key', '--window', side.xid, 'Right'], { env });
  } catch (error) {
    // A side that fails to start leaves nothing running.
    await side.stop();
    throw error;
  }
  return side;
}

async function turnPage(side) {
  const { host } = side;
  // Waits in the page for the chapter after the one shown, from before the key is sent.
  await host.evaluate('main', `window.__keyAt = null; window.__nextAt = null;
    const [b, c] = document.querySelector('[data-pane="primary"]').getAttribute('data-chapter').split(':').map(Number);
    const next = b + ':' + (c + 1);
    window.__watchPhases(next);
    window.__paintedChapter(next).then((at) => (window.__nextAt = at)); return true`);
  const before = cpuOf(host.child.pid);
  side.key();
  // The page is read only once the turn is surely over: a script run into it meanwhile is a task
  // that can delay the frame being measured.
  await sleep(400);
  const [key, at, request, marks] = await until(
    () => host.evaluate('main', `if (!window.__nextAt || !window.__keyAt || !window.__phases.painted) return null;
      const r = performance.getEntriesByType('resource').filter((e) => e.name.includes('/bible/') && e.startTime >= window.__keyAt && e.startTime < window.__phases.commit)[0];
      return [window.__keyAt, window.__nextAt, r ? [r.startTime, r.responseEnd] : null, window.__phases]`),
    'the next chapter',
  );
  // The work of the whole turn, whatever the machine's load: the key, the rows, the rest of them and
  // the neighbours asked for once it rests (the pause after the turn is counted with the next one).
  for (const [process, used] of cpuOf(host.child.pid)) side.cpu.set(process, (side.cpu.get(process) ?? 0) + used - (before.get(process) ?? 0));
  side.keyToNext.push(at - key);
  side.phases.push({
    request: request ? request[0] - key : null,
    answer: request ? request[1] - key : null,
    commit: marks.commit - key,
    frame: marks.frame - key,
    painted: marks.painted - key,
    filled: marks.filled,
    rows: marks.rows,
  });
}

async function psalm(side) {
  const { host } = side;
  await host.evaluate('main', "await __service('bible').changeLocation(19, 1, 'primary'); return true");
  await side.showing('19:1');
  await sleep(100);
  const [took, filled, phases] = await host.evaluate('main', `const started = performance.now();
      window.__watchPhases('19:119');
      const painted = window.__paintedChapter('19:119');
      __service('bible').changeLocation(19, 119, 'primary');
      const at = await painted;
      const marks = window.__phases;
      while (marks.filled === undefined) await new Promise((d) => setTimeout(d, 5));
      return [at - started, marks.filled, { commit: marks.commit - started, frame: marks.frame - started, painted: marks.painted - started }]`);
  side.psalm.push(took);
  (side.psalmPhases ??= []).push(phases);
  side.psalmFilled = (side.psalmFilled ?? 0) + (filled ? 1 : 0);
}

function report(side) {
  const { keyToNext, phases } = side;
  const at = (field, list = phases) => {
    const values = list.map((p) => p[field]).filter((v) => v !== null && v !== undefined);
    return values.length ? ms(median(values)) : 'none (no request)';
  };
  console.log(`[${side.name}] real host: key press to next chapter's rows painted: median ${ms(median(keyToNext))}, worst ${ms(Math.max(...keyToNext))} (target at most 40 ms; includes the stand-in's answer)`);
  console.log(`  where it goes (medians after the key): request sent ${at('request')}, answered ${at('answer')} (${phases.filter((p) => p.request !== null).length}/${phases.length} turns asked), rows committed ${at('commit')}, next frame ${at('frame')}, painted ${at('painted')}`);
  console.log(`  CPU per turn: ${[...side.cpu].map(([process, used]) => `${process} ${ms(used / phases.length)}`).join(', ')}`);
  console.log(`  first frame filled the window in ${phases.filter((p) => p.filled).length} of ${phases.length} turns, with ${median(phases.map((p) => p.rows))} rows (median)`);
  console.log(`[${side.name}] real host: Psalm 119 rows painted: median ${ms(median(side.psalm))}, worst ${ms(Math.max(...side.psalm))} (target at most 80 ms); first frame filled the window in ${side.psalmFilled} of ${side.psalm.length}`);
  const psalmAt = (field) => at(field, side.psalmPhases);
  console.log(`  where it goes (medians after the change): rows committed ${psalmAt('commit')}, next frame ${psalmAt('frame')}, painted ${psalmAt('painted')}`);
}

const sides = [];
try {
  sides.push(await startSide('this tree', path.join(here, '..')));
  if (process.env.BASELINE) sides.push(await startSide('baseline', path.resolve(process.env.BASELINE)));
  for (let i = 0; i < rounds; i++) {
    for (const side of i % 2 ? [...sides].reverse() : sides) {
      await turnPage(side);
      await sleep(Number(process.env.PAUSE ?? 500));
    }
  }
  for (let i = 0; i < Math.max(3, rounds / 2); i++) for (const side of sides) await psalm(side);
  console.log(`load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  for (const side of sides) report(side);
} finally {
  for (const side of sides) await side.stop();
  await standin.close();
  fs.rmSync(path.dirname(startScript), { recursive: true, force: true });
}
