// Cold start and memory in the real host under Xvfb, beside references from the same run, started
// in turn (interleaved): the floor (bench/floor.c, a bare web view host with our two windows) and
// the desktop peers named below when they are installed. Each start gets a fresh home; the
// interface is a local build talking to the stand-in on loopback.
//   text visible: process start until the first chapter's rows are painted in the main window
//   memory: 10 s after the text shows, with the hidden tray page loaded, summed over every process
//           of the program: PSS, private (USS) and unique (each resident page once)
// Prints figures and targets; asserts nothing. ROUNDS (default 5), SETTLE_MS (default 10000),
// PEERS=0 leaves the peers out. BASELINE names another checkout (node_modules linked) whose
// interface runs as "baseline", interleaved, for a before/after; BASELINE_HOST its host executable.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStandin } from '../standin/server.mjs';
import { buildLocalInterface, removeHome, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { loadAverage, median, pageTimes, sleep, sorted, treeInterface, until } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';
import { peers } from './peers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const executable = path.join(root, process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 5);
const settleMs = Number(process.env.SETTLE_MS ?? 10000);


/** Builds the floor program into build/bench when its source is newer. */
function buildFloor() {
  const out = path.join(root, 'build', 'bench', 'floor');
  const source = path.join(here, 'floor.c');
  if (!fs.existsSync(out) || fs.statSync(out).mtimeMs < fs.statSync(source).mtimeMs) {
    fs.mkdirSync(path.dirname(out), { recursive: true });
    const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('cc', ['-O2', source, ...flags, '-o', out], { stdio: 'inherit' });
  }
  return out;
}

/** The floor's pages: one chapter's text as static HTML and about 600 KB of script. */
function floorPages(chapterText) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-floor-'));
  const fns = [];
  for (let i = 0; fns.join('\n').length < 600_000; i++)
    fns.push(`function f${i}(a, b) { const c = a * ${i} + b; return c > ${i} ? 'v${i}:' + c : [a, b, ${i}].join('-'); }`);
  fns.push(`window.__floor = [${fns.slice(0, 50).map((_, i) => `f${i}(1, 2)`).join(', ')}];`);
  fs.writeFileSync(path.join(dir, 'app.js'), fns.join('\n'));
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const paragraphs = chapterText.split('\n').filter(Boolean).map((p) => `<p>${escape(p)}</p>`).join('\n');
  fs.writeFileSync(
    path.join(dir, 'index.html'),
    `<!doctype html><html lang="en"><head><meta charset="utf-8">
<script>window.__first = performance.timeOrigin + performance.now();</script>
<script src="/app.js"></script>
<style>body { font: 18px/1.6 serif; max-width: 40em; margin: 2em auto; }</style>
</head><body>${paragraphs}
<script>requestAnimationFrame(() => setTimeout(() => { document.title = 'painted ' + (performance.timeOrigin + performance.now()) + ' first ' + window.__first; }));</script>
</body></html>`,
  );
  fs.writeFileSync(path.join(dir, 'tray.html'), `<!doctype html><html><head><meta charset="utf-8"></head><body><script>document.title = 'loaded';</script></body></html>`);
  return dir;
}

/** Environment of a fresh home on `display`, as the harness gives the host. */
export function freshEnv(display) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-home-'));
  const env = {
    ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: '1', GSETTINGS_BACKEND: 'memory',
  };
  delete env.WAYLAND_DISPLAY;
  return { home, env };
}

