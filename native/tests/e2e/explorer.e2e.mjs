// The explorer in the real host: a cross-reference of Matthew 19:19 is opened with a real click, and
// the phrase it quotes is painted in the passage, as the screen's own pixels show, in both themes.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { clickSettled, pixels, screenshotInto, startLocalApp, until, untilRead } from './harness.mjs';

let app;
let xvfb;
let host;

before(async () => {
  app = await startLocalApp();
  ({ xvfb, host } = app);
});

after(async () => {
  await app?.stop();
});

const inMain = (body) => host.evaluate('main', body);
const settle = () => inMain(`await document.fonts.ready; await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true`);

// Where the page's (0, 0) lies on the screen: right under the window's menu bar.
async function pageOrigin() {
  const bar = await until(() => host.automation('main', { op: 'menubar' }), (b) => b?.visible && b.height > 0);
  return { x: bar.x, y: bar.y + bar.height };
}

// The share of a rectangle's pixels tinted orange: red well above blue, as neither the sheet's
// ground nor its text is, in either theme.
async function orangeShare(rect) {
  const origin = await pageOrigin();
  const x = Math.ceil(origin.x + rect.left) + 1;
  const y = Math.ceil(origin.y + rect.top) + 1;
  const width = Math.max(1, Math.floor(rect.width) - 2);
  const height = Math.max(1, Math.floor(rect.height) - 2);
  const rows = await pixels(xvfb.display, x, y, width, height);
  const all = rows.flat();
  return all.filter(([r, , b]) => r - b > 25).length / all.length;
}

// The marked range's line boxes, and a stretch of the passage's first line that is not marked.
const MARKS = `
  const highlight = CSS.highlights.get('mark-orange');
  const ranges = highlight ? [...highlight] : [];
  const text = document.querySelector('[data-reference-passage] [data-passage-text]');
  if (!text || ranges.length === 0) return null;
  const whole = document.createRange();
  whole.selectNodeContents(text);
  const first = whole.getClientRects()[0];
  const lines = ranges.flatMap((r) => [...r.getClientRects()]).filter((r) => r.width > 4).map((r) => ({ left: r.left, top: r.top, width: r.width, height: r.height }));
  return { text: ranges.map((r) => r.toString()), lines, plain: { left: first.left + 24, top: first.top, width: 60, height: first.height } };
`;

test('a cross-reference opened with a click shows its phrase painted, in both themes', async () => {
  await untilRead(() => inMain(`return !!__service('bible').primary()`), (ready) => ready === true);
  await inMain(`__service('router').push('bible', { book: 40, chapter: 19, verse: 19 }); return true`);
  await untilRead(() => inMain(`return document.querySelector('[data-pane="primary"]')?.getAttribute('data-chapter')`), (c) => c === '40:19');
  await inMain(`__service('stage').pushSheet('sheet-explorer', { props: { verses: [{ vx: '40019019' }], language: 'eng' } }); return true`);
  await settle();
  await clickSettled(host, xvfb.display, 'main', '[data-crossrefs] [data-range="3:19:18-18"]');

  for (const theme of ['light', 'dark']) {
    await inMain(`__service('preferences').changeTheme('${theme}'); return true`);
    await until(() => inMain(`return document.documentElement.dataset.theme`), (t) => t === theme);
    const marks = await untilRead(() => inMain(MARKS), (m) => m !== null && !m.error && m.lines.length > 0);
    await settle();
    assert.deepEqual(marks.text, ['you shall love your neighbor as yourself.']);
    await screenshotInto(xvfb.display, 'explorer-host', `phrase-${theme}`);
    for (const line of marks.lines) {
      const share = await orangeShare(line);
      assert.ok(share > 0.4, `${theme}: the marked line at ${JSON.stringify(line)} is painted (${share.toFixed(2)} orange)`);
    }
    assert.ok((await orangeShare(marks.plain)) < 0.05, `${theme}: the words around the phrase are not painted`);
  }

  await inMain(`__service('preferences').changeTheme('light'); return true`);
});
