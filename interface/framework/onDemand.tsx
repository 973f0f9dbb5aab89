/**
 * A view whose code loads the first time it is shown: screens, sheets and modals that the first
 * chapter on screen does not need stay out of the start's script. Until its code is there the view
 * shows nothing; a failed load is retried at the next showing.
 */
import { Suspense, lazy, type ComponentType, type LazyExoticComponent } from 'react';

/* eslint-disable @typescript-eslint/no-explicit-any */

export function onDemand<P extends Record<string, any>>(load: () => Promise<ComponentType<P>>, name: string): ComponentType<P> {
  let view: LazyExoticComponent<ComponentType<P>> = fresh();
  function fresh() {
    return lazy(() =>
      load().then(
        (component) => ({ default: component }),
        (error: unknown) => {
          view = fresh();
          throw error;
        },
      ),
    );
  }
  function OnDemand(props: P) {
    const View = view;
    return (
      <Suspense fallback={null}>
        <View {...props} />
      </Suspense>
    );
  }
  OnDemand.displayName = name;
  return OnDemand;
}
