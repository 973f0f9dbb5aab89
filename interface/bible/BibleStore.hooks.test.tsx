// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it, vi } from 'vitest';
import { BibleStore } from './BibleStore';
import { MemoryStorage } from './test-fakes';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = '';
});

it('re-renders a view when the model it selected is replaced, and only then', async () => {
  const store = new BibleStore({
    storage: new MemoryStorage(),
    windowLabel: 'main',
    models: { send: () => new Promise<never>(() => {}) },
  });
  await store.load();
  const renders = vi.fn();

  function Location() {
    const primary = store.usePrimary();
    const secondary = store.useSecondary();
    renders();
    return <span>{`${primary?.book()}:${primary?.chapter()} ${secondary?.state.language ?? '-'}`}</span>;
  }

  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<Location />));
  expect(host.textContent).toBe('1:1 -');

  await act(async () => store.primary()!.book(43));
  expect(host.textContent).toBe('43:1 -');
  await act(async () => store.changeSecondary('spa'));
  expect(host.textContent).toBe('43:1 spa');

  const count = renders.mock.calls.length;
  await act(async () => store.sync(true));
  expect(renders).toHaveBeenCalledTimes(count);
  await act(async () => root.unmount());
});
