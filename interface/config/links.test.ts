import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { configuration } from './index';

// The host's opener scope is built from its own deployment settings; a link of ours that differs
// from them is refused when the user follows it.
const cmake = readFileSync(new URL('../../native/CMakeLists.txt', import.meta.url), 'utf8');
const setting = (name: string) => cmake.match(new RegExp(`set\\(${name} "([^"]*)"`))?.[1];

describe('outside links', () => {
  it.each([
    ['donate', configuration.links.donate, 'SWK_DONATION_URL'],
    ['macOS store', configuration.links.store.macos, 'SWK_MAC_STORE_URL'],
    ['iOS store', configuration.links.store.ios, 'SWK_IOS_STORE_URL'],
    ['Android store', configuration.links.store.android, 'SWK_ANDROID_STORE_URL'],
  ])('%s is the address the host opens', (_, link, name) => {
    expect(link).toBe(setting(name));
  });
});
