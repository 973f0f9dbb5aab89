// Desktop peers for the start-up benchmark, when installed from Debian (never by make test):
// each started with a fresh home on the World English Bible at the chapter our program shows
// first. Their text cannot be observed from inside, so "text visible" is the last large change of
// the screen before it stays still (bench/screen-settle.py); screenshots show it is the chapter.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { programMemory } from './memory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function watchScreen(env) {
  const watcher = spawn('/usr/bin/python3', [path.join(here, 'screen-settle.py'), '3'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  const ready = new Promise((resolve) => watcher.stdout.on('data', (d) => {
    out += d;
    if (out.includes('ready\n')) resolve();
  }));
  const done = new Promise((resolve) => watcher.on('exit', () =>
    resolve([...out.matchAll(/^change (\d+)/gm)].map((m) => Number(m[1])))));
  return { ready, done };
}

async function runPeer(command, args, display, freshEnv, settleMs, prepare = () => {}) {
  const { home, env } = freshEnv(display);
  prepare(home);
  const screen = watchScreen(env);
  await screen.ready;
  const startedAt = Date.now();
  const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'ignore'] });
  try {
    const changes = await screen.done;
    const shown = changes.at(-1);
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

const reference = process.env.PEER_REFERENCE ?? 'John 3:1';

export const peers = [
  {
    name: 'bibletime',
    installed: () => fs.existsSync('/usr/bin/bibletime'),
    // Its configuration names the default Bible; a fresh home has none and it would open no text.
    run: (display, freshEnv, settleMs) =>
      runPeer('/usr/bin/bibletime', ['--open-default-bible', reference], display, freshEnv, settleMs, (home) => {
        fs.mkdirSync(path.join(home, '.bibletime'), { recursive: true });
        fs.copyFileSync(path.join(here, 'peers', 'bibletimerc'), path.join(home, '.bibletime', 'bibletimerc'));
      }),
  },
  {
    name: 'xiphos',
    installed: () => fs.existsSync('/usr/bin/xiphos'),
    run: (display, freshEnv, settleMs) =>
      runPeer('/usr/bin/xiphos', [`sword://engWEB2015eb/${reference}`], display, freshEnv, settleMs),
  },
];
