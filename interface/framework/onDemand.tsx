/**
 * A view whose code loads the first time it is shown: screens, sheets and modals that the first
 * chapter on screen does not need stay out of the start's script. Until its code is there the view
 * shows nothing; a failed load is reported and tried again at the next showing. No suspense
 * boundary is added: whatever suspends inside the view reaches the boundary it reached before.
 */
import { useEffect, useState, type ComponentType } from 'react';

/* eslint-disable @typescript-eslint/no-explicit-any */

export function onDemand<P extends Record<string, any>>(load: () => Promise<ComponentType<P>>, name: string): ComponentType<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchView = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
    return loading;
  };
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
  return OnDemand;
}
