// Desktop peers for the start-up benchmark, when installed from Debian (never by make test):
// each started with a fresh home, in the benchmark's locale, on the World English Bible at the
// chapter our program shows first (Genesis 1). Their text cannot be observed from inside, so "text
// visible" is the last large change of the screen before it stays still for 3 s (the frame watcher
// of bench/frames.c), the rule bench/startup.mjs times every program by; screenshots show it is the
// chapter.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { LOCALE, freshEnv, sleep } from './kit.mjs';
import { programMemory } from './memory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

async function runPeer(command, args, display, watch, settleMs, prepare = () => {}) {
  const { home, env } = freshEnv(display);
  prepare(home);
  const startedAt = Date.now();
  const child = spawn(command, args, { env: { ...env, ...LOCALE }, stdio: ['ignore', 'ignore', 'ignore'] });
  try {
    const shown = (await watch.settled(startedAt, 3000)).filter((c) => c.pixels > 2000).at(-1).at;
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    if (child.exitCode !== null) throw new Error(`${command} exited with ${child.exitCode}`);
    return { visible: shown - startedAt, memory: programMemory(child.pid) };
  } finally {
    child.kill('SIGTERM');
    await Promise.race([new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r))), sleep(3000)]);
    if (child.exitCode === null) child.kill('SIGKILL');
    fs.rmSync(home, { recursive: true, force: true });
  }
}

const reference = process.env.PEER_REFERENCE ?? 'Genesis 1:1';

export const peers = [
  {
    name: 'bibletime',
    installed: () => fs.existsSync('/usr/bin/bibletime'),
    // Its configuration names the default Bible; a fresh home has none and it would open no text.
    run: (display, watch, settleMs) =>
      runPeer('/usr/bin/bibletime', ['--open-default-bible', reference], display, watch, settleMs, (home) => {
        fs.mkdirSync(path.join(home, '.bibletime'), { recursive: true });
        fs.copyFileSync(path.join(here, 'peers', 'bibletimerc'), path.join(home, '.bibletime', 'bibletimerc'));
      }),
  },
  {
    name: 'xiphos',
    installed: () => fs.existsSync('/usr/bin/xiphos'),
    run: (display, watch, settleMs) =>
      runPeer('/usr/bin/xiphos', [`sword://engWEB2015eb/${reference}`], display, watch, settleMs),
  },
];
