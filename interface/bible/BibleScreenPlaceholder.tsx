// A plain Bible screen: the visible translation's current chapter as rows of text, so a window
// shows real text while the reader's own views are built. It loads the chapter whenever the
// visible translation moves and shows nothing but the text.
import { useEffect, useState } from 'react';
import { useService } from '../framework/react';
import { BibleStore, type BibleStoreState } from './BibleStore';
import type { Verse } from './verses';

interface Loaded {
  key: string;
  title: string;
  verses: Verse[];
}

function visibleLanguage(state: BibleStoreState, swapped: boolean): string {
  return swapped && state.secondary !== null ? state.secondary : state.primary;
}

/** The text without the asterisks that mark italics. */
function plain(text: string | null | undefined): string {
  return (text ?? '').replace(/\*/g, '');
}

export function BibleScreenPlaceholder() {
  const store = useService<BibleStore>(BibleStore);
  const swapped = store.swapped();
  const model = store.useStore((state) => {
    const language = visibleLanguage(state, swapped);
    return state.bibles.find((m) => m.state.language === language) ?? null;
  });
  const language = model?.state.language ?? '';
  const book = model?.state.book ?? 0;
  const chapter = model?.state.chapter ?? 0;
  const key = `${language}:${book}:${chapter}`;
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failedKey, setFailedKey] = useState<string | null>(null);

  useEffect(() => {
    if (!model) return;
    const controller = new AbortController();
    model.verses(['meta'], [], { signal: controller.signal }).then(
      (reply) => {
        if (controller.signal.aborted) return;
        const name = reply.meta?.book?.canonical ?? model.getBook(book)?.canonical ?? '';
        setLoaded({ key, title: `${name} ${chapter}`.trim(), verses: Array.isArray(reply.data) ? reply.data : [] });
      },
      (error) => {
        if (controller.signal.aborted) return;
        console.error('Failed to load the chapter.', error);
        setFailedKey(key);
      },
    );
    return () => controller.abort();
    // The model object is replaced on every change; only a move of the passage loads again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const current = loaded?.key === key ? loaded : null;
  return (
    <div data-screen="bible" className="h-full w-full overflow-y-auto px-6 py-8" dir={model?.isRTL ? 'rtl' : 'ltr'}>
      {current ? (
        <article className="mx-auto max-w-2xl" lang={language}>
          <h1 className="mb-4 text-xl font-bold">{current.title}</h1>
          {current.verses.map((verse, index) => (
            <p key={verse.vx} id={`${language}-${verse.vx}`} className="mb-2">
              {verse.heading ? <span className="block font-bold">{plain(verse.heading)}</span> : null}
              <sup className="mr-1 opacity-60">{typeof verse.id === 'number' ? verse.id : index + 1}</sup>
              <span data-vx={verse.vx}>{plain(verse.content)}</span>
            </p>
          ))}
        </article>
      ) : failedKey === key ? (
        <p className="p-4 text-center opacity-60">This chapter could not be loaded.</p>
      ) : null}
    </div>
  );
}
