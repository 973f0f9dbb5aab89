// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { Router, specificity, type Bindings } from './router';

/** Every pattern and route of the system, registered in provider boot order. */
function systemRouter() {
  const shown: [string, Bindings][] = [];
  const router = new Router();
  const action = (name: string) => (bindings: Bindings) => void shown.push([name, bindings]);
  router
    .pattern('ulid', /[a-z0-9]{26}/)
    .pattern('category', /books|study|courses|radio|collections/)
    .pattern('hash', /\w{16}/)
    .pattern('idx', /[0-9]+/)
    .route('link', '/link/:hash/:idx?', action('link'))
    .pattern('book', /[\w\s]+/)
    .pattern('chapter', /\d{1,3}/)
    .pattern('verse', /\d{1,3}/)
    .pattern('lang', /\w{3}/)
    .route('bible-language', '/:lang/:book/:chapter/:verse?', action('bible-language'))
    .route('bible', '/:book?/:chapter?/:verse?', action('bible'))
    .route('library-category', '/library/:category', action('library-category'))
    .route('library', '/library', action('library'))
    .route('radio', '/radio', action('radio'))
    .route('resource', '/library/:ulid', action('resource'))
    .pattern('type', /devotional|reading/)
    .pattern('permalink', /[a-zA-Z0-9-]+/)
    .route('schedule', '/:type/:permalink?/:ulid?', action('schedule'))
    .route('notebook', '/notebook', action('notebook'));
  return { router, shown };
}

beforeEach(() => {
  window.history.replaceState(null, '', '/');
});

describe('router matching', () => {
  const ulid = '01hzzzzzzzzzzzzzzzzzzzzzzz';
  it.each([
    ['/', 'bible', { book: undefined, chapter: undefined, verse: undefined }],
    ['/John/3/16', 'bible', { book: 'John', chapter: 3, verse: 16 }],
    ['/John/007', 'bible', { book: 'John', chapter: 7, verse: undefined }],
    ['/Song%20of%20Songs/2', 'bible', { book: 'Song of Songs', chapter: 2, verse: undefined }],
    // The more specific language route wins: a three-letter book name reads as a language.
    ['/Job/3/16', 'bible-language', { lang: 'Job', book: 3, chapter: 16, verse: undefined }],
    ['/eng/John/3/16', 'bible-language', { lang: 'eng', book: 'John', chapter: 3, verse: 16 }],
    ['/library/radio', 'library-category', { category: 'radio' }],
    ['/library/', 'library', {}],
    ['/library', 'library', {}],
    [`/library/${ulid}`, 'resource', { ulid }],
    ['/radio', 'radio', {}],
    ['/notebook', 'notebook', {}],
    ['/link/0123456789abcdef', 'link', { hash: '0123456789abcdef', idx: undefined }],
    ['/link/0123456789abcdef/4', 'link', { hash: '0123456789abcdef', idx: 4 }],
    ['/reading/a-plan', 'schedule', { type: 'reading', permalink: 'a-plan', ulid: undefined }],
    ['/Library', 'bible', { book: 'Library', chapter: undefined, verse: undefined }],
    ['/John/3/16?iso3=eng#top', 'bible', { book: 'John', chapter: 3, verse: 16 }],
    // Custom schemes: the host is the first path segment.
    ['scrollwick://link/0123456789abcdef/2', 'link', { hash: '0123456789abcdef', idx: 2 }],
    ['bible://John/3/16', 'bible', { book: 'John', chapter: 3, verse: 16 }],
    ['bible://library', 'library', {}],
    ['swk://notebook', 'notebook', {}],
    ['swk://reading/a-plan?x=1', 'schedule', { type: 'reading', permalink: 'a-plan', ulid: undefined }],
    // Web addresses keep their path whatever their host.
    ['https://scrollwick.app/radio', 'radio', {}],
  ])('%s matches %s', (address, name, bindings) => {
    const { router, shown } = systemRouter();
    router.match(address);
    expect(shown).toEqual([[name, bindings]]);
  });

  it('inside the host, reads its own origin as a page address and the deep-link scheme "swk" by its host', () => {
    const shown: string[] = [];
    class HostRouter extends Router {
      protected override location() {
        return { protocol: 'swk:', origin: 'swk://app', href: 'swk://app/', pathname: '/', search: '' };
      }
    }
    const router = new HostRouter()
      .pattern('book', /[\w\s]+/)
      .pattern('chapter', /\d{1,3}/)
      .route('library', '/library', () => void shown.push('library'))
      .route('bible', '/:book?/:chapter?', (bindings) => void shown.push(`bible ${bindings.book} ${bindings.chapter}`));
    expect(router.pathOf('swk://app/John/3')).toBe('/John/3');
    expect(router.pathOf('swk://library')).toBe('/library');
    expect(router.pathOf('SWK://APP/John')).toBe('/John');
    expect(router.find('swk://library')?.route.name).toBe('library');
    expect(router.find('swk://app/John/3')?.bindings).toEqual({ book: 'John', chapter: 3 });
  });

  it('tries routes by specificity, ties in registration order', () => {
    const { router } = systemRouter();
    expect(router.ordered().map((route) => route.name)).toEqual([
      'library',
      'radio',
      'notebook',
      'library-category',
      'resource',
      'link',
      'bible-language',
      'schedule',
      'bible',
    ]);
    expect([specificity('/link/:hash/:idx?'), specificity('/:book?/:chapter?/:verse?'), specificity('/library')]).toEqual([102, 303, 0]);
  });

  it.each([
    ['a malformed percent escape', '/John%E0%A4%A/3'],
    ['a lone percent sign', '/%'],
    ['an address of no route', '/a/b/c/d/e'],
  ])('runs the fallback for %s, and shows nothing', (_case, address) => {
    const { router, shown } = systemRouter();
    let fellBack = 0;
    router.fallback(() => fellBack++);
    expect(() => router.match(address)).not.toThrow();
    expect(shown).toEqual([]);
    expect(fellBack).toBe(1);
  });

  it('fails clearly for an unregistered route or parameter pattern', () => {
    const router = new Router().route('x', '/x/:nope', () => {});
    expect(() => router.match('/x/1')).toThrow('No pattern defined for "nope"');
    expect(() => router.push('missing')).toThrow('Route missing not registered.');
  });
});

