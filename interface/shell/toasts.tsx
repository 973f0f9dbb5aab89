import { useEffect, useState } from 'react';
import hotToast, { ToastBar, Toaster as HotToaster, type ToastOptions } from 'react-hot-toast';
import { label } from '../framework/bridge';
import { isNativeDesktop } from '../sharing/platform';
import { RemoteCall } from './remote';

export type ToastKind = 'blank' | 'success' | 'error';
export type ToastText = Parameters<typeof hotToast>[0];
export type ToastFunction = (text: ToastText, options?: ToastOptions) => unknown;

/** Toasts show this long unless their options say otherwise. */
export const TOAST_DURATION = 5000;
/** Width from which toasts sit at the bottom right instead of the bottom centre ("md"). */
export const TOAST_WIDE = 768;

function pageHasFocus(): boolean {
  return typeof document !== 'undefined' && typeof document.hasFocus === 'function' && document.hasFocus();
}

/**
 * Where a toast shows: here, or on the native desktop, when this page lacks the focus or is the
 * tray popover, in the working window, which the main window's window service picks.
 */
export class Toasts {
  static readonly local: Record<ToastKind, ToastFunction> = {
    blank: (text, options) => hotToast(text, options),
    success: (text, options) => hotToast.success(text, options),
    error: (text, options) => hotToast.error(text, options),
  };

  static shownHere(): boolean {
    if (!isNativeDesktop) return true;
    return pageHasFocus() && label() !== 'tray';
  }

  static show(kind: ToastKind): ToastFunction {
    return (text, options) => {
      if (Toasts.shownHere()) return Toasts.local[kind](text, options);
      // Options travel as JSON: functions in them are lost on the way.
      return new RemoteCall('window', 'toast', [kind, String(text), options ?? null]).emit('main');
    };
  }
}

type ToastApi = ToastFunction & Omit<typeof hotToast, 'success' | 'error'> & { success: ToastFunction; error: ToastFunction };

/** The toast function every feature calls: a "blank" toast, or `.success` / `.error`. */
export const toast: ToastApi = Object.assign((text: ToastText, options?: ToastOptions) => Toasts.show('blank')(text, options), hotToast, {
  success: Toasts.show('success'),
  error: Toasts.show('error'),
}) as ToastApi;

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
 * The toast container, once at the page's root: bottom right on wide windows, bottom centre on
 * narrow ones; the oldest toast sits at the edge and newer ones stack above it. A click dismisses.
 */
export function Toaster() {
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
