// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { createDrag } from './gestureEngine';
import { DRAG_EVENTS } from './gestures';

describe('drag gestures', () => {
  it.each([
    ['touch swipe with taps filtered', { axis: 'x', pointer: { touch: true }, swipe: { distance: 100, duration: 250 }, filterTaps: true }],
    ['pointer drag with keys', { pointer: { keys: true } }],
    ['mouse drag', { pointer: { mouse: true, capture: false } }],
  ] as const)('every event the recogniser binds for a %s is passed on', (_, config) => {
    const names = Object.keys(createDrag(() => {}, config).bind() ?? {});
    expect(names.length).toBeGreaterThan(0);
    expect(DRAG_EVENTS).toEqual(expect.arrayContaining(names));
  });
});
