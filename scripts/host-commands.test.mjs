// Every command the interface calls is one the host answers.
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { interfaceCalls, missingCommands, readHostCommands } from './host-commands.mjs';

test('the host answers every command the interface calls', () => {
  const implemented = readHostCommands();
  const calls = interfaceCalls();
  // The reader finds the calls it is meant to find.
  for (const known of ['plugin:clipboard-manager|write_text', 'process_offline_bible'])
    assert.ok(calls.has(known), `${known} not found in the interface's source`);
  assert.deepEqual(missingCommands(implemented, calls), []);
});

test('a call the host does not answer is named with where it is made', async () => {
  const folder = await mkdtemp(join(tmpdir(), 'swk-calls-'));
  try {
    await mkdir(join(folder, 'feature'));
    await writeFile(
      join(folder, 'feature', 'share.ts'),
      [
        "await invoke('plugin:clipboard-manager|write_text', { text });",
        "await invoke<string>('plugin:sharesheet|share_text', { text, title });",
        "await call('process_offline_bible', { path, language });",
        "await this.windows.invoke('main', 'notes', 'claim', id);",
        "await call('open_everything');",
        "await invoke('plugin:notification|create_channel', { id });",
      ].join('\n'),
    );
    // Tests may name anything: they are not the interface.
    await writeFile(join(folder, 'feature', 'share.test.ts'), "invoke('plugin:nothing|here');");
    const host = {
      implemented: new Set(['plugin:clipboard-manager|write_text', 'process_offline_bible']),
      unsupported: new Set(['plugin:notification|create_channel']),
    };
    assert.deepEqual(missingCommands(host, interfaceCalls(folder)), [
      'open_everything (called in feature/share.ts)',
      'plugin:sharesheet|share_text (called in feature/share.ts)',
    ]);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});
