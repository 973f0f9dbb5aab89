// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { toast, Toaster } from './toasts';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
window.matchMedia ??= ((query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
});

const until = async (check: () => boolean) => {
  for (let i = 0; i < 100 && !check(); i++) await act(() => new Promise((done) => setTimeout(done, 10)));
  return check();
};

describe('toasts', () => {
  it('raised before the toast library is there: ids at once, shown once it has loaded, a dismissal kept in order', async () => {
    const host = document.body.appendChild(document.createElement('div'));
    root = createRoot(host);
    act(() => root!.render(<Toaster />));
    expect(host.innerHTML).toBe('');

    const saved = toast.success('Saved');
    const loading = toast.loading('Updating Bibles…');
    const gone = toast.error('Never seen');
    toast.dismiss(gone as string);
    expect([saved, loading, gone].every((id) => typeof id === 'string' && id !== '')).toBe(true);
    expect(new Set([saved, loading, gone]).size).toBe(3);

    expect(await until(() => host.querySelector('[data-toast="success"]') !== null)).toBe(true);
    expect(host.textContent).toContain('Saved');
    expect(host.textContent).toContain('Updating Bibles…');
    toast.success('Updated', { id: loading });
    expect(await until(() => !host.textContent!.includes('Updating Bibles…'))).toBe(true);
    expect(host.textContent).toContain('Updated');
    expect(await until(() => !host.textContent!.includes('Never seen'))).toBe(true);
    host.remove();
  });
});
