// The addresses that open a passage, and the screen and sheets of the reader, as data and pure
// actions that the router and the stage register at boot.
import { systemClock, type Clock } from '../data/ports';
import type { Bible } from './Bible';
import type { ScreenStage } from './ports';

export const BIBLE_SCREEN = 'screen-bible';

/** Stage keys the Bible provider registers components under. */
export const BIBLE_STAGE_KEYS = Object.freeze([BIBLE_SCREEN, 'sheet-location', 'sheet-translation', 'sheet-voices'] as const);

/** Named parameter patterns of the Bible routes. */
export const BIBLE_ROUTE_PATTERNS: Readonly<Record<'book' | 'chapter' | 'verse' | 'lang', RegExp>> = Object.freeze({
  book: /[\w\s]+/,
  chapter: /\d{1,3}/,
  verse: /\d{1,3}/,
  lang: /\w{3}/,
});

/** In registration order. "bible-language" is the more specific pattern and is tried first. */
export const BIBLE_ROUTES = Object.freeze([
  { name: 'bible-language', pattern: '/:lang/:book/:chapter/:verse?' },
  { name: 'bible', pattern: '/:book?/:chapter?/:verse?' },
] as const);

type Param = string | number | null | undefined;

export interface PassageBindings {
  book?: Param;
  chapter?: Param;
  verse?: Param;
  [key: string]: unknown;
}

export interface LanguageBindings extends PassageBindings {
  lang?: Param;
}

/** What an address of the language route means. */
export type LanguageRouteReading =
  | { language: string; passage: PassageBindings }
  | { language: null; passage: PassageBindings };

const CHAPTER_OR_VERSE = /^\d{1,3}$/;

/**
 * A three-character first segment names a language only when it is a known language code.
 * Otherwise the address is a passage: "/gen/1/1" and "/rom/8/28" name a book, its chapter and
 * verse; when the segments cannot be read that way ("/xyz/john/3"), the unknown code is ignored
 * and the rest opens in the current translation.
 */
export function readLanguageRoute(
  bindings: LanguageBindings,
  isKnownLanguage: (code: string) => boolean,
): LanguageRouteReading {
  const lang = bindings.lang === null || bindings.lang === undefined ? '' : String(bindings.lang);
  const { book, chapter, verse } = bindings;
  if (lang !== '' && isKnownLanguage(lang)) return { language: lang, passage: { book, chapter, verse } };
  const shifts = !present(verse) && present(book) && CHAPTER_OR_VERSE.test(String(book));
  if (lang !== '' && shifts) {
    return { language: null, passage: { book: lang, chapter: book, verse: chapter } };
  }
  return { language: null, passage: { book, chapter, verse } };
}

function present(value: Param): boolean {
  return value !== null && value !== undefined && value !== '';
}

function asNumber(value: Param): number | null {
  if (typeof value === 'number') return Number.isInteger(value) ? value : null;
  if (typeof value === 'string' && /^\d+$/.test(value)) return Number.parseInt(value, 10);
  return null;
}

/** What the Bible routes use of the Bible store. */
export interface PassageStore {
  load(): Promise<unknown>;
  isLoaded(): boolean;
  bible(): Bible | null;
  changeBible(language: string): unknown;
}

export interface BibleRouteContext {
  store: PassageStore;
  stage: ScreenStage;
  /** Whether a code names a language the service offers (the languages list). */
  isKnownLanguage(code: string): boolean;
  clock?: Clock;
  /** Starts loading the model's current chapter while the screen that shows it is being built. */
  preload?(model: Bible): void;
}

/** The router's fallback and the address "/": the Bible screen without props. */
export function showBibleScreen(stage: ScreenStage): void {
  stage.popScreen();
  stage.pushScreen(BIBLE_SCREEN);
}

/**
 * The Bible screen at the chapter the window's record holds, shown once the record is read (at once
 * when it is), so that the screen never asks for the default chapter first. That chapter is asked
 * for before the screen renders, so its answer and the render overlap; the reader takes it over.
 */
export function showCurrentChapter(context: BibleRouteContext): void {
  const { store, preload, stage } = context;
  const show = () => {
    const model = store.bible();
    if (model) preload?.(model);
    showBibleScreen(stage);
  };
  if (store.isLoaded()) show();
  else store.load().then(show, () => showBibleScreen(stage));
}

/**
 * The route "bible": move the visible translation to the passage and show it. A book given by name
 * is looked up in the translation's book list; a name no book has gives book 1. When the book list
 * cannot be loaded the reader stays where it is.
 */
export async function openPassage(context: BibleRouteContext, bindings: PassageBindings): Promise<void> {
  const { store, stage } = context;
  if (!present(bindings.book)) {
    showCurrentChapter(context);
    return;
  }
  await store.load();
  const model = store.bible();
  let book = asNumber(bindings.book);
  const chapter = asNumber(bindings.chapter);
  const verse = asNumber(bindings.verse);
  let resolved = true;
  if (book === null && model) {
    try {
      book = (await model.findBook(String(bindings.book)))?.id ?? 1;
    } catch {
      resolved = false;
    }
  }
  if (model && resolved && book !== null) {
    const changesBook = book !== model.book();
    model.book(book);
    // A new book without a chapter opens at its start: the old chapter number may not exist there.
    if (chapter !== null) model.chapter(chapter);
    else if (changesBook) model.chapter(1);
  }
  if (model && context.preload) {
    context.preload(model);
    // The request is sent a few promise steps later; building the screen first would hold it back
    // for the whole render, so the screen waits one task for it to leave.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  stage.popScreen();
  stage.pushScreen(BIBLE_SCREEN, {
    props: {
      book: model?.book() ?? book,
      chapter: model?.chapter() ?? chapter,
      verse,
      visit: (context.clock ?? systemClock).now(),
    },
  });
}

/** The route "bible-language": switch the visible translation, then open the passage. */
export async function openLanguagePassage(context: BibleRouteContext, bindings: LanguageBindings): Promise<void> {
  const reading = readLanguageRoute(bindings, context.isKnownLanguage);
  if (reading.language !== null) {
    await context.store.load();
    context.store.changeBible(reading.language);
  }
  await openPassage(context, reading.passage);
}

export interface RouteDefinition {
  name: string;
  pattern: string;
  action: (bindings: Record<string, unknown>) => Promise<void>;
}

/** The two routes with their actions bound to a window's services, in registration order. */
export function bibleRoutes(context: BibleRouteContext): RouteDefinition[] {
  return [
    { ...BIBLE_ROUTES[0], action: (b) => openLanguagePassage(context, b as LanguageBindings) },
    { ...BIBLE_ROUTES[1], action: (b) => openPassage(context, b as PassageBindings) },
  ];
}
