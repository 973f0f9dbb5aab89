import { useContext, useEffect, useMemo, useState } from 'react';
import { m } from '../framework/motion';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Stage } from './stage';

export const CONFETTI = {
  particles: 300,
  duration: 3000,
  /** Across, in pixels, and down, as a share of the window's height. */
  spreadX: 1500,
  spreadY: 1.25,
  zIndex: 10,
  colors: ['#00a5ff', '#ffaf00', '#fe005c', '#00ff43'],
  /** A plain effect removes itself this long after it is shown: just after its burst has ended. */
  lifetime: 3010,
  /** A looping effect shows its next burst this long after removing the last. */
  gap: 10,
} as const;

interface Particle {
  x: number;
  rise: number;
  y: number;
  rotate: number;
  color: string;
  size: number;
  delay: number;
}

function particles(height: number): Particle[] {
  return Array.from({ length: CONFETTI.particles }, (_, index) => ({
    x: (Math.random() - 0.5) * CONFETTI.spreadX,
    rise: -Math.random() * height * 0.35,
    y: Math.random() * height * CONFETTI.spreadY,
    rotate: (Math.random() - 0.5) * 1440,
    color: CONFETTI.colors[index % CONFETTI.colors.length],
    size: 6 + Math.random() * 6,
    delay: Math.random() * 0.15,
  }));
}

function Burst() {
  const height = typeof window === 'undefined' ? 800 : window.innerHeight;
  const list = useMemo(() => particles(height), [height]);
  const seconds = CONFETTI.duration / 1000;
  return (
    <div data-confetti-burst="" className="pointer-events-none relative size-0" style={{ zIndex: CONFETTI.zIndex }}>
      {list.map((particle, index) => (
        <m.span
          key={index}
          className="absolute left-0 top-0 block rounded-[1px]"
          style={{ width: particle.size, height: particle.size * 0.45, backgroundColor: particle.color }}
          initial={{ x: 0, y: 0, rotate: 0, opacity: 1 }}
          animate={{ x: [0, particle.x * 0.6, particle.x], y: [0, particle.rise, particle.y], rotate: particle.rotate, opacity: [1, 1, 0] }}
          transition={{ duration: seconds - particle.delay, delay: particle.delay, ease: 'easeOut', times: [0, 0.25, 1] }}
        />
      ))}
    </div>
  );
}

/** A burst of confetti from the middle of the window; repeats while the effect entry loops. */
export function ConfettiEffect() {
  const stage = useReactiveService<Stage>('stage');
  const container = useContext(ApplicationContext);
  const loop = !!stage.getCurrentEffect()?.loop;
  const [burst, setBurst] = useState<number | null>(0);

  useEffect(() => {
    if (!loop) {
      // The live stage, not the render view: the timer must outlive re-renders of the view.
      const timer = window.setTimeout(() => container?.make<Stage>('stage').popEffect(), CONFETTI.lifetime);
      return () => window.clearTimeout(timer);
    }
    let next: number | undefined;
    const timer = window.setInterval(() => {
      setBurst(null);
      next = window.setTimeout(() => setBurst((Date.now() % 1e9) + 1), CONFETTI.gap);
    }, CONFETTI.duration);
    return () => {
      window.clearInterval(timer);
      window.clearTimeout(next);
    };
  }, [loop, container]);

  return <div data-confetti="">{burst === null ? null : <Burst key={burst} />}</div>;
}
