import { useEffect, useState } from 'react';
import type { Renderable, ToastOptions, ValueOrFunction, Toast } from 'react-hot-toast';
import { label } from '../framework/bridge';
import { loadOnce } from '../framework/onDemand';
import { isNativeDesktop } from '../framework/platform';

export type ToastKind = 'blank' | 'success' | 'error';
export type ToastText = ValueOrFunction<Renderable, Toast>;
export type ToastFunction = (text: ToastText, options?: ToastOptions) => unknown;

// The toast library is not needed to show the first screen: it loads with the first toast. A toast
// raised before it is there gets its id at once and shows as soon as it has loaded.
type ToastLibrary = typeof import('./ToastView');
type HotToast = ToastLibrary['hotToast'];

let library: ToastLibrary | null = null;
const waiting: ((hot: HotToast) => unknown)[] = [];
const shown: ((loaded: ToastLibrary) => unknown)[] = [];
let raised = 0;

const loadLibrary = loadOnce(() =>
  import('./ToastView').then(
    (loaded) => {
      library = loaded;
      for (const show of shown.splice(0)) show(loaded);
      for (const run of waiting.splice(0)) run(loaded.hotToast);
      return loaded;
    },
    (error) => {
      console.error('Failed to load the toasts.', error);
      throw error;
    },
  ),
);

function withLibrary(run: (hot: HotToast) => unknown): void {
  if (library) run(library.hotToast);
  else {
    waiting.push(run);
    loadLibrary().catch(() => {});
  }
}

type Kind = ToastKind | 'loading';

function raise(kind: Kind, text: ToastText, options?: ToastOptions): string {
  const call = (hot: HotToast, given?: ToastOptions) => (kind === 'blank' ? hot(text, given) : hot[kind](text, given));
  if (library) return call(library.hotToast, options);
  const id = options?.id ?? `toast-${++raised}`;
  withLibrary((hot) => call(hot, { ...options, id }));
  return id;
}

function pageHasFocus(): boolean {
  return typeof document !== 'undefined' && typeof document.hasFocus === 'function' && document.hasFocus();
}

/**
 * Where a toast shows: here, or on the native desktop, when this page lacks the focus or is the
 * tray popover, in the working window, which the main window's window service picks.
 */
export class Toasts {
  static readonly local: Record<ToastKind, ToastFunction> = {
    blank: (text, options) => raise('blank', text, options),
    success: (text, options) => raise('success', text, options),
    error: (text, options) => raise('error', text, options),
  };

  static shownHere(): boolean {
    if (!isNativeDesktop) return true;
    return pageHasFocus() && label() !== 'tray';
  }

  static show(kind: ToastKind): ToastFunction {
    return (text, options) => {
      if (Toasts.shownHere()) return Toasts.local[kind](text, options);
      // Options travel as JSON: functions in them are lost on the way. The call's code is only
      // needed once a toast goes to another window.
      return import('./remote').then(({ RemoteCall }) => new RemoteCall('window', 'toast', [kind, String(text), options ?? null]).emit('main'));
    };
  }
}

type ToastApi = ToastFunction & {
  success: ToastFunction;
  error: ToastFunction;
  /** A toast that stays until it is replaced (by the same id) or dismissed; shown here. */
  loading: (text: ToastText, options?: ToastOptions) => string;
  dismiss: (id?: string) => void;
  remove: (id?: string) => void;
};

/** The toast function every feature calls: a "blank" toast, or `.success` / `.error`. */
export const toast: ToastApi = Object.assign((text: ToastText, options?: ToastOptions) => Toasts.show('blank')(text, options), {
  success: Toasts.show('success'),
  error: Toasts.show('error'),
  loading: (text: ToastText, options?: ToastOptions) => raise('loading', text, options),
  dismiss: (id?: string) => withLibrary((hot) => hot.dismiss(id)),
  remove: (id?: string) => withLibrary((hot) => hot.remove(id)),
});

/** The container, once at the page's root. It shows from the first toast on. */
export function Toaster() {
  const [view, setView] = useState<ToastLibrary | null>(library);
  useEffect(() => {
    if (view) return;
    let mounted = true;
    const show = (loaded: ToastLibrary) => mounted && setView(loaded);
    if (library) show(library);
    else shown.push(show);
    return () => {
      mounted = false;
    };
  }, [view]);
  return view ? <view.ToastView /> : null;
}