async function runOurs(display, pages, program = executable) {
  const host = await startHost({
    display, executable: program,
    env: { SWK_E2E_PAGES: pages, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js') },
  });
  try {
    const { shown, first } = await pageTimes(host);
    const text = await host.evaluate('main', `return document.querySelector('[data-pane="primary"]').innerText`);
    await host.waitForPage('tray', 30000);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    return { visible: shown - host.startedAt, first: first - host.startedAt, memory: programMemory(host.child.pid), text };
  } finally {
    await host.stop();
  }
}

async function runFloor(display, floor, pages) {
  const { home, env } = freshEnv(display);
  const startedAt = Date.now();
  const child = spawn(floor, [pages], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  try {
    const painted = await until(() => /^main painted (\S+) first (\S+)$/m.exec(out), 'the floor page');
    await until(() => /^tray loaded$/m.test(out), 'the floor tray page');
    const shown = Number(painted[1]);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    return { visible: shown - startedAt, first: Number(painted[2]) - startedAt, memory: programMemory(child.pid) };
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    // The web view's processes can still be writing there after the program exits: a home left
    // behind costs one round nothing.
    removeHome(home);
  }
}

const loadBefore = loadAverage();
const floor = buildFloor();
const standin = await startStandin({ port: 0 });
const built = await buildLocalInterface(standin.url);
const baseline = process.env.BASELINE ? await treeInterface(process.env.BASELINE, standin.url) : null;
const baselineHost = process.env.BASELINE_HOST ?? executable;
const xvfb = await startXvfb();
let floorDir;
const results = { ours: [], ...(baseline ? { baseline: [] } : {}), floor: [] };
const installed = process.env.PEERS === '0' ? [] : peers.filter((p) => p.installed());
for (const p of installed) results[p.name] = [];
try {
  // A first start warms the disk cache and gives the floor its chapter text; it is not counted.
  const warm = await runOurs(xvfb.display, built.dir);
  floorDir = floorPages(warm.text);
  for (let i = 0; i < rounds; i++) {
    results.ours.push(await runOurs(xvfb.display, built.dir));
    if (baseline) results.baseline.push(await runOurs(xvfb.display, baseline.dir, baselineHost));
    results.floor.push(await runFloor(xvfb.display, floor, floorDir));
    for (const p of installed) results[p.name].push(await p.run(xvfb.display, freshEnv, settleMs));
  }
} finally {
  xvfb.stop();
  await standin.close();
  built.remove();
  baseline?.remove();
  if (floorDir) fs.rmSync(floorDir, { recursive: true, force: true });
}

const ms = (x) => `${Math.round(x)} ms`;
const spread = (xs) => `${ms(median(xs))} (${ms(sorted(xs)[0])}–${ms(sorted(xs).at(-1))})`;
console.log(`load average before ${loadBefore}, after ${loadAverage()} (${os.cpus().length} processors); ${rounds} interleaved cold starts each`);
const figures = {};
for (const [name, runs] of Object.entries(results)) {
  if (!runs.length) continue;
  const f = {
    visible: median(runs.map((r) => r.visible)),
    first: median(runs.map((r) => r.first ?? NaN)),
    pss: median(runs.map((r) => r.memory.pss)),
    uss: median(runs.map((r) => r.memory.uss)),
    unique: median(runs.map((r) => r.memory.unique)),
    processes: median(runs.map((r) => r.memory.processes.length)),
  };
  figures[name] = f;
  const first = Number.isFinite(f.first) ? `, first script ${spread(runs.map((r) => r.first))}` : '';
  console.log(`${name.padEnd(10)} text visible ${spread(runs.map((r) => r.visible))}${first}; ` +
    `memory PSS ${mib(f.pss)}, USS ${mib(f.uss)}, unique ${mib(f.unique)}, ${f.processes} processes`);
  const last = runs.at(-1).memory.processes;
  console.log(`${''.padEnd(10)} ${last.map((p) => `${p.name} ${mib(p.pss)}`).join(', ')}`);
}
const ours = figures.ours;
const ratio = (a, b) => (a / b).toFixed(2);
console.log(`text visible after the floor's first script: ${ms(ours.visible - figures.floor.first)} (target at most 250 ms)`);
console.log(`memory against the floor: PSS ${ratio(ours.pss, figures.floor.pss)}×, unique ${ratio(ours.unique, figures.floor.unique)}× (target at most 1.15× each)`);
for (const p of installed) {
  const f = figures[p.name];
  console.log(`against ${p.name}: text visible ${ratio(ours.visible, f.visible)}× (target at most 0.45× of the faster peer), ` +
    `PSS ${ratio(ours.pss, f.pss)}×, unique ${ratio(ours.unique, f.unique)}×`);
}
if (process.env.PEERS === '0') console.log('desktop peers left out (PEERS=0): no peer figures');
else if (!installed.length) console.log('desktop peers not installed (bibletime, xiphos from Debian): no peer figures');
