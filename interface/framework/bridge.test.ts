// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { emit, emitTo, invoke, isHost, label, listen, os } from './bridge';

afterEach(() => {
  delete window.__SWK_HOST__;
});

describe('bridge on the plain web', () => {
  it('has no host, is "main", and refuses commands with a text', async () => {
    expect([isHost(), label(), os()]).toEqual([false, 'main', null]);
    await expect(invoke('quit')).rejects.toBe('command quit not found');
  });

  it('delivers events inside the page only to this window', async () => {
    const handler = vi.fn();
    const unlisten = await listen('tray:tab', handler);
    await emit('tray:tab', 'audio');
    await emitTo('tray', 'tray:tab', 'ignored');
    await emitTo('main', 'tray:tab', 'preferences');
    unlisten();
    await emit('tray:tab', 'after');
    expect(handler.mock.calls.map(([event]) => event)).toEqual([
      { event: 'tray:tab', payload: 'audio', source: 'main' },
      { event: 'tray:tab', payload: 'preferences', source: 'main' },
    ]);
  });
});

describe('bridge inside the host', () => {
  it('sends commands and events through the injected object', async () => {
    const invokeHost = vi.fn(async () => 'answer');
    const listenHost = vi.fn(async () => () => {});
    window.__SWK_HOST__ = {
      label: 'bible-1',
      os: { name: 'linux', version: '6.1', arch: 'x86_64', family: 'unix' },
      invoke: invokeHost,
      listen: listenHost,
    };
    expect([isHost(), label(), os()?.name]).toEqual([true, 'bible-1', 'linux']);
    expect(await invoke('taskbar_is_light')).toBe('answer');
    await emit('window:ready', 'bible-1');
    await emitTo('main', 'window:focused', 'bible-1');
    const handler = () => {};
    await listen('tray:tab', handler);
    expect(invokeHost.mock.calls).toEqual([
      ['taskbar_is_light', {}],
      ['plugin:event|emit', { event: 'window:ready', payload: 'bible-1' }],
      ['plugin:event|emit_to', { target: 'main', event: 'window:focused', payload: 'bible-1' }],
    ]);
    expect(listenHost).toHaveBeenCalledWith('tray:tab', handler);
  });
});
