// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Container } from '../framework/container';
import type { EventHandler, HostEvent } from '../framework/bridge';
import { isRemoteCallable, RemoteCall, RemoteCallHandler, REMOTE_CALLABLE } from './remote';

/** A host with one window: records commands and delivers events that the test sends. */
function fakeHost(label = 'main') {
  const commands: [string, unknown][] = [];
  const handlers = new Map<string, EventHandler[]>();
  (window as { __SWK_HOST__?: unknown }).__SWK_HOST__ = {
    label,
    os: { name: 'linux', version: '6', arch: 'x86_64', family: 'unix' },
    invoke: async (command: string, args: unknown) => void commands.push([command, args]),
    listen: async (event: string, handler: EventHandler) => {
      handlers.set(event, [...(handlers.get(event) ?? []), handler]);
      return () => handlers.set(event, (handlers.get(event) ?? []).filter((each) => each !== handler));
    },
  };
  const deliver = (event: HostEvent) => (handlers.get(event.event) ?? []).forEach((handler) => handler(event));
  return { commands, deliver };
}

afterEach(() => {
  delete (window as { __SWK_HOST__?: unknown }).__SWK_HOST__;
});

function windowWithServices() {
  const container = new Container();
  const toasts: unknown[][] = [];
  const toastService = { success: (...args: unknown[]) => void toasts.push(['success', ...args]), secret: () => toasts.push(['secret']) };
  container.instance('app', container);
  container.instance('toast', toastService);
  container.instance('audio', {
    seek: () => Promise.reject(new Error('no audio here')),
    play: 'not a function',
  });
  const failures: string[] = [];
  const handler = new RemoteCallHandler(container, (error) => failures.push((error as Error).message));
  return { container, handler, toasts, failures };
}

describe('sending a remote call', () => {
  it('emits "tray:invoke" to one window, "main" by default', async () => {
    const host = fakeHost('bible-abc');
    await new RemoteCall('window', 'toast', ['error', 'Failed', null]).emit();
    await new RemoteCall('audio', 'seek', [12]).emit('library');
    expect(host.commands).toEqual([
      ['plugin:event|emit_to', { target: 'main', event: 'tray:invoke', payload: { target: 'window', method: 'toast', args: ['error', 'Failed', null] } }],
      ['plugin:event|emit_to', { target: 'library', event: 'tray:invoke', payload: { target: 'audio', method: 'seek', args: [12] } }],
    ]);
  });
});

describe('receiving remote calls', () => {
  it('runs allowed calls that another window sent through the host, spreading the arguments', async () => {
    const host = fakeHost();
    const { handler, toasts } = windowWithServices();
    await RemoteCall.listen(handler);
    host.deliver({ event: 'tray:invoke', payload: { target: 'toast', method: 'success', args: ['Saved', { duration: 1 }] }, source: 'bible-abc' });
    expect(toasts).toEqual([['success', 'Saved', { duration: 1 }]]);
  });

  it.each([
    ['the host itself (no sender)', null, { target: 'toast', method: 'success', args: [] }],
    ['an empty sender', '', { target: 'toast', method: 'success', args: [] }],
    ['a payload that is no object', 'main', 'toast.success'],
    ['a target that is no text', 'main', { target: ['toast'], method: 'success', args: [] }],
    ['arguments that are no list', 'main', { target: 'toast', method: 'success', args: 'Saved' }],
  ])('ignores a call from %s', async (_case, source, payload) => {
    const host = fakeHost();
    const { handler, toasts, failures } = windowWithServices();
    await RemoteCall.listen(handler);
    host.deliver({ event: 'tray:invoke', payload, source });
    expect(toasts).toEqual([]);
    expect(failures).toEqual([]);
  });

  it.each([
    ['a method off the list', 'toast', 'secret', 'not on the list'],
    ['a service off the list', 'app', 'make', 'not on the list'],
    ['a prototype member', 'toast', 'constructor', 'not on the list'],
    ['the prototype itself', 'toast', '__proto__', 'not on the list'],
    ['an inherited helper', 'toast', 'hasOwnProperty', 'not on the list'],
    ['a service on the list this window lacks', 'notes', 'claim', 'no such service'],
    ['a listed method the service lacks', 'toast', 'error', 'no such method'],
    ['a listed name that is no function', 'audio', 'play', 'no such method'],
  ])('refuses %s and keeps the failure in the receiver', (_case, target, method, reason) => {
    const { handler, toasts, failures } = windowWithServices();
    expect(() => handler.handle(new RemoteCall(target, method, []))).not.toThrow();
    expect(toasts).toEqual([]);
    expect(failures).toHaveLength(1);
    expect(failures[0]).toContain(reason);
  });

  it('catches a rejected promise of an allowed call in the receiver', async () => {
    const { handler, failures } = windowWithServices();
    handler.handle(new RemoteCall('audio', 'seek', [3]));
    await vi.waitFor(() => expect(failures).toEqual(['no audio here']));
  });

  it('allow-list lookups see only own entries of the list', () => {
    expect(isRemoteCallable('window', 'toast')).toBe(true);
    expect(isRemoteCallable('constructor', 'name')).toBe(false);
    expect(isRemoteCallable('toString', 'call')).toBe(false);
    expect(isRemoteCallable('window', 'includes')).toBe(false);
    expect(isRemoteCallable('window', 1)).toBe(false);
    for (const [service, methods] of Object.entries(REMOTE_CALLABLE)) {
      for (const method of methods) expect(Object.hasOwn(Object.prototype, method), `${service}.${method}`).toBe(false);
    }
  });
});
