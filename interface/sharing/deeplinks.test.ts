// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { Container } from '../framework/container';
import { Router } from '../shell/router';
import { DeeplinkServiceProvider, Deeplink, NativeDeeplinkSource, NEW_URL_EVENT, WebDeeplinkSource, type DeeplinkEnvironment } from './deeplinks';

function setup(label: string, { link = null as string[] | null, state = null as unknown, windowService = null as unknown } = {}) {
  const container = new Container();
  const router = new Router();
  const opened: string[] = [];
  router.pattern('book', /\w+/).pattern('chapter', /\d+/);
  router.route('bible', '/:book?/:chapter?', (b) => void opened.push(`bible ${b.book ?? ''} ${b.chapter ?? ''}`.trim()));
  router.fallback(() => void opened.push('fallback'));
  const stage = { popSheet: vi.fn() };
  container.instance('router', router).instance('stage', stage);
  if (windowService) container.instance('window', windowService);
  let handler: ((payload: unknown) => void) | null = null;
  const env: DeeplinkEnvironment = {
    label,
    nativeDesktop: true,
    ownAddress: () => '/john/3',
    historyState: () => state,
    listen: async (event, h) => {
      if (event === NEW_URL_EVENT) handler = h;
      return () => (handler = null);
    },
  };
  const provider = new DeeplinkServiceProvider(() => env);
  provider.register(container);
  container.instance(Deeplink, { get: async () => link });
  return { container, router, opened, stage, provider, send: (payload: unknown) => handler?.(payload) };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe('deep links', () => {
  it('the main window opens its start link; without one it shows the Bible screen and replays its history state', async () => {
    const withLink = setup('main', { link: ['scrollwick://genesis/2'] });
    await withLink.provider.start(withLink.container);
    expect(withLink.opened).toEqual(['bible genesis 2']);

    const reloaded = setup('main', { state: { name: 'bible', bindings: { book: 43, chapter: 3 } } });
    await reloaded.provider.start(reloaded.container);
    expect(reloaded.opened).toEqual(['fallback', 'bible 43 3']);
    expect(reloaded.stage.popSheet).toHaveBeenCalledOnce();
    expect(location.pathname).toBe('/43/3');
    reloaded.provider.destroy();
  });

  it('other windows open their own address; later links go to the working window', async () => {
    const other = setup('bible-k1');
    await other.provider.start(other.container);
    expect(other.opened).toEqual(['bible john 3']);

    const run = vi.fn();
    const main = setup('main', { windowService: { run } });
    await main.provider.start(main.container);
    await settle();
    main.send(['bible://acts/2', 'ignored']);
    main.send([]);
    await vi.waitFor(() => expect(run).toHaveBeenCalled());
    await settle();
    expect(run.mock.calls).toEqual([['router', 'match', 'bible://acts/2']]);

    // Without a window manager the main window carries the link out itself.
    const alone = setup('main');
    await alone.provider.start(alone.container);
    await settle();
    alone.send(['bible://acts/2']);
    await vi.waitFor(() => expect(alone.opened).toEqual(['fallback', 'bible acts 2']));
  });

  it('the sources answer a list of addresses or null', async () => {
    expect(await new NativeDeeplinkSource(async () => ['swk://john/3']).get()).toEqual(['swk://john/3']);
    expect(await new NativeDeeplinkSource(async () => null).get()).toBeNull();
    expect(await new NativeDeeplinkSource(() => Promise.reject('command not found')).get()).toBeNull();
    expect(await new WebDeeplinkSource(() => 'http://x/john/3').get()).toEqual(['http://x/john/3']);
  });
});
