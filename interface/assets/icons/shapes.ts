/**
 * Path builders for the geometric parts of the drawings. Every function
 * returns SVG path data; shapes meant as holes are combined with
 * `fill-rule="evenodd"` by the caller.
 */

type Point = readonly [number, number];

const num = (n: number): string => String(Math.round(n * 100) / 100);

/** A closed polygon through the given points. */
export function polygon(points: readonly Point[]): string {
  return `M${points.map(([x, y]) => `${num(x)} ${num(y)}`).join('L')}Z`;
}

/** A full circle as two half arcs. */
export function circle(cx: number, cy: number, r: number): string {
  return `M${num(cx - r)} ${num(cy)}a${num(r)} ${num(r)} 0 1 0 ${num(2 * r)} 0a${num(r)} ${num(r)} 0 1 0 ${num(-2 * r)} 0Z`;
}

/** A rectangle with rounded corners. */
export function roundedRect(x: number, y: number, w: number, h: number, r: number): string {
  const rr = Math.min(r, w / 2, h / 2);
  const a = `a${num(rr)} ${num(rr)} 0 0 1`;
  return (
    `M${num(x + rr)} ${num(y)}H${num(x + w - rr)}${a} ${num(rr)} ${num(rr)}` +
    `V${num(y + h - rr)}${a} ${num(-rr)} ${num(rr)}` +
    `H${num(x + rr)}${a} ${num(-rr)} ${num(-rr)}` +
    `V${num(y + rr)}${a} ${num(rr)} ${num(-rr)}Z`
  );
}

/** Point on a circle; angles in degrees, 0 at twelve o'clock, clockwise. */
export function onCircle(cx: number, cy: number, r: number, deg: number): Point {
  const a = (deg * Math.PI) / 180;
  return [cx + r * Math.sin(a), cy - r * Math.cos(a)];
}

/** A star (or badge) with `points` tips alternating between two radii. */
export function star(cx: number, cy: number, outer: number, inner: number, points: number): string {
  const vertices: Point[] = [];
  for (let i = 0; i < points * 2; i++) {
    vertices.push(onCircle(cx, cy, i % 2 === 0 ? outer : inner, (i * 180) / points));
  }
  return polygon(vertices);
}

/** A toothed wheel: trapezoid teeth between two radii, with a round hole. */
export function gear(cx: number, cy: number, outer: number, inner: number, teeth: number, hole: number): string {
  const step = 360 / teeth;
  const vertices: Point[] = [];
  for (let i = 0; i < teeth; i++) {
    const mid = i * step;
    vertices.push(
      onCircle(cx, cy, inner, mid - step * 0.3),
      onCircle(cx, cy, outer, mid - step * 0.17),
      onCircle(cx, cy, outer, mid + step * 0.17),
      onCircle(cx, cy, inner, mid + step * 0.3),
    );
  }
  return polygon(vertices) + circle(cx, cy, hole);
}

/** A four-pointed sparkle with concave sides. */
export function sparkle(cx: number, cy: number, r: number): string {
  const q = (x: number, y: number) => `Q${num(cx)} ${num(cy)} ${num(x)} ${num(y)}`;
  return `M${num(cx)} ${num(cy - r)}${q(cx + r, cy)}${q(cx, cy + r)}${q(cx - r, cy)}${q(cx, cy - r)}Z`;
}

/** A ring segment between two radii, clockwise from `from` to `to` degrees. */
export function arcBand(cx: number, cy: number, outer: number, inner: number, from: number, to: number): string {
  const span = (((to - from) % 360) + 360) % 360;
  const large = span > 180 ? 1 : 0;
  const [ox0, oy0] = onCircle(cx, cy, outer, from);
  const [ox1, oy1] = onCircle(cx, cy, outer, to);
  const [ix1, iy1] = onCircle(cx, cy, inner, to);
  const [ix0, iy0] = onCircle(cx, cy, inner, from);
  return (
    `M${num(ox0)} ${num(oy0)}A${num(outer)} ${num(outer)} 0 ${large} 1 ${num(ox1)} ${num(oy1)}` +
    `L${num(ix1)} ${num(iy1)}A${num(inner)} ${num(inner)} 0 ${large} 0 ${num(ix0)} ${num(iy0)}Z`
  );
}

/** A straight bar of the given thickness between two points. */
export function bar(x1: number, y1: number, x2: number, y2: number, thickness: number): string {
  const len = Math.hypot(x2 - x1, y2 - y1);
  const nx = (-(y2 - y1) / len) * (thickness / 2);
  const ny = ((x2 - x1) / len) * (thickness / 2);
  return polygon([
    [x1 + nx, y1 + ny],
    [x2 + nx, y2 + ny],
    [x2 - nx, y2 - ny],
    [x1 - nx, y1 - ny],
  ]);
}

/** Stroke attributes of a line drawing in the text colour, `width` units wide. */
export const lines = (width: number) =>
  ({
    fill: 'none',
    stroke: 'currentColor',
    strokeWidth: width,
    strokeLinecap: 'round',
    strokeLinejoin: 'round',
  }) as const;
