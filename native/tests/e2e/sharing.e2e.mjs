// Received share links in the real host: a library resource's link opens the program at start, and
// another one reaches it from a second start; each shows the received-share modal, and its "Read
// resource" button, clicked for real, opens the resource's screen in a window of its own.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { IDS } from '../../../standin/library.mjs';
import { clickSettled, exposedPages, screenshotInto, startHost, startLocal, untilRead } from './harness.mjs';

let local;
let host;

before(async () => {
  local = await startLocal();
});

after(async () => {
  await host?.stop();
  await local?.stop();
});

// A link to a resource as the share host makes it, in the deep-link scheme.
async function resourceLink(id) {
  const reply = await fetch(`${local.standin.url}/link?report=0&type=resource&id=${id}&iso3=eng`, { method: 'POST' });
  assert.equal(reply.status, 200);
  const { data } = await reply.json();
  return data.url.replace(/^https?:\/\/[^/]+/, 'scrollwick:/');
}

// Waits for the modal to show the resource's title, then clicks its read button.
async function readFromModal(title) {
  const modal = await untilRead(() => host.evaluate('main', `return document.querySelector('[data-modal="share"]')?.innerText ?? null`), (text) => typeof text === 'string' && text.includes(title));
  assert.match(modal, /Your friend shared a resource with you:/);
  assert.match(modal, /Read resource/);
  // What lies at the button's centre is the button itself, not the fade of the box above it.
  assert.equal(await host.evaluate('main', `const r = document.querySelector('[data-share-read]').getBoundingClientRect(); return document.elementFromPoint(r.left + r.width / 2, r.bottom - 3)?.closest('[data-share-read]') !== null`), true);
  await clickSettled(host, local.xvfb.display, 'main', '[data-share-read]');
}

// The resource's window and what it shows: its screen (the resource, or the one document it holds) and title.
async function resourceWindowShows(id, title) {
  const label = `resource-${id.toLowerCase()}`;
  await untilRead(async () => (await host.evaluate('main', `return await __SWK_HOST__.invoke('plugin:window|get_all_windows')`)).includes(label), (found) => found === true);
  await host.waitForPage(label, 20000);
  const shown = await untilRead(
    () => host.evaluate(label, `return { screen: document.querySelector('[data-screen]')?.getAttribute('data-screen') ?? null, title: document.title }`),
    (s) => ['screen-resource', 'screen-pdf', 'screen-video'].includes(s?.screen) && s.title.includes(title),
  );
  return shown;
}

test('a resource link opens at start, and another from a second start, each on its own screen', async () => {
  const john = await resourceLink(IDS.john);
  host = await startHost({ display: local.xvfb.display, args: [john], env: exposedPages(local.pages) });
  await host.waitForPage('main');
  await readFromModal('The Gospel of John');
  await screenshotInto(local.xvfb.display, 'sharing-host', 'resource-at-start');
  const first = await resourceWindowShows(IDS.john, 'The Gospel of John');
  assert.match(first.title, /The Gospel of John/);
  await host.closeWindow(`resource-${IDS.john.toLowerCase()}`);

  const video = await resourceLink(IDS.video);
  const second = await host.startAgain([video]);
  assert.equal(second.code, 0);
  const title = await untilRead(() => host.evaluate('main', `return (await __ready('library')).get(${JSON.stringify(IDS.video)}, 'eng').then((r) => r.title)`), (t) => typeof t === 'string');
  await readFromModal(title);
  await screenshotInto(local.xvfb.display, 'sharing-host', 'resource-second-start');
  await resourceWindowShows(IDS.video, title);
});
