import {
  Component,
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ErrorInfo,
  type ReactNode,
} from 'react';
import { proxy } from 'valtio/vanilla';
import { useSnapshot } from 'valtio/react';
import { isObservable, type Container, type Identifier } from './container';
import type { Application } from './application';
import { TrestleError } from './errors';
import { MotionFeatures } from './motion';

/* eslint-disable @typescript-eslint/no-explicit-any */

export const ApplicationContext = createContext<Container | null>(null);

type ErrorFallback = ReactNode | ((error: unknown) => ReactNode);

interface ContainerErrorBoundaryProps {
  container: Container;
  errorFallback?: ErrorFallback;
  children?: ReactNode;
}

/** Catches rendering failures inside the running application and shows the error fallback. */
export class ContainerErrorBoundary extends Component<ContainerErrorBoundaryProps, { error: unknown; failed: boolean }> {
  override state = { error: null as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const { container } = this.props;
    if (!container.bound('events')) return;
    const events = container.make('events');
    const report = new TrestleError(error, 'view', info);
    if (typeof events?.report === 'function') events.report(report);
    else if (typeof events?.emit === 'function') events.emit('error', report);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { errorFallback } = this.props;
    if (typeof errorFallback === 'function') return errorFallback(this.state.error);
    return errorFallback ?? null;
  }
}

export function ApplicationScope(props: { container: Container; errorFallback?: ErrorFallback; children?: ReactNode }) {
  return (
    <ApplicationContext.Provider value={props.container}>
      <ContainerErrorBoundary container={props.container} errorFallback={props.errorFallback}>
        <MotionFeatures>{props.children}</MotionFeatures>
      </ContainerErrorBoundary>
    </ApplicationContext.Provider>
  );
}

interface ContextProviderProps {
  application?: Application;
  container?: Container;
  fallback?: ReactNode;
  errorFallback?: ErrorFallback;
  children?: ReactNode;
}

/**
 * Runs the application once the first render is committed (or uses the given container) and
 * provides its container to the tree below. Removing it from the tree stops the application.
 */
export function ContextProvider({ application, container, fallback = null, errorFallback, children }: ContextProviderProps) {
  if (!application && !container) throw new Error('ContextProvider requires either `application` or `container`.');
  const [running, setRunning] = useState<Container | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);

  // A layout effect: the providers boot, and the window's first screen renders, before the empty
  // first frame is painted rather than after it; a new window's first chapter is asked for sooner.
  useLayoutEffect(() => {
    if (container || !application) return;
    let stop: (() => void) | undefined;
    try {
      const result = application.run();
      stop = result.stop;
      setRunning(result.container);
    } catch (error) {
      // Thrown again while rendering, so that the page's outer boundary shows it.
      setFailure({ error });
    }
    return () => {
      stop?.();
      setRunning(null);
    };
  }, [application, container]);

  if (failure) throw failure.error;
  const active = container ?? running;
  if (!active) return <>{fallback}</>;
  return (
    <ApplicationScope container={active} errorFallback={errorFallback}>
      {children}
    </ApplicationScope>
  );
}

function useContainer(): Container {
  const container = useContext(ApplicationContext);
  if (!container) throw new Error('You must use `useService` inside the Application Context.');
  return container;
}

/** Never changes; stands in for services that are not observable, so hooks run in a fixed order. */
const INERT = proxy({});

/**
 * A view of an observable service: reads during render come from one snapshot and subscribe the
 * component to exactly what it read; after render (handlers, effects) reads and calls go to the
 * live service.
 */
function useWatched<T>(service: T, watch: boolean): T {
  const observable = watch && isObservable(service);
  const snapshot = useSnapshot((observable ? service : INERT) as object);
  const rendering = useRef(true);
  rendering.current = true;
  // React may run the body and then keep the previous output (a state set to the value it had), and
  // then no effect runs: the flag must not outlive the task that rendered, or handlers would write
  // into the frozen snapshot.
  queueMicrotask(() => {
    rendering.current = false;
  });
  useLayoutEffect(() => {
    rendering.current = false;
  });
  return useMemo(() => {
    if (!observable) return service;
    const live = service as object;
    return new Proxy(live, {
      get(_target, key) {
        if (rendering.current) return Reflect.get(snapshot, key);
        const value = Reflect.get(live, key, live);
        return typeof value === 'function' ? value.bind(live) : value;
      },
      has(_target, key) {
        return Reflect.has(rendering.current ? snapshot : live, key);
      },
    }) as T;
  }, [service, snapshot, observable]);
}

/** The service for an identifier; services tagged "reactive" come as their watched view. */
export function useService<T = any>(id: Identifier<T>): T {
  const container = useContainer();
  const service = useMemo(() => container.make(id), [container, id]);
  return useWatched(service, container.tagged(id).includes('reactive'));
}

/** Watches an observable service: the component re-renders when a value it read changes. */
export function useReactiveService<T = any>(id: Identifier<T>): T {
  const container = useContainer();
  const service = useMemo(() => container.make(id), [container, id]);
  return useWatched(service, true);
}
