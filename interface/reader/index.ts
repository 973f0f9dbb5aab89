// The reader: the Bible screen with its chapter and verse views, and the three pickers (loaded on
// demand).
import type { Stage } from '../shell/stage';
import type { BibleViews } from '../bible/providers';
import { BibleScreen } from './BibleScreen';
import { chapterIncludes } from './ChapterView';
import { SelectLanguageSheet, SelectPassageSheet, SelectVoiceSheet } from './deferred';

export * from './BibleScreen';
export * from './ChapterView';
export * from './VerseView';
export * from './shapes';
export * from './useVerseSelection';
export * from './utils';

/** Registers the screen and the sheets of the reader on the window's stage. */
export function registerReader(stage: Pick<Stage, 'register'>): void {
  stage.register('screen-bible', BibleScreen);
  stage.register('sheet-location', SelectPassageSheet);
  stage.register('sheet-translation', SelectLanguageSheet);
  stage.register('sheet-voices', SelectVoiceSheet);
}

/** What the Bible provider of a window that shows passages is given. */
export const readerViews: BibleViews = { register: registerReader, chapterIncludes };
