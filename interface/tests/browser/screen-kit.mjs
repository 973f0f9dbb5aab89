/*
 * Checks that look at a screen, for any screen's browser tests: text contrast at WCAG AA (axe's
 * colour-contrast rule), pictograms at 3:1 against their background, the named parts inside the
 * window and apart, and a screenshot written
 * under .cache/screens/ on every run for people to look at (never compared).
 *
 *   const problems = await lookAt(page, 'bible/dark-800x600', { parts: { title: '[data-header-title]' } });
 *   assert.deepEqual(problems, []);
 *
 * The same page-side checks run in the host's web view through `hostLookAt`.
 */
import { mkdir, readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const require = createRequire(import.meta.url);

export const SCREENS = resolve(here, '../../../.cache/screens');
export const SIZES = [
  { width: 390, height: 844 },
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];

const CHECKS = await readFile(join(here, 'screen-checks.js'), 'utf8');
const AXE = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');

/** Where the screenshot called `name` goes ("bible/dark-800x600" -> .cache/screens/bible/dark-800x600.png). */
export async function screenshotPath(name) {
  const path = join(SCREENS, `${name}.png`);
  await mkdir(dirname(path), { recursive: true });
  return path;
}

async function install(page) {
  const ready = await page.evaluate(() => !!window.axe && !!window.__screenChecks);
  if (ready) return;
  await page.addScriptTag({ content: AXE });
  await page.addScriptTag({ content: CHECKS });
}

/**
 * Screenshot, contrast and layout of what `page` shows now. `contrastRoot` limits the contrast
 * check to one element (a sheet over a screen hides the screen's text from the check), `floating`
 * names what floats over the text on purpose (a toolbar, floating buttons): it is checked on its
 * own and set aside while the text under it is checked;
 * `parts` names the selectors whose boxes must lie inside the window and apart. Answers the
 * problems found.
 */
export async function lookAt(page, name, { parts = {}, contrastRoot = null, floating = null } = {}) {
  await install(page);
  await page.screenshot({ path: await screenshotPath(name) });
  const contrast = await page.evaluate(
    async ([selector, over]) => {
      const root = selector ? document.querySelector(selector) : document;
      return [...(await window.__screenChecks.contrast(root, over)), ...window.__screenChecks.icons(root)];
    },
    [contrastRoot, floating],
  );
  const { problems } = await page.evaluate((named) => window.__screenChecks.layout(named), parts);
  return [...contrast, ...problems].map((problem) => `${name}: ${problem}`);
}

/**
 * The same checks in the host's window `label` (`host` from native/tests/e2e/harness.mjs). The
 * screenshot is taken by `capture(path)` when given (the host has no page screenshots of its own).
 */
export async function hostLookAt(host, label, name, { parts = {}, contrastRoot = null, floating = null, capture = null } = {}) {
  await host.evaluate(label, `if (!window.axe) { ${AXE}\n} if (!window.__screenChecks) { ${CHECKS}\n} return true;`);
  if (capture) await capture(await screenshotPath(name));
  const found = await host.evaluate(
    label,
    `const root = ${JSON.stringify(contrastRoot)};
     const element = root ? document.querySelector(root) : document;
     const contrast = [...(await window.__screenChecks.contrast(element, ${JSON.stringify(floating)})), ...window.__screenChecks.icons(element)];
     return [...contrast, ...window.__screenChecks.layout(${JSON.stringify(parts)}).problems];`,
  );
  return found.map((problem) => `${name}: ${problem}`);
}
