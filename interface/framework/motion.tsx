import { LazyMotion } from 'motion/react';
import type { ReactNode } from 'react';

// The animation engine is not needed for the first screen: it arrives a moment later, and views
// animate from then on.
const loadFeatures = () => import('./motion-features').then((module) => module.default);

/** Gives the animated elements below (`m.*` of motion) their animation engine. */
export function MotionFeatures({ children }: { children?: ReactNode }) {
  return <LazyMotion features={loadFeatures}>{children}</LazyMotion>;
}
