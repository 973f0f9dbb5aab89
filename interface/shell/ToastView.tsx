// The toast library and its container, loaded with the first toast (see ./toasts).
import { useEffect, useState } from 'react';
import hotToast, { ToastBar, Toaster as HotToaster } from 'react-hot-toast';

export { hotToast };

/** Toasts show this long unless their options say otherwise. */
const TOAST_DURATION = 5000;
/** Width from which toasts sit at the bottom right instead of the bottom centre ("md"). */
const TOAST_WIDE = 768;

const BORDER: Record<string, string> = {
  blank: 'var(--color-orange)',
  success: 'var(--color-green)',
  error: 'var(--color-red)',
};

function useWide(): boolean {
  const query = `(min-width: ${TOAST_WIDE}px)`;
  const [wide, setWide] = useState(() => typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(query).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const list = window.matchMedia(query);
    const changed = () => setWide(list.matches);
    changed();
    list.addEventListener('change', changed);
    return () => list.removeEventListener('change', changed);
  }, [query]);
  return wide;
}

/**
 * Bottom right on wide windows, bottom centre on narrow ones; the oldest toast sits at the edge and
 * newer ones stack above it. A click dismisses.
 */
export function ToastView() {
  const wide = useWide();
  return (
    <HotToaster
      position={wide ? 'bottom-right' : 'bottom-center'}
      reverseOrder
      gutter={8}
      // Toasts hang upwards from the container's bottom edge, so it needs no height: a container
      // over the whole page would lie above every text, and contrast checks could not see past it.
      containerStyle={{ top: 'auto', height: 0, bottom: 16 }}
      toastOptions={{
        duration: TOAST_DURATION,
        className: 'bg-light! text-default! dark:bg-inactive! shadow-lg!',
        blank: { duration: TOAST_DURATION },
        success: { duration: TOAST_DURATION },
        error: { duration: TOAST_DURATION },
      }}
    >
      {(shown) => (
        <div data-toast={shown.type} onClick={() => hotToast.dismiss(shown.id)} style={{ cursor: 'pointer' }}>
          <ToastBar toast={shown} style={{ ...shown.style, borderLeft: `3px solid ${BORDER[shown.type] ?? BORDER.blank}` }} />
        </div>
      )}
    </HotToaster>
  );
}
