// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Container } from './container';
import {
  NativePlatform,
  Platform,
  PlatformServiceProvider,
  WebPlatform,
  deviceType,
  isPhone,
  platformFromUserAgent,
  versionFromClientHints,
  versionFromUserAgent,
} from './platform';

const host = { label: 'main', os: { name: 'linux', version: '6.1.0', arch: 'x86_64', family: 'unix' }, invoke: vi.fn(), listen: vi.fn() };

afterEach(() => {
  delete window.__SWK_HOST__;
  vi.resetModules();
  vi.unstubAllGlobals();
});

describe('Platform detection', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'MacIntel', 'macos'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)', 'iPhone', 'ios'],
    ['Mozilla/5.0 (iPad; CPU OS 17_4)', 'iPad', 'ios'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Win32', 'windows'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 'Linux armv8l', 'android'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Linux x86_64', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'FreeBSD', 'FreeBSD'],
  ])('%s on %s is %s', (agent, reported, expected) => {
    expect(platformFromUserAgent(agent, reported)).toBe(expected);
  });

  it.each([
    ['Windows', '15.0.0', '11.0'],
    ['Windows', '13.0.0', '11.0'],
    ['Windows', '10.0.0', '10.0'],
    ['macOS', '14.4.1', '14.4.1'],
  ])('client hints %s %s give %s', (platform, version, expected) => {
    expect(versionFromClientHints(platform, version)).toBe(expected);
  });

  it.each([
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X)', '17.4.1'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', '10.0'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', '14'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'unknown'],
  ])('user agent %s shows version %s', (agent, expected) => {
    expect(versionFromUserAgent(agent)).toBe(expected);
  });

  it('is a desktop, not a phone, in a desktop browser', () => {
    expect(deviceType()).toBe('desktop');
    expect(isPhone).toBe(false);
  });
});

describe('Platform service', () => {
  it('makes a new object per resolution, native only while the host is present', async () => {
    const c = new Container();
    new PlatformServiceProvider().register(c);
    expect(c.make('platform')).toBeInstanceOf(WebPlatform);
    expect(c.make('platform')).not.toBe(c.make(Platform));
    window.__SWK_HOST__ = host;
    const native = c.make<NativePlatform>('platform');
    expect(native).toBeInstanceOf(NativePlatform);
    expect(await native.version()).toBe('3.8.2');
    expect(await native.systemVersion()).toBe('6.1.0');
    expect(native.isLocal()).toBe(false);
  });

  it('reads Windows 11 from client hints on the web', async () => {
    vi.stubGlobal('navigator', {
      userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)',
      userAgentData: { platform: 'Windows', getHighEntropyValues: async () => ({ platform: 'Windows', platformVersion: '15.0.0' }) },
    });
    expect(await new WebPlatform().systemVersion()).toBe('11.0');
    expect(await new WebPlatform().version()).toBe('3.8.2');
  });

  it('falls back to the user agent when client hints fail', async () => {
    vi.stubGlobal('navigator', {
      userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)',
      userAgentData: { getHighEntropyValues: async () => Promise.reject(new Error('denied')) },
    });
    expect(await new WebPlatform().systemVersion()).toBe('10.0');
  });

  it('takes the flags from the host at load', async () => {
    window.__SWK_HOST__ = { ...host, os: { ...host.os, name: 'Windows' } };
    const loaded = await import('./platform');
    expect([loaded.currentPlatform, loaded.isWindows, loaded.isNativeDesktop, loaded.browserName()]).toEqual([
      'windows', true, true, undefined,
    ]);
  });

  it('asks the host for its locale, "en" when it has none', async () => {
    const invoke = vi.fn().mockResolvedValueOnce('de-DE').mockResolvedValueOnce(null).mockRejectedValueOnce('plugin:os|locale not allowed');
    window.__SWK_HOST__ = { ...host, invoke };
    const { systemLocale } = await import('./platform');
    expect(await systemLocale()).toBe('de-DE');
    expect(await systemLocale()).toBe('en');
    await expect(systemLocale()).rejects.toBe('plugin:os|locale not allowed');
    expect(invoke).toHaveBeenCalledWith('plugin:os|locale', {});
  });
});