describe('router history and addresses', () => {
  it('pushes the browser state and address, runs the action, and keeps the last 10 in its own history', () => {
    const { router, shown } = systemRouter();
    for (let chapter = 1; chapter <= 11; chapter++) router.push('bible', { book: 'John', chapter });
    expect(window.location.pathname).toBe('/John/11');
    expect(window.history.state).toEqual({ name: 'bible', bindings: { book: 'John', chapter: 11 } });
    expect(shown).toHaveLength(11);
    expect(router.history).toHaveLength(10);
    expect(router.history[0].bindings.chapter).toBe(2);
  });

  it.each([
    [{ book: 43, chapter: 3 }, '/43/3?iso3=eng'],
    [{ book: 43, chapter: 3, search: {} }, '/43/3'],
    [{ book: 43, chapter: 3, search: { q: ' ' } }, '/43/3'],
    [{ book: 43, chapter: 3, search: { q: 'light & love' } }, '/43/3?q=light+%26+love'],
    [{}, '/?iso3=eng'],
  ])('url of the Bible pattern with %j is %s', (bindings, address) => {
    window.history.replaceState(null, '', '/?iso3=eng');
    expect(new Router().url('/:book?/:chapter?/:verse?', bindings as Bindings)).toBe(address);
  });

  it('refuses to build an address without a required parameter', () => {
    expect(() => new Router().url('/link/:hash/:idx?', { idx: 2 })).toThrow(/hash/);
  });

  it('replace keeps the query, runs no action and leaves its own history alone', () => {
    const { router, shown } = systemRouter();
    window.history.replaceState(null, '', '/John/3?keywords=grace');
    router.replace('bible', { book: 'John', chapter: 4, search: { keywords: 'other' } });
    expect(window.location.pathname + window.location.search).toBe('/John/4?keywords=grace');
    expect(window.history.state).toEqual({ name: 'bible', bindings: { book: 'John', chapter: 4, search: { keywords: 'grace' } } });
    expect(shown).toEqual([]);
    expect(router.history).toEqual([]);
  });

  it('clearSearch drops the query from the address and the state', () => {
    const router = new Router();
    window.history.replaceState({ name: 'bible', bindings: { book: 'John', search: { q: 'x' } } }, '', '/John?q=x');
    router.clearSearch();
    expect(window.location.search).toBe('');
    expect(window.history.state).toEqual({ name: 'bible', bindings: { book: 'John' } });
  });

  it('listen matches the first address, hands back-navigation to its handler only, and stops', () => {
    const { router, shown } = systemRouter();
    const seen: unknown[] = [];
    const later: unknown[] = [];
    const stop = router.listen('/radio', (event) => seen.push(event.state));
    window.addEventListener('popstate', () => later.push(1));
    expect(shown.map(([name]) => name)).toEqual(['radio']);
    window.dispatchEvent(new PopStateEvent('popstate', { state: { name: 'notebook' } }));
    expect(seen).toEqual([{ name: 'notebook' }]);
    expect(later).toEqual([]);
    stop();
    window.dispatchEvent(new PopStateEvent('popstate', { state: null }));
    expect(seen).toHaveLength(1);
  });
});
