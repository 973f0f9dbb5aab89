// Links that reach the running program: carried out in the working window.
import type { Container } from '../framework/container';
import type { Router } from '../shell/router';

/**
 * Where a later deep link is carried out. The window manager decides the working window once it
 * exists; until then the main window carries it out itself.
 */
export interface WorkingWindow {
  run(service: string, method: string, ...args: unknown[]): unknown;
}

/** Runs the call in this window. */
export function localWorkingWindow(container: Container): WorkingWindow {
  return {
    run(service, method, ...args) {
      const target = container.make(service) as Record<string, unknown>;
      const fn = target?.[method];
      if (typeof fn !== 'function') throw new Error(`${service} has no method ${method}.`);
      return (fn as (...a: unknown[]) => unknown).apply(target, args);
    },
  };
}

function workingWindow(container: Container): WorkingWindow {
  if (container.bound('window')) {
    const manager = container.make('window') as Partial<WorkingWindow> | null;
    if (manager && typeof manager.run === 'function') return manager as WorkingWindow;
  }
  return localWorkingWindow(container);
}

/** Opens a later link's address where the window manager says, ignoring one that opens nothing. */
export function openLater(container: Container, address: string | undefined): void {
  if (!address) return;
  if (container.make<Router>('router').find(address) === null) {
    console.warn(`Ignored a link that opens nothing: ${address}`);
    return;
  }
  try {
    void Promise.resolve(workingWindow(container).run('router', 'match', address)).catch((error) => console.error('Failed to open the link.', error));
  } catch (error) {
    console.error('Failed to open the link.', error);
  }
}
