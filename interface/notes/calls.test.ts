import { describe, expect, it } from 'vitest';
import type { HostEvent } from '../framework/bridge';
import { answeredInvoke, answerNoteCalls, type CallBridge } from './calls';

/** Windows that share one event bus, each event carrying its sender's label. */
function bus() {
  const handlers: { label: string; event: string; handler: (event: HostEvent) => void }[] = [];
  const deliver = (from: string, to: string | null, event: string, payload: unknown) => {
    for (const entry of [...handlers]) {
      if (entry.event === event && (to === null || entry.label === to)) entry.handler({ event, payload: JSON.parse(JSON.stringify(payload)), source: from });
    }
  };
  const window = (label: string): CallBridge => ({
    emit: async (event, payload) => deliver(label, null, event, payload),
    emitTo: async (to, event, payload) => deliver(label, to, event, payload),
    listen: async (event, handler) => {
      const entry = { label, event, handler };
      handlers.push(entry);
      return () => void handlers.splice(handlers.indexOf(entry), 1);
    },
  });
  return { window, deliver, handlers };
}

describe('answered note calls', () => {
  const notes = {
    claim: async (id: string, label: string) => `${label}:${id}`,
    release: () => {
      throw new Error('no such hold');
    },
    deleteNote: () => 'never',
  };

  it('carries a call to main and its answer or failure back', async () => {
    const b = bus();
    await answerNoteCalls(notes, b.window('main'));
    let n = 0;
    const invoke = answeredInvoke(b.window('A'), () => `id-${++n}`);
    await expect(invoke('main', 'notes', 'claim', 'n1', 'A')).resolves.toBe('A:n1');
    await expect(invoke('main', 'notes', 'release', 'n1', 'A')).rejects.toThrow('no such hold');
    expect(b.handlers.filter((h) => h.event === 'window:result')).toHaveLength(0);
  });

  it('runs only the note methods other windows may call, and trusts only the called window', async () => {
    const b = bus();
    await answerNoteCalls(notes, b.window('main'));
    const invoke = answeredInvoke(b.window('A'), () => 'fixed');
    const refused = invoke('main', 'notes', 'deleteNote', 'n1');
    const forged = invoke('main', 'other', 'claim', 'n1', 'A');
    b.deliver('B', null, 'window:result', { id: 'fixed', value: 'forged' });
    const outcome = await Promise.race([refused.then(() => 'answered'), forged.then(() => 'answered'), new Promise((r) => setTimeout(() => r('no answer'), 20))]);
    expect(outcome).toBe('no answer');
  });
});
