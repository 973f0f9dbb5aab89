/**
 * The tray's stage and router: whatever the popover asks to show beyond its own tabs runs in the
 * working window of the main interface, and the popover hides.
 */
import { ServiceProvider } from '../../framework/application';
import type { Container } from '../../framework/container';
import { RemoteCall } from '../../shell/remote';
import { HostWindow, hostBridge, type Bridge } from '../host';

export class TrayForwarding {
  constructor(readonly bridge: Bridge = hostBridge) {}

  forward(service: string, method: string, args: unknown[]): void {
    void (async () => {
      await this.bridge.emitTo('main', RemoteCall.channel, { target: 'window', method: 'run', args: [service, method, ...args] });
      await new HostWindow('tray', this.bridge).hide();
    })().catch((error) => console.error(error));
  }

  stage(): object {
    const stage: Record<string, unknown> = {
      register: () => stage,
      pushBase: () => stage,
      getCurrentScreen: () => null,
      getBase: () => null,
      getCurrentModal: () => null,
      popScreen: () => {},
      popSheet: () => {},
      popModal: () => {},
    };
    for (const method of ['pushScreen', 'pushSheet', 'pushModal']) stage[method] = (...args: unknown[]) => this.forward('stage', method, args);
    return stage;
  }

  router(): object {
    const router: Record<string, unknown> = {
      pattern: () => router,
      route: () => router,
      fallback: () => router,
      listen: () => () => {},
      push: (...args: unknown[]) => this.forward('router', 'push', args),
    };
    return router;
  }
}

export class TrayForwardingProvider extends ServiceProvider {
  constructor(readonly forwarding: TrayForwarding = new TrayForwarding()) {
    super();
  }

  override register(container: Container): void {
    container.instance('stage', this.forwarding.stage());
    container.instance('router', this.forwarding.router());
  }
}
