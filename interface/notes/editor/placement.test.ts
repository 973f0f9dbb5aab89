import { describe, expect, it } from 'vitest';
import { floatingPlacement } from './placement';

const viewport = { width: 400, height: 600 };
const anchor = (left: number, top: number, width = 32) => ({ left, top, bottom: top + 32, width });

describe('floatingPlacement', () => {
  it.each([
    ['below the anchor, shifted', anchor(100, 50), null, { x: -8, minWidth: 160 }, { top: 90, left: 92, width: 160, maxHeight: 502 }],
    ['kept inside the right edge once measured', anchor(350, 50), { width: 180, height: 100 }, { minWidth: 180 }, { top: 90, left: 212 }],
    ['above when there is no room below', anchor(100, 540), { width: 160, height: 200 }, {}, { top: 332 }],
    ['never past the top margin', anchor(100, 100), { width: 160, height: 580 }, {}, { top: 8, maxHeight: 584 }],
    ['no wider than the viewport', anchor(0, 0), null, { minWidth: 900 }, { width: 384, maxWidth: 384, left: 8 }],
  ])('%s', (_name, box, popup, options, expected) => {
    expect(floatingPlacement(box, popup, viewport, options)).toMatchObject(expected);
  });
});
