import { describe, expect, it } from 'vitest';
import { keysText, reportText, unsavedText } from './storageNotice';

describe('storage damage in words', () => {
  it.each([
    [{ whole: true, lost: [] }, 'Your saved data could not be read and starts afresh. A copy of the damaged file was kept.'],
    [{ lost: ['notes', 'preferences:bible-x', 'preferences'] }, 'Some saved data could not be read and was lost: notes, preferences. A copy of the damaged file was kept.'],
    [{ lost: [], unnamed: true }, 'Some saved data could not be read and was lost. A copy of the damaged file was kept.'],
    [{ lost: [] }, null],
  ])('the host report %j reads %j', (report, text) => {
    expect(reportText(report)).toBe(text);
  });

  it('names the stores of damaged values', () => {
    expect(keysText(['search-history', 'markings'])).toBe('Some saved data could not be read: search history, highlights and bookmarks. It was kept aside.');
    expect(unsavedText(['notes', 'preferences:main'])).toBe("Couldn't save your notes, preferences: there is no room left to store it.");
  });
});
