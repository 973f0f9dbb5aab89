/**
 * A view whose code loads the first time it is shown: screens, sheets and modals that the first
 * chapter on screen does not need stay out of the start's script. Until its code is there the view
 * shows nothing; a failed load is reported and tried again at the next showing. No suspense
 * boundary is added: whatever suspends inside the view reaches the boundary it reached before.
 */
import { useEffect, useState, type ComponentType } from 'react';

/* eslint-disable @typescript-eslint/no-explicit-any */

/** `load` run once: later calls share its promise, and after a failure the next call tries again. */
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () =>
    (loading ??= load().catch((error: unknown) => {
      loading = null;
      throw error;
    }));
}

/** A view loaded on demand; `preload` fetches its code ahead of its first showing. */
export type OnDemandView<P> = ComponentType<P> & { preload(): Promise<ComponentType<P>> };

export function onDemand<P extends Record<string, any>>(load: () => Promise<ComponentType<P>>, name: string): OnDemandView<P> {
  let loaded: ComponentType<P> | null = null;
  const fetchView = loadOnce(() => load().then((component) => (loaded = component)));
  function OnDemand(props: P) {
    const [View, setView] = useState<ComponentType<P> | null>(() => loaded);
    useEffect(() => {
      if (View) return;
      let live = true;
      fetchView().then(
        (component) => live && setView(() => component),
        (error: unknown) => console.error(`Failed to load ${name}.`, error),
      );
      return () => {
        live = false;
      };
    }, [View]);
    return View ? <View {...props} /> : null;
  }
  OnDemand.displayName = name;
  OnDemand.preload = fetchView;
  return OnDemand;
}
