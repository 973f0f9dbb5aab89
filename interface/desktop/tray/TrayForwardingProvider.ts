/**
 * The tray's stage and router: whatever the popover asks to show beyond its own tabs runs in the
 * working window of the main interface, and the popover hides. Beside them, "working": the Bible
 * window whose layout the popover's preferences show and change.
 */
import { ServiceProvider } from '../../framework/application';
import type { Container } from '../../framework/container';
import { RemoteCall } from '../../shell/remote';
import type { ComponentRegistry } from '../../shell/stage';
import { HostWindow, hostBridge, type Bridge } from '../host';
import { WorkingWindow } from './WorkingWindow';

/**
 * The registry the forwarding stage answers with. What it forwards is shown by the working
 * window, which runs the whole interface and so has every stage key registered: a view asking
 * whether a key can be shown is told yes, and nothing is ever resolved in the tray itself.
 */
export const forwardedRegistry: Pick<ComponentRegistry, 'resolve'> & { components: Pick<Map<string, unknown>, 'has'> } = {
  components: { has: () => true },
  resolve(name: string): never {
    throw new Error(`Could not resolve component: ${name} (the tray shows it in the working window)`);
  },
};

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
      registry: forwardedRegistry,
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
    container.reactive(WorkingWindow, (c: Container) => new WorkingWindow(c, this.forwarding.bridge));
    container.alias('working', WorkingWindow);
    container.tag('working', 'reactive');
  }
}
