import type { Container } from '../framework/container';

/** The service bound under a name, or null when it is not bound or cannot be made. */
export function service<T>(container: Container, name: string): T | null {
  try {
    return container.bound(name) ? container.make<T>(name) : null;
  } catch {
    return null;
  }
}
