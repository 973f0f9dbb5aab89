// The fake host answers only what the real host answers.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { checkAnswer, openWindow } from './harness.mjs';

test('a canned answer the real host could never give fails the test, naming the command', async () => {
  await assert.rejects(
    openWindow(null, { answers: { 'plugin:clipboard-manager|read_everything': { value: 'x' } } }),
    /plugin:clipboard-manager\|read_everything, which the host does not implement/,
  );
  const host = { implemented: new Set(['plugin:os|locale']), unsupported: new Set(['plugin:notification|get_pending']) };
  assert.doesNotThrow(() => checkAnswer('plugin:os|locale', { value: 'en-US' }, host));
  assert.doesNotThrow(() => checkAnswer('plugin:notification|get_pending', { error: 'not supported' }, host));
  assert.throws(() => checkAnswer('plugin:notification|get_pending', { value: [] }, host), /success for plugin:notification\|get_pending/);
});
