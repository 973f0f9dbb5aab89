// Semantic-version precedence as the update check compares versions: numeric major, minor and
// patch (missing parts are 0), "x" and "*" match anything, a pre-release sorts before its release
// and pre-releases compare piece by piece; build data is ignored.

interface Parsed {
  parts: (number | null)[];
  pre: string[];
}

const VERSION = /^\s*[v^~<>=\s]*(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?\s*$/;

export function parseVersion(text: string): Parsed {
  const m = VERSION.exec(text ?? '');
  if (!m) throw new Error(`Invalid version: ${text}`);
  const part = (value: string | undefined) => (value === undefined ? 0 : /^\d+$/.test(value) ? Number(value) : null);
  const parts = [part(m[1]), part(m[2]), part(m[3])];
  // After a wildcard, the parts left out match anything too ("3.x" is "3.x.x").
  for (let i = 1; i < 3; i++) if (parts[i - 1] === null && m[i + 1] === undefined) parts[i] = null;
  return { parts, pre: m[4] ? m[4].split('.') : [] };
}

function comparePre(a: string[], b: string[]): number {
  if (a.length === 0 || b.length === 0) return a.length === b.length ? 0 : a.length === 0 ? 1 : -1;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] === undefined) return -1;
    if (b[i] === undefined) return 1;
    const [na, nb] = [/^\d+$/.test(a[i]) ? Number(a[i]) : null, /^\d+$/.test(b[i]) ? Number(b[i]) : null];
    if (na !== null && nb !== null) {
      if (na !== nb) return na < nb ? -1 : 1;
    } else if (na !== null || nb !== null) {
      return na !== null ? -1 : 1;
    } else if (a[i] !== b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return 0;
}

/** Negative, zero or positive as `a` is lower than, equal to or greater than `b`. */
export function compareVersions(a: string, b: string): number {
  const [x, y] = [parseVersion(a), parseVersion(b)];
  for (let i = 0; i < 3; i++) {
    const [p, q] = [x.parts[i], y.parts[i]];
    if (p === null || q === null) continue;
    if (p !== q) return p < q ? -1 : 1;
  }
  return comparePre(x.pre, y.pre);
}
