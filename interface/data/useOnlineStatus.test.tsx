// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it, vi } from 'vitest';
import type { ConnectivityDeps } from './connectivity';
import { useOnlineStatus } from './useOnlineStatus';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = '';
});

it('renders the flag and the probe, re-rendering on window events', async () => {
  let flag = true;
  const httpFetch = vi.fn(async () => ({ status: 200, statusText: '', headers: {}, body: '{"ip":"203.0.113.9"}' }));
  const deps: ConnectivityDeps = { host: { httpFetch }, isWeb: false, probeUrl: 'https://ip.example.test/?format=json', onlineFlag: () => flag };

  function Status() {
    const { ipAddress, online } = useOnlineStatus(deps);
    return <span>{`${online ? 'online' : 'offline'} ${ipAddress ?? '-'}`}</span>;
  }

  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<Status />));
  expect(host.textContent).toBe('online 203.0.113.9');

  flag = false;
  await act(async () => window.dispatchEvent(new Event('offline')));
  expect(host.textContent).toBe('offline 203.0.113.9');

  flag = true;
  await act(async () => window.dispatchEvent(new Event('online')));
  expect(host.textContent).toBe('online 203.0.113.9');
  expect(httpFetch).toHaveBeenCalledTimes(1);

  await act(async () => root.unmount());
});
