// Animated elements without the animation engine on the start path. `m.div` and friends take
// motion's props. The engine loads a moment after the window's first screen (or at the first
// change that needs it); an element mounted before it renders still, at its `animate` values, and
// animates later changes of them once the engine is there. Elements mounted after it are
// motion's own. (Motion's own provider of lazy features cannot stay on the start path: it keeps
// the engine's core with it.)
import type { AnimatePresence as MotionPresence, m as motionElements } from 'motion/react';
import { createElement, useEffect, useRef, useState, useSyncExternalStore, type ComponentProps, type CSSProperties, type ReactNode, type Ref } from 'react';
import { loadOnce } from './onDemand';

type Engine = typeof import('./motion-engine');

/** How long after the first screen the engine loads when nothing asked for it sooner. */
export const MOTION_DELAY_MS = 1000;

let engine: Engine | null = null;
const listeners = new Set<() => void>();

export const loadMotion: () => Promise<Engine> = loadOnce(() =>
  import('./motion-engine').then((loaded) => {
    engine = loaded;
    for (const listener of listeners) listener();
    return loaded;
  }),
);

/** Loads the animation engine once the first screen is up. */
export function MotionFeatures({ children }: { children?: ReactNode }) {
  useEffect(() => {
    const timer = setTimeout(() => loadMotion().catch((error) => console.error('Failed to load the animation engine.', error)), MOTION_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return children;
}

/** A view that animates from its first frame: loads with the engine. */
export function withMotion<T>(load: () => Promise<T>): () => Promise<T> {
  return () => Promise.all([load(), loadMotion()]).then(([loaded]) => loaded);
}

// ---- elements mounted before the engine ----

type Target = Record<string, string | number>;
type StillProps = Record<string, unknown> & { ref?: Ref<Element>; style?: CSSProperties };

const MOTION_PROPS = ['initial', 'animate', 'exit', 'transition', 'layout', 'layoutId', 'variants', 'custom', 'inherit', 'onAnimationStart', 'onAnimationComplete', 'whileHover', 'whileTap', 'whileFocus', 'whileInView', 'whileDrag'];
const TRANSFORMS: [string, (value: string | number) => string, number][] = [
  ['x', (v) => `translateX(${typeof v === 'number' ? `${v}px` : v})`, 0],
  ['y', (v) => `translateY(${typeof v === 'number' ? `${v}px` : v})`, 0],
  ['scale', (v) => `scale(${v})`, 1],
  ['scaleY', (v) => `scaleY(${v})`, 1],
  ['rotate', (v) => `rotate(${typeof v === 'number' ? `${v}deg` : v})`, 0],
];
const PIXELS = new Set(['width', 'height', 'top', 'left', 'right', 'bottom']);

/** The inline style motion gives an element resting at `target`. */
export function restingStyle(target: Target | null): CSSProperties {
  if (!target) return {};
  const style: Record<string, string | number> = {};
  for (const [key, value] of Object.entries(target)) {
    if (key !== 'transition' && !TRANSFORMS.some(([name]) => name === key)) style[key] = typeof value === 'number' && PIXELS.has(key) ? `${value}px` : value;
  }
  // In motion's order, leaving out values at rest.
  const present = TRANSFORMS.filter(([name]) => name in target);
  if (present.length > 0) {
    const moved = present.filter(([name, , rest]) => target[name] !== rest && target[name] !== `${rest}`).map(([name, render]) => render(target[name]));
    style.transform = moved.length > 0 ? moved.join(' ') : 'none';
  }
  return style as CSSProperties;
}

function setRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === 'function') ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

function Still({ tag, props }: { tag: string; props: StillProps }) {
  const { ref, style, animate, transition, onAnimationComplete } = props;
  const element = useRef<Element | null>(null);
  const target = animate !== null && typeof animate === 'object' ? (animate as Target) : null;
  const [resting] = useState(() => restingStyle(target));
  const key = JSON.stringify(target);
  const shown = useRef(key);
  const latest = useRef({ target, transition, onAnimationComplete });
  latest.current = { target, transition, onAnimationComplete };
  const running = useRef<{ stop(): void } | null>(null);
  useEffect(() => {
    if (shown.current === key) return;
    shown.current = key;
    loadMotion().then(
      ({ animate: run }) => {
        const node = element.current;
        const now = latest.current;
        if (!node || shown.current !== key || !now.target) return;
        const controls = run(node, now.target as never, now.transition as never);
        running.current = controls;
        controls.then(() => (now.onAnimationComplete as ((target: Target) => void) | undefined)?.(now.target!));
      },
      (error) => console.error('Failed to load the animation engine.', error),
    );
  }, [key]);
  useEffect(() => () => running.current?.stop(), []);
  const rest: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(props)) if (!MOTION_PROPS.includes(name) && name !== 'ref') rest[name] = value;
  rest.style = { ...style, ...resting };
  rest.ref = (node: Element | null) => {
    element.current = node;
    setRef(ref, node);
  };
  return createElement(tag, rest);
}

const elements = new Map<string, unknown>();

function element(tag: string) {
  function Late(props: StillProps) {
    const [Real] = useState(() => (engine ? engine.element(tag) : null));
    return Real ? <Real {...props} /> : <Still tag={tag} props={props} />;
  }
  Late.displayName = `m.${tag}`;
  return Late;
}

/** Motion's `m` elements, for views on the start path. */
export const m = new Proxy({} as typeof motionElements, {
  get(_, tag: string) {
    if (!elements.has(tag)) elements.set(tag, element(tag));
    return elements.get(tag);
  },
});

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

/** Motion's AnimatePresence once the engine is there; until then its children show as they are. */
export function AnimatePresence(props: ComponentProps<typeof MotionPresence>) {
  const Real = useSyncExternalStore(subscribe, () => engine?.AnimatePresence ?? null, () => null);
  return Real ? <Real {...props} /> : <>{props.children}</>;
}
