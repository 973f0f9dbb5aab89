// The modal frame: a centred dialog over a dimmed page, loaded when the first modal opens.
import { cloneElement, useCallback, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { m } from '../framework/motion';

/* eslint-disable @typescript-eslint/no-explicit-any */

const SPRING = { type: 'spring', stiffness: 300, damping: 30 } as const;

export interface ModalContainerProps {
  ontop?: boolean;
  overlay?: boolean;
  close: () => void;
  children?: ReactNode;
}

/** A centred dialog; `close` fades it out, and the frame pops the layer once it has gone. */
export function ModalContainer({ ontop = true, overlay = true, close, children }: ModalContainerProps) {
  const [leaving, setLeaving] = useState(false);
  const onClose = useRef<(() => unknown) | null>(null);
  const start = useCallback(() => setLeaving(true), []);
  const setOnClose = useCallback((fn: (() => unknown) | null) => {
    onClose.current = fn;
  }, []);
  const content = children
    ? cloneElement(children as ReactElement<any>, { close: start, setOnClose })
    : null;
  return (
    <div className="pointer-events-none fixed inset-0 flex items-center justify-center" style={{ zIndex: ontop ? 90 : 60 }}>
      {overlay ? (
        <m.div
          data-modal-overlay=""
          className="pointer-events-auto absolute inset-0 bg-black/40"
          initial={{ opacity: 0 }}
          animate={{ opacity: leaving ? 0 : 1 }}
          onClick={start}
        />
      ) : null}
      <m.div
        role="dialog"
        className="pointer-events-auto relative max-h-[75vh] w-full max-w-[min(24rem,calc(100vw-4rem))] overflow-auto rounded-2xl bg-white shadow-2xl dark:bg-dark"
        initial={{ opacity: 0, y: 30 }}
        animate={leaving ? { opacity: 0, y: 30 } : { opacity: 1, y: 0 }}
        transition={{ ...SPRING, duration: 0.3 }}
        onAnimationComplete={() => {
          if (!leaving) return;
          onClose.current?.();
          close();
        }}
      >
        {content}
      </m.div>
    </div>
  );
}
