// The animation engine, loaded a moment after the first screen shows (see ./motion). Each element
// brings its features with it, so no provider above it has to wait for them.
import { AnimatePresence, LazyMotion, animate, domAnimation, m } from 'motion/react';
import type { ComponentType } from 'react';

export { AnimatePresence, animate };

const elements = new Map<string, ComponentType<Record<string, unknown>>>();

/** Motion's `m[tag]` with the DOM animation features. */
export function element(tag: string): ComponentType<Record<string, unknown>> {
  let found = elements.get(tag);
  if (!found) {
    const Inner = (m as unknown as Record<string, ComponentType<Record<string, unknown>>>)[tag];
    found = function Animated(props: Record<string, unknown>) {
      return (
        <LazyMotion features={domAnimation}>
          <Inner {...props} />
        </LazyMotion>
      );
    };
    elements.set(tag, found);
  }
  return found;
}
