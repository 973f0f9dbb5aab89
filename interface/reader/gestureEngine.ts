// Loaded on demand by ./gestures: the gesture library's drag recogniser.
import { Controller } from '@use-gesture/core';
import { dragAction, registerAction } from '@use-gesture/core/actions';
import type { UserDragConfig } from '@use-gesture/core/types';

export function createDrag(handler: (state: unknown) => unknown, config: UserDragConfig): Controller {
  registerAction(dragAction);
  const handlers = { drag: handler };
  const controller = new Controller(handlers as never);
  controller.applyHandlers(handlers as never, undefined as never);
  controller.applyConfig(config, 'drag');
  return controller;
}
