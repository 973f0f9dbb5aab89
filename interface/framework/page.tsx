import { useContext, useEffect, type ReactNode } from 'react';
import { ApplicationContext, useReactiveService } from './react';

interface StageLike {
  getBase(props?: object): ReactNode;
}

/** The stage's base layer, once a stage is registered; nothing before. */
export function StageBase() {
  const container = useContext(ApplicationContext);
  return container?.bound('stage') ? <Base /> : null;
}

function Base() {
  const stage = useReactiveService<StageLike>('stage');
  return <>{stage.getBase()}</>;
}

/**
 * Marks the document while the window's application runs (`data-app="running"` on the root
 * element): the signal that tests and tools wait for before they act on a page.
 */
export function BootMark() {
  useEffect(() => {
    document.documentElement.dataset.app = 'running';
    return () => {
      delete document.documentElement.dataset.app;
    };
  }, []);
  return null;
}
