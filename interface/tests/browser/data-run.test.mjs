/*
 * `make run`'s script with a stand-in for the host: the stand-in service comes up on loopback, the
 * interface is built as a local build pointed at it, the host runs with the script's arguments,
 * and the stand-in is gone once the host has exited or the run was interrupted.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');

// Finds the stand-in address compiled into the interface, asks the stand-in through it, reports,
// then exits with 7 or, with FAKE_WAIT, waits to be interrupted.
const FAKE_HOST = `#!/usr/bin/env node
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
const out = process.env.SWK_INTERFACE_OUT;
const code = readdirSync(out + '/assets').filter((f) => f.endsWith('.js')).map((f) => readFileSync(out + '/assets/' + f, 'utf8')).join('\\n');
const addresses = [...new Set(code.match(/http:\\/\\/127\\.0\\.0\\.1:\\d+/g))].filter((a) => !a.endsWith(':8787'));
const ip = await (await fetch(addresses[0] + '/ip?format=json')).json();
const books = await fetch(addresses[0] + '/bible');
writeFileSync(process.env.FAKE_REPORT, JSON.stringify({ addresses, ip, books: books.status, args: process.argv.slice(2), pid: process.pid }));
if (process.env.FAKE_WAIT) setInterval(() => {}, 1000);
else process.exit(7);
`;

let dir;
before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'swk-run-'));
  await writeFile(join(dir, 'host.mjs'), FAKE_HOST);
  await chmod(join(dir, 'host.mjs'), 0o755);
});
after(async () => {
  if (dir) await rm(dir, { recursive: true, force: true });
});

function runScript(args, env = {}) {
  const child = spawn('bash', [join(root, 'scripts/run.sh'), ...args], {
    cwd: root,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      BUILD_DIR: join(dir, 'no-build'),
      SWK_HOST_BIN: join(dir, 'host.mjs'),
      SWK_INTERFACE_OUT: join(dir, 'out'),
      FAKE_REPORT: join(dir, 'report.json'),
      ...env,
    },
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.resume();
  const done = new Promise((settle) => child.on('exit', (code, signal) => settle({ code, signal, stderr })));
  return { child, done, stderr: () => stderr };
}

async function reachable(url) {
  try {
    await fetch(`${url}/ip?format=json`, { signal: AbortSignal.timeout(2000) });
    return true;
  } catch {
    return false;
  }
}

describe('make run', () => {
  it('points a local build at the stand-in, runs the host and stops the stand-in when it exits', async () => {
    await rm(join(dir, 'report.json'), { force: true });
    const { done } = runScript(['--flag', 'two words']);
    const { code, stderr } = await done;
    assert.equal(code, 7, stderr);

    const url = /stand-in service at (http:\/\/127\.0\.0\.1:\d+)/.exec(stderr)?.[1];
    assert.ok(url, stderr);
    const report = JSON.parse(await readFile(join(dir, 'report.json'), 'utf8'));
    assert.deepEqual(report.addresses, [url]);
    assert.deepEqual(report.ip, { ip: '127.0.0.1' });
    assert.equal(report.books, 200);
    assert.deepEqual(report.args, ['--flag', 'two words']);
    assert.equal(await reachable(url), false);
  });

  it('stops the stand-in when the run is interrupted', async () => {
    await rm(join(dir, 'report.json'), { force: true });
    const run = runScript([], { FAKE_WAIT: '1' });
    let report;
    for (let i = 0; i < 200 && !report; i++) {
      await new Promise((settle) => setTimeout(settle, 100));
      report = await readFile(join(dir, 'report.json'), 'utf8').then(JSON.parse, () => undefined);
    }
    assert.ok(report, run.stderr());
    // Ctrl-C reaches the whole foreground group: the script and the host.
    process.kill(-run.child.pid, 'SIGINT');
    const { code } = await run.done;
    assert.equal(code, 130);
    assert.equal(await reachable(report.addresses[0]), false);
  });

  it('fails without starting the host when the stand-in cannot listen', async () => {
    const blocker = createServer();
    await new Promise((settle) => blocker.listen(0, '127.0.0.1', settle));
    try {
      await rm(join(dir, 'report.json'), { force: true });
      const { code, stderr } = await runScript([], { SWK_STANDIN_PORT: String(blocker.address().port) }).done;
      assert.equal(code, 1);
      assert.match(stderr, /the stand-in service did not start/);
      assert.equal(await readFile(join(dir, 'report.json')).then(() => true, () => false), false);
    } finally {
      blocker.close();
    }
  });
});
