// What oversized and hostile messages cost the host: a script of our page hands the channel a
// 256 MB string without the page's token, the host object sends a call carrying 256 MB, and a
// token-less 100,000-deep nesting follows; printed are the time until each refusal, the slowest
// plain call of another window meanwhile, and the host process's resident and peak memory.
// (Pages of other origins have no channel at all.) Prints figures; asserts nothing.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startXvfb } from '../native/tests/e2e/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const executable = path.join(root, 'build/native/scrollwick_e2e');

const memory = (pid) => {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return { rss: (kib('VmRSS') / 1024).toFixed(0), peak: (kib('VmHWM') / 1024).toFixed(0) };
};

// Hands the text to the channel's bridge as any script of the page could, and waits for the reply.
const raw = (build) => `await new Promise((resolve) => {
  addEventListener('swk:reply', (e) => String(e.detail).startsWith('bench:') && resolve());
  dispatchEvent(new CustomEvent('swk:call', { detail: 'bench:' + ${build} }));
})`;

const xvfb = await startXvfb();
const host = await startHost({ display: xvfb.display, executable });
try {
  await host.waitForPage('main');
  await host.waitForPage('tray');
  const pid = host.child.pid;
  console.log(`host at rest: ${JSON.stringify(memory(pid))} MiB`);
  const cases = [
    ['token-less 256 MB', raw(`'x'.repeat(256 << 20)`)],
    ['own call carrying 256 MB', `await __SWK_HOST__.invoke('plugin:app|version', { s: 'x'.repeat(256 << 20) })`],
    ['token-less nesting 100,000 deep', raw(`'{"loaded":' + '['.repeat(1e5) + ']'.repeat(1e5) + '}'`)],
  ];
  for (const [name, body] of cases) {
    const started = Date.now();
    const refusal = host.evaluate('main', `const t0 = performance.now(); try { ${body}; } catch (e) { } return performance.now() - t0`);
    // A plain call from a second window's point of view: how long the main loop is busy.
    const probe = (async () => {
      let worst = 0;
      while (Date.now() - started < 1500) {
        const t = Date.now();
        await host.evaluate('tray', `return await __SWK_HOST__.invoke('plugin:app|version')`).catch(() => {});
        worst = Math.max(worst, Date.now() - t);
      }
      return worst;
    })();
    const [took, worst] = await Promise.all([refusal, probe]);
    console.log(`${name}: refused after ${took.toFixed(0)} ms in the page; slowest plain call meanwhile ${worst} ms; host ${JSON.stringify(memory(pid))} MiB`);
  }
} finally {
  await host.stop();
  xvfb.stop();
}
