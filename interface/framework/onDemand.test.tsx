// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { onDemand } from './onDemand';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
});

async function show(element: React.ReactNode) {
  host = document.createElement('div');
  root = createRoot(host);
  await act(async () => root!.render(element));
}

const Greeting = ({ who }: { who: string }) => <p>hello {who}</p>;

describe('onDemand', () => {
  it('shows nothing until the code is there, then the view with its props; loads once for every showing', async () => {
    let release!: (c: typeof Greeting) => void;
    const load = vi.fn(() => new Promise<typeof Greeting>((done) => (release = done)));
    const View = onDemand(load, 'Greeting');
    await show(<View who="Ruth" />);
    expect(host.innerHTML).toBe('');
    await act(async () => release(Greeting));
    expect(host.innerHTML).toBe('<p>hello Ruth</p>');
    act(() => root!.unmount());
    await show(<View who="Boaz" />);
    expect(host.innerHTML).toBe('<p>hello Boaz</p>');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('reports a failed load and tries again at the next showing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = vi.fn().mockRejectedValueOnce(new Error('chunk missing')).mockResolvedValue(Greeting);
    const View = onDemand(load, 'Greeting');
    await show(<View who="Naomi" />);
    expect(host.innerHTML).toBe('');
    expect(error).toHaveBeenCalledWith('Failed to load Greeting.', expect.any(Error));
    act(() => root!.unmount());
    await show(<View who="Naomi" />);
    expect(host.innerHTML).toBe('<p>hello Naomi</p>');
    error.mockRestore();
  });
});

describe('an optional service whose code loads later', () => {
  it('is the stand-in until the code is there, then the service, without anything else changing', async () => {
    const { Container } = await import('./container');
    const { ApplicationContext } = await import('./react');
    const { useOptional } = await import('../shell/views/services');
    const container = new Container();
    let arrive: () => void = () => {};
    container.later(['follow'], () => new Promise<void>((resolve) => (arrive = () => (container.instance('follow', { name: 'real' }), resolve()))));
    const Shows = () => <p>{useOptional('follow', { name: 'stand-in' }).name}</p>;
    await show(
      <ApplicationContext.Provider value={container}>
        <Shows />
      </ApplicationContext.Provider>,
    );
    expect(host.textContent).toBe('stand-in');
    const { markStarted, resetStart } = await import('./later');
    await act(async () => {
      markStarted();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(host.textContent).toBe('stand-in');
    await act(async () => arrive());
    expect(host.textContent).toBe('real');
    resetStart();
  });
});
