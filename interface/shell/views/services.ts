import { useContext, useEffect, useState } from 'react';
import { proxy } from 'valtio/vanilla';
import { ApplicationContext } from '../../framework/react';
import type { Identifier } from '../../framework/container';
import { whenStarted } from '../../framework/later';
import type { Layer, Stage, StageOptions } from '../stage';

/* eslint-disable @typescript-eslint/no-explicit-any */

/**
 * Whether the window's container has a binding for the service. Bindings are made before the first
 * boot and never change afterwards (but for services whose code loads later: see `useOptional`),
 * so a view may branch on this between renders.
 */
export function useBound(id: Identifier): boolean {
  return !!useContext(ApplicationContext)?.bound(id);
}

/** The service when the window has it, else the stand-in; for views that work either way. */
export function useOptional<T>(id: Identifier, standIn: T): T {
  const container = useContext(ApplicationContext);
  // A service whose code loads after the start: render again once it is there.
  const pending = !!container?.loadsLater(id);
  const [, arrived] = useState(0);
  useEffect(() => {
    if (!pending || !container) return;
    let live = true;
    whenStarted()
      .then(() => container.ready(id))
      .then(
        () => live && arrived((n) => n + 1),
        () => {},
      );
    return () => {
      live = false;
    };
  }, [container, id, pending]);
  return container?.bound(id) ? (container.make(id) as T) : standIn;
}

/** An empty observable for views that watch an optional service the window does not have. */
export const emptyFollow = proxy({ dragged: {} as Record<string, string[] | undefined> });

/**
 * Pushes a stage key only when a component is registered under it. A key that no feature of this
 * window registers would otherwise fail while the layer renders and empty the whole window.
 */
export function pushKnown(stage: Stage, layer: Layer, key: string, options: StageOptions = {}): boolean {
  if (!stage.registry.components.has(key)) {
    console.warn(`Nothing is registered to show for ${key}.`);
    return false;
  }
  stage.push(layer, key, options);
  return true;
}

export type AnyProps = Record<string, any>;
