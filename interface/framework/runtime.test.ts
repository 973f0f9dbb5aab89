// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  delete window.__SWK_HOST__;
  vi.resetModules();
});

async function load(inHost: boolean) {
  vi.resetModules();
  if (inHost) {
    window.__SWK_HOST__ = {
      label: 'main',
      os: { name: 'linux', version: '6.1', arch: 'x86_64', family: 'unix' },
      invoke: async () => null,
      listen: async () => () => {},
    };
  }
  return import('./runtime');
}

describe('runtime mode switch', () => {
  it.each([
    [true, 'native'],
    [false, 'web'],
  ])('inside the host: %s', async (inHost, mode) => {
    const runtime = await load(inHost);
    expect(runtime.runtimeMode).toBe(mode);
    expect(runtime.run('in host', 'in browser')).toBe(inHost ? 'in host' : 'in browser');
    expect(runtime.run({ native: () => 1, web: () => 2 })).toBe(inHost ? 1 : 2);
    expect(runtime.run(() => 'native only')).toBe(inHost ? 'native only' : undefined);
    expect(runtime.runOnWeb(() => 'web')).toBe(inHost ? undefined : 'web');
    expect(runtime.runOnNative(() => 'native')).toBe(inHost ? 'native' : undefined);
  });

  it('refuses entries that name no mode', async () => {
    const runtime = await load(false);
    expect(() => runtime.run({ other: () => 1 })).toThrow('Invalid arguments passed to run: {}');
    expect(() => runtime.run()).toThrow('Invalid arguments passed to run: {}');
  });
});
