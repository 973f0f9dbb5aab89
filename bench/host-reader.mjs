// Reader figures in the real host under Xvfb against the stand-in on loopback: a key press (sent
// by xdotool to the focused main window) until the next chapter's rows are painted, and a change
// to Psalm 119 (176 verses) until its rows are painted. Time runs from the page's keydown event
// (or the change's call) to the frame after the new rows replaced the old. Prints figures with
// their targets; asserts nothing. ROUNDS (default 10).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStandin } from '../standin/server.mjs';
import { EXPOSE_SERVICES_SCRIPT, buildLocalInterface, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { median, sleep, until } from './kit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const executable = path.join(here, '..', process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 10);
const ms = (x) => `${x.toFixed(1)} ms`;


const startScript = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-')), 'start.js');
fs.writeFileSync(startScript, [EXPOSE_SERVICES_SCRIPT, path.join(here, 'chapter-painted.js')].map((f) => fs.readFileSync(f, 'utf8')).join('\n') +
  "\naddEventListener('keydown', (e) => { window.__keyAt = e.timeStamp; }, true);\n");
const standin = await startStandin({ port: 0 });
const pages = await buildLocalInterface(standin.url);
const xvfb = await startXvfb();
let host;
try {
  host = await startHost({ display: xvfb.display, executable, env: { SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: startScript } });
  await host.waitForPage('main', 30000);
  await until(() => host.evaluate('main', 'return window.__textVisibleAt ?? null'), 'the first chapter');
  const showing = (chapter) => until(() => host.evaluate('main', `return window.__paintedChapter(${JSON.stringify(chapter)}).then(() => true)`), chapter);
  await host.evaluate('main', "await __service('bible').changeLocation(1, 1, 'primary'); return true");
  await showing('1:1');
  const xid = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(host.child.pid)], {
    env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8',
  }).trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', xid], { env: { ...process.env, DISPLAY: xvfb.display } });

  const keyToNext = [];
  const phases = [];
  for (let i = 0; i < rounds; i++) {
    await host.evaluate('main', 'window.__keyAt = null; window.__next = null; return true');
    // Waits in the page for the chapter after the one shown, from before the key is sent.
    await host.evaluate('main', `const [b, c] = document.querySelector('[data-pane="primary"]').getAttribute('data-chapter').split(':').map(Number);
      window.__next = window.__paintedChapter(b + ':' + (c + 1)).then((at) => (window.__nextAt = at)); window.__nextAt = null; return true`);
    execFileSync('xdotool', ['key', '--window', xid, 'Right'], { env: { ...process.env, DISPLAY: xvfb.display } });
    const [key, at, request] = await until(async () => {
      const v = await host.evaluate('main', `if (!window.__nextAt || !window.__keyAt) return null;
        const r = performance.getEntriesByType('resource').filter((e) => e.name.includes('/bible/') && e.startTime >= window.__keyAt)[0];
        return [window.__keyAt, window.__nextAt, r ? [r.startTime, r.responseEnd] : null]`);
      return v;
    }, 'the next chapter');
    keyToNext.push(at - key);
    if (request) phases.push([request[0] - key, request[1] - key]);
    await sleep(100);
  }

  const psalm = [];
  for (let i = 0; i < Math.max(3, rounds / 2); i++) {
    await host.evaluate('main', "await __service('bible').changeLocation(19, 1, 'primary'); return true");
    await showing('19:1');
    psalm.push(await host.evaluate('main', `const started = performance.now();
      const painted = window.__paintedChapter('19:119');
      __service('bible').changeLocation(19, 119, 'primary');
      return (await painted) - started`));
  }
  console.log(`real host: key press to next chapter's rows painted: median ${ms(median(keyToNext))}, worst ${ms(Math.max(...keyToNext))} (target at most 40 ms; includes the stand-in's answer)`);
  if (phases.length) console.log(`  where it goes (medians): chapter request sent ${ms(median(phases.map((p) => p[0])))} after the key, answered at ${ms(median(phases.map((p) => p[1])))}`);
  console.log(`real host: Psalm 119 rows painted: median ${ms(median(psalm))}, worst ${ms(Math.max(...psalm))} (target at most 80 ms)`);
} finally {
  await host?.stop();
  xvfb.stop();
  await standin.close();
  pages.remove();
  fs.rmSync(path.dirname(startScript), { recursive: true, force: true });
}
