import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectivityCheck, OnlineStatusMachine, type ConnectivityDeps } from './connectivity';
import type { HostHttpResponse } from './host';

const PROBE = 'https://ip.example.test/?format=json';

function answer(body: string, status = 200): HostHttpResponse {
  return { status, statusText: '', headers: {}, body };
}

function deps(reply: () => Promise<HostHttpResponse>, flag = true, isWeb = false) {
  const httpFetch = vi.fn(reply);
  const d: ConnectivityDeps & { online: boolean } = {
    host: { httpFetch },
    isWeb,
    probeUrl: PROBE,
    online: flag,
    onlineFlag: () => d.online,
  };
  return { d, httpFetch };
}

const after = (ms: number, value: HostHttpResponse) =>
  new Promise<HostHttpResponse>((resolve) => setTimeout(() => resolve(value), ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('ConnectivityCheck', () => {
  it('on the web answers yes and sends nothing', async () => {
    const { d, httpFetch } = deps(async () => answer('{}'), false, true);
    const check = new ConnectivityCheck(d);
    expect(await check.online()).toBe(true);
    expect(httpFetch).not.toHaveBeenCalled();
    expect(check.getIpAddress()).toBeNull();
  });

  it('sends one GET of the probe address through the host', async () => {
    const { d, httpFetch } = deps(async () => answer('{"ip":"203.0.113.9"}'));
    const check = new ConnectivityCheck(d);
    expect(await check.online()).toBe(true);
    expect(httpFetch).toHaveBeenCalledWith({ method: 'GET', url: PROBE });
    expect(check.getIpAddress()).toBe('203.0.113.9');
  });

  it.each([
    ['an address within the limit', () => after(1_400, answer('{"ip":"203.0.113.9"}')), true, true, '203.0.113.9'],
    ['a 500 whose body holds an address', async () => answer('{"ip":"198.51.100.1"}', 500), false, true, '198.51.100.1'],
    ['an empty address', async () => answer('{"ip":""}'), false, true, ''],
    ['no address field', async () => answer('{}'), false, true, null],
    ['a late answer, flag online', () => after(1_600, answer('{"ip":"203.0.113.9"}')), true, true, null],
    ['a late answer, flag offline', () => after(1_600, answer('{"ip":"203.0.113.9"}')), false, false, null],
    ['a body that is not JSON', async () => answer('<html>'), false, false, null],
    ['a JSON null', async () => answer('null'), false, false, null],
    ['a refusal of the host', async () => Promise.reject('plugin:http|fetch not allowed'), false, false, null],
  ])('%s', async (_, reply, flag, expected, ip) => {
    const { d } = deps(reply as () => Promise<HostHttpResponse>, flag);
    const check = new ConnectivityCheck(d);
    check.ipAddress = 'stale';
    const result = check.online();
    await vi.advanceTimersByTimeAsync(1_500);
    expect(await result).toBe(expected);
    expect(check.getIpAddress()).toBe(ip);
    // Whatever arrives later changes nothing.
    await vi.advanceTimersByTimeAsync(1_000);
    expect(check.getIpAddress()).toBe(ip);
  });

  it('gives up at exactly 1,500 ms', async () => {
    const { d } = deps(() => new Promise(() => {}), false);
    let settled: boolean | undefined;
    void new ConnectivityCheck(d).online().then((v) => (settled = v));
    await vi.advanceTimersByTimeAsync(1_499);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(false);
  });
});

describe('online status of a view', () => {
  function windowEvents() {
    const target = new EventTarget();
    return {
      target: target as unknown as Window,
      fire: (name: 'online' | 'offline') => target.dispatchEvent(new Event(name)),
    };
  }

  it.each([
    ['a probe with an address', async () => answer('{"ip":"203.0.113.9"}'), { ipAddress: '203.0.113.9', online: true }],
    ['an empty address', async () => answer('{"ip":""}'), { ipAddress: '', online: false }],
    ['a failed probe', async () => Promise.reject('refused'), { ipAddress: null, online: false }],
  ])('%s', async (_, reply, expected) => {
    const { d } = deps(reply);
    const machine = new OnlineStatusMachine(d);
    const listener = vi.fn();
    machine.subscribe(listener);
    machine.mount(windowEvents().target);
    expect(machine.getSnapshot().online).toBe(true); // follows the flag while the probe runs
    await vi.runAllTimersAsync();
    expect(machine.getSnapshot()).toEqual(expected);
  });

  it('after a failed probe later events leave it offline; after a success they follow the flag', async () => {
    const failed = deps(async () => Promise.reject('refused'));
    const a = new OnlineStatusMachine(failed.d);
    const wa = windowEvents();
    a.mount(wa.target);
    await vi.runAllTimersAsync();
    failed.d.online = false;
    wa.fire('offline');
    failed.d.online = true;
    wa.fire('online');
    expect(a.getSnapshot().online).toBe(false);

    const good = deps(async () => answer('{"ip":"203.0.113.9"}'));
    const b = new OnlineStatusMachine(good.d);
    const wb = windowEvents();
    const listener = vi.fn();
    b.subscribe(listener);
    const unmount = b.mount(wb.target);
    await vi.runAllTimersAsync();
    good.d.online = false;
    wb.fire('offline');
    expect(b.getSnapshot().online).toBe(false);
    good.d.online = true;
    wb.fire('online');
    expect(b.getSnapshot().online).toBe(true);
    expect(listener).toHaveBeenCalled();

    unmount();
    listener.mockClear();
    good.d.online = false;
    wb.fire('offline');
    expect(listener).not.toHaveBeenCalled();
  });

  it('probes once per mounting and never on the web', async () => {
    const native = deps(async () => answer('{"ip":"x"}'));
    const machine = new OnlineStatusMachine(native.d);
    machine.mount(null)();
    machine.mount(null);
    expect(native.httpFetch).toHaveBeenCalledTimes(1);

    const web = deps(async () => answer('{}'), false, true);
    const onWeb = new OnlineStatusMachine(web.d);
    onWeb.mount(null);
    await vi.runAllTimersAsync();
    expect(web.httpFetch).not.toHaveBeenCalled();
    expect(onWeb.getSnapshot()).toEqual({ ipAddress: null, online: false });
  });
});
