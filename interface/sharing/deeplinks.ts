/**
 * Deep links: the address a window starts on, browser back and forward, and links that reach the
 * running program later. The source of the first address differs inside the host (the link the
 * program was started with) and on the web (the page's own address).
 */
import { ServiceProvider } from '../framework/application';
import { token, type Container } from '../framework/container';
import { invoke, isHost, label as hostLabel, listen, type Unlisten } from '../framework/bridge';
import type { Bindings, Router, RouterState } from '../shell/router';
import type { Stage } from '../shell/stage';
import { kindOf } from '../windows/AppWindow';
import { isNativeDesktop } from '../framework/platform';

export const Deeplink = token('Deeplink');

export const NEW_URL_EVENT = 'deep-link://new-url';

export interface DeeplinkSource {
  /** The addresses the window should open, or null when there are none. */
  get(): Promise<string[] | null>;
}

function addressList(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const list = value.filter((entry): entry is string => typeof entry === 'string' && entry !== '');
  return list.length > 0 ? list : null;
}

/** Inside the host: the link the program was started with (a later start's replaces it). */
export class NativeDeeplinkSource implements DeeplinkSource {
  constructor(readonly call: (command: string) => Promise<unknown> = (command) => invoke(command)) {}

  async get(): Promise<string[] | null> {
    try {
      return addressList(await this.call('plugin:deep-link|get_current'));
    } catch {
      // A host without the deep-link plugin starts like a program without a link.
      return null;
    }
  }
}

/** On the web: the page's own address. */
export class WebDeeplinkSource implements DeeplinkSource {
  constructor(readonly address: () => string = () => (typeof location === 'undefined' ? '' : location.href)) {}

  async get(): Promise<string[] | null> {
    const address = this.address();
    return address ? [address] : null;
  }
}

function isRouterState(value: unknown): value is RouterState {
  return !!value && typeof value === 'object' && typeof (value as RouterState).name === 'string';
}

/**
 * Replays a history entry: the sheet closes, the address becomes the state's route and the route
 * runs. A state without a route name (one the router did not write) is ignored; a name that is
 * not registered fails loudly.
 */
export function replayState(state: unknown, router: Router, stage: Pick<Stage, 'popSheet'>): boolean {
  if (!isRouterState(state)) return false;
  const route = router.resolve(state.name);
  const bindings: Bindings = state.bindings && typeof state.bindings === 'object' ? state.bindings : {};
  stage.popSheet();
  router.replace(state.name, bindings);
  router.dispatch(route.action, bindings);
  return true;
}

export interface DeeplinkEnvironment {
  label: string;
  nativeDesktop: boolean;
  /** The page's path and query. */
  ownAddress(): string;
  historyState(): unknown;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

const pageEnvironment = (): DeeplinkEnvironment => ({
  label: hostLabel(),
  nativeDesktop: isNativeDesktop,
  ownAddress: () => (typeof location === 'undefined' ? '' : location.pathname + location.search),
  historyState: () => (typeof history === 'undefined' ? null : history.state),
  listen: (event, handler) => listen(event, (message) => handler(message.payload)),
});

/** Gives each window its first address, replays history and hands later links on. */
export class DeeplinkServiceProvider extends ServiceProvider {
  unlisten: Unlisten | null = null;
  unlistenNotifications: Unlisten | null = null;
  stopped = false;

  constructor(readonly environment: () => DeeplinkEnvironment = pageEnvironment) {
    super();
  }

  override register(container: Container): void {
    container.singleton(Deeplink, () => (isHost() ? new NativeDeeplinkSource() : new WebDeeplinkSource()));
    container.alias('deeplink', Deeplink);
  }

  override boot(container: Container): void {
    if (!container.bound('router') || !container.bound('stage')) return;
    this.start(container).catch((error) => console.error('Failed to open the first address.', error));
  }

  /** The route of received share links. */
  routes(container: Container): void {
    container
      .make<Router>('router')
      .pattern('hash', /\w{16}/)
      .pattern('idx', /[0-9]+/)
      .route('link', '/link/:hash/:idx?', (bindings) => {
        if (!container.bound('share')) return;
        const idx = typeof bindings.idx === 'string' || typeof bindings.idx === 'number' ? bindings.idx : 0;
        void import('./open')
          .then(({ openLink }) => openLink(container, String(bindings.hash), idx))
          .catch((error: unknown) => console.error('Failed to resolve shared link.', error));
      });
  }

  async start(container: Container): Promise<void> {
    const env = this.environment();
    const stage = container.make<Stage>('stage');
    this.routes(container);
    if (kindOf(env.label) === 'panel') {
      // Only a panel window opens a sheet from its address: the rest never load that code.
      const { Sheets } = await import('../shell/sheets');
      const stop = await Sheets.boot(stage);
      if (stop) this.addStop(stop);
      return;
    }
    const router = container.make<Router>('router');
    let address = '';
    if (env.label === 'main') {
      address = (await container.make<DeeplinkSource>(Deeplink).get())?.[0] ?? '';
    } else {
      // The routes come from providers that boot after this one: match once they all have.
      await Promise.resolve();
      address = env.ownAddress();
    }
    if (this.stopped) return;
    this.addStop(
      router.listen(address, (event) => {
        try {
          replayState(event.state, router, stage);
        } catch (error) {
          console.error('Failed to go back.', error);
        }
      }),
    );
    if (address === '') replayState(env.historyState(), router, stage);
    if (env.label === 'main' && env.nativeDesktop) this.listenForOpenedLinks(container, env);
  }

  /** Later links of a running program are carried out in the working window. */
  listenForOpenedLinks(container: Container, env: DeeplinkEnvironment = this.environment()): void {
    // The listener is in place from the start; what a link does loads with the first one.
    void env
      .listen(NEW_URL_EVENT, (payload) => {
        void import('./opened')
          .then(({ openLater }) => openLater(container, addressList(payload)?.[0]))
          .catch((error: unknown) => console.error('Failed to open the link.', error));
      })
      .then(
        (stop) => this.addStop(stop),
        (error) => console.error('Failed to listen for opened links.', error),
      );
  }

  private addStop(stop: Unlisten): void {
    if (this.stopped) {
      stop();
      return;
    }
    const previous = this.unlisten;
    this.unlisten = () => {
      previous?.();
      stop();
    };
  }

  override destroy(): void {
    this.stopped = true;
    this.unlisten?.();
    this.unlisten = null;
    this.unlistenNotifications?.();
    this.unlistenNotifications = null;
  }
}
