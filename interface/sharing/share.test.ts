import { describe, expect, test, vi } from 'vitest';
import { scheduleModal, sharedText, ShareLinkRequest, versesModal, type LinkActions } from './links';
import { withLanguage } from './ShareViews';

vi.mock('../shell/toasts', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));

describe('share links', () => {
  test('the link request carries everything in its query, in order', () => {
    expect(new ShareLinkRequest().verses(['43003016', '43003017']).type('reference').path()).toBe('/link?verses%5B%5D=43003016&verses%5B%5D=43003017&report=0&type=reference');
    expect(new ShareLinkRequest().type('resource').id('01abc').iso3('spa').email('a@b.co').report(true).path()).toBe('/link?report=1&type=resource&id=01abc&iso3=spa&email=a%40b.co');
  });

  test.each([
    [[['43003016', 'For God so loved the world.'], ['43003017', 'For God did not send his Son.']], 'For God so loved the world For God did not send his Son.'],
    [[['43003016', 'For God so loved the world.'], ['43003018', 'He who believes.']], 'For God so loved the world... He who believes.'],
    [[['01001001', '*In* the beginning;:'], ['01001002', 'The earth']], 'In the beginning The earth'],
    [[], ''],
  ])('shared text of %j', (verses, text) => {
    expect(sharedText(verses.map(([vx, content]) => ({ vx, content })))).toBe(text);
  });

  test('a language is set on the link; an address that does not parse stays', () => {
    expect(withLanguage('http://share.test/link/abc/1', 'spa')).toBe('http://share.test/link/abc/1?iso3=spa');
    expect(withLanguage('not a url', 'spa')).toBe('not a url');
    expect(withLanguage('http://x/y', null)).toBe('http://x/y');
  });
});

describe('received links', () => {
  const actions = (read: unknown = { verses: [] }) => {
    const log: unknown[] = [];
    const a: LinkActions = { read: async () => read as never, aim: (w) => void log.push(['aim', w]), push: (r, b) => void log.push(['push', r, b]) };
    return { a, log };
  };

  test('a plan without an item opens the plan; with an item, the item', async () => {
    const { a, log } = actions();
    const plan = scheduleModal({ schedule: { type: 'devotional', title: 'Morning Psalms', permalink: 'morning-psalms' } }, a)!;
    expect([plan.type, plan.title, plan.content, plan.html, plan.route]).toEqual(['devotional', 'Morning Psalms', 'Open Morning Psalms in Scrollwick.', null, 'schedule']);
    await plan.action('main');
    expect(log).toEqual([['aim', 'main'], ['push', 'schedule', { type: 'devotional', permalink: 'morning-psalms' }]]);
    const withItem = scheduleModal({ item: { id: '3001', title: 'Day one', content: { main: '<p>x</p>' }, schedule: { type: 'devotional', title: 'M', permalink: 'm' } } }, actions().a)!;
    expect([withItem.title, withItem.content, withItem.html]).toEqual(['Day one', '', '<p>x</p>']);
    expect(scheduleModal({}, a)).toBeNull();
  });

  test('verses open at the first read verse, in the shared translation; none read, nothing opens', async () => {
    const { a, log } = actions({ verses: ['43003016', '43003017'] });
    const modal = versesModal({ reference: { value: ['John 3:16-17'], verses: [{ vx: '43003016', content: 'For God.' }] }, translation: 'spa' }, a)!;
    expect([modal.title, modal.content, modal.type]).toEqual(['John 3:16-17', 'For God.', undefined]);
    await modal.action();
    expect(log).toEqual([['aim', undefined], ['push', 'bible-language', { lang: 'spa', book: 43, chapter: 3, verse: 16 }]]);
    const none = actions({ verses: [] });
    await versesModal({ reference: { value: ['x'], verses: [] } }, none.a)!.action();
    expect(none.log).toEqual([]);
    expect(versesModal({}, a)).toBeNull();
  });
});

describe('a received resource link', () => {
  test('waits for a library that loads later, asks it for the resource with its parts, and opens its route', async () => {
    const { Container } = await import('../framework/container');
    const { modalFor } = await import('./open');
    const container = new Container();
    const pushed: unknown[] = [];
    const read = vi.fn(async () => ({}));
    container.instance('share', { read }).instance('router', { push: (route: string, bindings: unknown) => void pushed.push([route, bindings]) });
    const get = vi.fn(async (id: string, iso3: string) => ({ id, iso3, language: iso3, title: 'Sermon on the Mount', description: 'Matthew 5 to 7.' }));
    // As at a cold start: the library's code is queued, not yet bound.
    container.later(['library'], async () => void container.instance('library', { get }));

    const modal = (await modalFor(container, { type: 'resource', data: { id: '01hres', iso3: 'spa' } }, 'abcdefabcdefabcd', 2))!;
    expect(get).toHaveBeenCalledWith('01hres', 'spa', { includes: ['resource.meta', 'resource.links', 'resource.languages'], expands: ['resource.attachment'] });
    expect([modal.type, modal.title, modal.content, modal.route]).toEqual(['resource', 'Sermon on the Mount', 'Matthew 5 to 7.', 'resource']);
    await modal.action();
    expect(read).toHaveBeenCalledOnce();
    expect(pushed).toEqual([['resource', { ulid: '01hres', search: { iso3: 'spa' } }]]);
    expect(await modalFor(container, { type: 'resource', data: {} }, 'abcdefabcdefabcd', 2)).toBeNull();
  });
});
