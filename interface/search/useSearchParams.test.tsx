// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it, vi } from 'vitest';
import { SEARCH_PARAMS_EVENT, useSearchParams, type SearchParamsHook } from './useSearchParams';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = '';
  history.replaceState(null, '', '/');
});

it('shares the query between hooks: values as text, blanks removed, unchanged writes silent', async () => {
  history.replaceState({ kept: true }, '', '/43/4?referrer=%2F1%2F1#frag');
  const hooks: SearchParamsHook[] = [];
  function Reader({ index }: { index: number }) {
    hooks[index] = useSearchParams();
    return <span>{JSON.stringify(hooks[index].params)}</span>;
  }
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<><Reader index={0} /><Reader index={1} /></>));
  const fired = vi.fn();
  window.addEventListener(SEARCH_PARAMS_EVENT, fired);

  await act(async () => {
    hooks[0].setParam('max', 25);
    hooks[0].setParam('keywords', 'living water');
    hooks[0].setParam('referrer', '  ');
  });
  expect(location.pathname + location.search + location.hash).toBe('/43/4?max=25&keywords=living+water');
  expect(history.state).toEqual({ kept: true });
  expect(hooks[1].params).toEqual({ max: '25', keywords: 'living water' });
  const count = fired.mock.calls.length;

  await act(async () => hooks[1].setParam('max', '25'));
  expect(fired).toHaveBeenCalledTimes(count);

  await act(async () => hooks[1].clearParams());
  expect(location.search).toBe('');
  expect(hooks[0].params).toEqual({});
  window.removeEventListener(SEARCH_PARAMS_EVENT, fired);
  await act(async () => root.unmount());
});
