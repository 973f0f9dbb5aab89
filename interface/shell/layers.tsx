import { useEffect, useRef, type RefObject } from 'react';

import { m, withMotion } from '../framework/motion';
import { useReactiveService } from '../framework/react';
import { isPhone } from '../framework/platform';
import { onDemand } from '../framework/onDemand';
import type { MenuState, Stage } from './stage';

const SPRING = { type: 'spring', stiffness: 300, damping: 30 } as const;

// The sheet frame (with its drag handling) loads when the first sheet opens.
const SheetContainer = onDemand(withMotion(() => import('./SheetContainer').then((m) => m.SheetContainer)), 'SheetContainer');
// The modal frame likewise, when the first modal opens.
const ModalContainer = onDemand(withMotion(() => import('./ModalContainer').then((m) => m.ModalContainer)), 'ModalContainer');

/**
 * Gives the keyboard to the screen's text (its `[data-scroll]` container) whenever nothing on the
 * screen has it and no sheet or modal is open: at start, and once the last sheet or modal closed,
 * so that page keys scroll the text without a click into it first. The text may come after the
 * screen (a chapter still loading): it is watched for until it is there.
 */
function useKeyboardHome(layer: RefObject<HTMLElement | null>, covered: boolean, screen: unknown): void {
  useEffect(() => {
    const root = layer.current;
    if (covered || !root) return;
    const settle = (): boolean => {
      const active = document.activeElement;
      if (active && active !== document.body && root.contains(active)) return true;
      const text = root.querySelector<HTMLElement>('[data-scroll]');
      if (!text) return false;
      text.focus({ preventScroll: true });
      return true;
    };
    if (settle()) return;
    const watch = new MutationObserver(() => {
      if (settle()) watch.disconnect();
    });
    watch.observe(root, { childList: true, subtree: true });
    return () => watch.disconnect();
  }, [layer, covered, screen]);
}

/** The current screen in a full-size panel, which slides aside while the side menu is open. */
export function ScreenLayer() {
  const stage = useReactiveService<Stage>('stage');
  const menu = useReactiveService<MenuState>('menu');
  const screen = stage.getCurrentScreen();
  const open = menu.state.open;
  const content = useRef<HTMLDivElement>(null);
  useKeyboardHome(content, !!stage.getCurrentSheet() || !!stage.getCurrentModal(), screen);
  const aside = isPhone
    ? { rotate: 5, x: typeof window === 'undefined' ? 0 : window.innerWidth - 100, y: 20 }
    : { scale: 0.9, filter: 'blur(1px)', x: 300 };
  return (
    <m.div
      data-layer="screen"
      className={`absolute inset-0 overflow-hidden bg-default ${open ? 'rounded-2xl shadow-2xl' : ''}`}
      // Mounted at rest: animating in would read the computed style of the whole page first.
      initial={false}
      animate={open ? aside : { scale: 1, filter: 'blur(0px)', x: 0, y: 0, rotate: 0 }}
      transition={SPRING}
      onClick={open ? () => menu.close() : undefined}
    >
      <div ref={content} className={`h-full w-full ${open ? 'pointer-events-none' : ''}`}>
        {screen?.resolved ?? null}
      </div>
    </m.div>
  );
}

/** The current sheet in the sheet frame; the frame's close pops the sheet layer. */
export function SheetLayer() {
  const stage = useReactiveService<Stage>('stage');
  const sheet = stage.getCurrentSheet();
  if (!sheet) return null;
  return (
    <SheetContainer
      key={sheet._key}
      name={sheet.component}
      ontop={!!sheet.ontop}
      overlay={!!sheet.overlay}
      variant={(sheet.variant as string) ?? 'default'}
      props={sheet.props ?? {}}
      close={() => stage.popSheet()}
    >
      {sheet.resolved}
    </SheetContainer>
  );
}

/** The current modal in the modal frame; the frame's close pops the modal layer. */
export function ModalLayer() {
  const stage = useReactiveService<Stage>('stage');
  const modal = stage.getCurrentModal();
  if (!modal) return null;
  return (
    <ModalContainer key={modal._key} ontop={!!modal.ontop} overlay={!!modal.overlay} close={() => stage.popModal()}>
      {modal.resolved}
    </ModalContainer>
  );
}

/** The current effect, centred over the base area; pointer input passes except on the effect. */
export function EffectLayer() {
  const stage = useReactiveService<Stage>('stage');
  const effect = stage.getCurrentEffect();
  if (!effect) return null;
  return (
    <div
      data-layer="effect"
      className={`pointer-events-none absolute inset-0 flex items-center justify-center ${effect.overlay ? 'bg-black/30' : ''}`}
      style={{ zIndex: effect.ontop ? 99 : 40 }}
    >
      <div className="pointer-events-auto" onClick={(event) => event.stopPropagation()}>
        {effect.resolved}
      </div>
    </div>
  );
}
