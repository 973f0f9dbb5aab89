import { describe, expect, test } from 'vitest';
import { ExplorerRequest, ExplorerService, phrasePattern } from './explorer';

describe('ExplorerRequest', () => {
  test('facets, languages (the given one first, each once) and verses, in that order', () => {
    const request = new ExplorerRequest().iso3('eng', ['spa', 'eng']).verse(['43003016', '', '43003017']);
    expect(request.path()).toBe('/explorer?facets%5B%5D=crossref&facets%5B%5D=note&facets%5B%5D=library&iso3%5B%5D=eng&iso3%5B%5D=spa&query%5B%5D=43003016&query%5B%5D=43003017');
  });

  test('no verses: nothing is sent', async () => {
    expect(await new ExplorerService().explore([], 'eng')).toEqual({ data: {} });
  });
});

describe('the phrase pattern', () => {
  const find = (phrase: string, text: string) => [...text.matchAll(phrasePattern(phrase))].map((m) => m[0]);
  test.each([
    ['the way of the Lord', 'Make straight “the way of the Lord,” as Isaiah said', ['“the way of the Lord,”']],
    ['love', 'God is love. Beloved, lovers of love!', ['love.', 'love!']],
    ['a.b', 'a.b and axb', ['a.b']],
    ['(x', 'see (x and x', ['(x']],
    ['LORD', 'the Lord is my shepherd', ['Lord']],
  ])('%s in %s', (phrase, text, found) => {
    expect(find(phrase, text)).toEqual(found);
  });
});
