// The dropdown's frame and its history, help and settings views.
import { useEffect, useState, type ReactNode } from 'react';
import { m } from '../framework/motion';
import { headline } from '../framework/words';
import { TrashIcon } from '../assets/icons';
import { BookFilter } from './BookFilter';
import { bookFilterOptions } from './groups';
import { SEARCH_MAX_CHOICES, type SearchSettings } from './settings';
import { PANEL_SPRING } from './box';


export function SearchDropdown({ children }: { children: ReactNode }) {
  return (
    <m.div
      data-search-dropdown=""
      initial={{ scaleY: 0, opacity: 0 }}
      animate={{ scaleY: 1, opacity: 1 }}
      transition={PANEL_SPRING}
      style={{ transformOrigin: 'top' }}
      className="absolute left-0 top-full z-40 mt-2 w-full max-w-[500px] overflow-hidden rounded-2xl bg-default shadow-lg ring-1 ring-light-gray dark:ring-darker-gray"
    >
      <div
        className="hide-scrollbar max-h-[65vh] overflow-y-auto p-3"
        style={{ maskImage: 'linear-gradient(to bottom, transparent, black 12px, black calc(100% - 12px), transparent)' }}
      >
        {children}
      </div>
    </m.div>
  );
}

export function SearchSkeleton() {
  return (
    <div data-search-skeleton="" className="flex flex-col gap-3 py-1">
      {[0, 1].map((row) => (
        <div key={row} className="flex animate-pulse gap-3">
          <div className="h-4 w-[40%] rounded bg-light-gray dark:bg-darker-gray" />
          <div className="h-4 flex-1 rounded bg-light-gray dark:bg-darker-gray" />
        </div>
      ))}
    </div>
  );
}

export function SearchHistoryView({ history, onPick, onClear }: { history: string[]; onPick: (term: string) => void; onClear: () => void }) {
  return (
    <div data-search-history="" className="flex flex-col">
      {history.map((term) => (
        <button key={term} type="button" className="truncate rounded-lg px-2 py-2 text-left text-sm text-default hover:bg-light-gray dark:hover:bg-darker-gray" onClick={() => onPick(term)}>
          {term}
        </button>
      ))}
      {history.length > 0 ? (
        <button type="button" className="mt-2 flex items-center gap-2 self-start rounded-full px-3 py-1 text-sm font-bold text-red" onClick={onClear}>
          <TrashIcon className="size-4" />
          Clear History
        </button>
      ) : null}
    </div>
  );
}

const HELP = [
  ['Include Keywords (+)', 'If you want to search for results that must have a certain word, put a plus sign (+) before the word.', '+Adam', 'This means the search results must include the word "Adam."'],
  ['Exclude Keywords (-)', 'To make sure a word is not in your search results, put a minus sign (-) before it.', '-Eve', 'This means the search results should not include the word "Eve."'],
  ['Exact Match (" ")', 'If you want to search for a specific phrase exactly as you typed it, use quotes around the phrase.', '"Adam and Eve"', 'This means the search will only return results that match exactly "Adam and Eve," not variations of those words.'],
  ['Multiple Keywords', 'You can search for multiple words and include results that contain any of them (even if they appear separately). You can separate words with a space or comma.', 'Adam, Eve', 'This means the search will return results that contain either "Adam" or "Eve," or both.'],
  ['Combine Keywords (+ and -)', 'You can combine keywords to include some and exclude others.', 'Adam -Eve', 'This means the search will include results with "Adam" but exclude any results that also contain "Eve."'],
] as const;

const QUICK = [
  '+adam → Only results with the word “adam.”',
  '-eve → Results that do not have the word “eve.”',
  '“adam and eve → Results that match exactly "adam and eve.”',
  'adam, eve → Results with either “adam” or “eve.”',
  'adam -eve   → Results that contain “adam” but not “eve.”',
];

export function SearchHelp() {
  return (
    <div data-search-help="" className="flex flex-col gap-4 text-sm text-default">
      {HELP.map(([heading, explanation, example, meaning]) => (
        <section key={heading} className="flex flex-col gap-1">
          <h3 className="font-bold">{heading}</h3>
          <p>{explanation}</p>
          <p>
            <i>Example:</i> {example}
          </p>
          <p className="text-dark-gray dark:text-mid-gray">{meaning}</p>
        </section>
      ))}
      <section className="flex flex-col gap-1">
        <h3 className="font-bold">Quick Examples:</h3>
        {QUICK.map((line) => (
          <p key={line} className="whitespace-pre">{line}</p>
        ))}
      </section>
    </div>
  );
}

interface SettingsViewProps {
  settings: SearchSettings;
  update: (partial: Partial<SearchSettings>) => void;
  /** The books of the primary translation. */
  books: () => Promise<readonly { id: number; canonical: string }[]>;
}

function Pill({ active, children, onClick }: { active: boolean; children: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={active}
      className={`rounded-full px-3 py-1 text-sm font-bold ${active ? 'bg-orange text-white' : 'bg-light-gray text-default dark:bg-darker-gray'}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function SearchSettingsView({ settings, update, books }: SettingsViewProps) {
  const [list, setList] = useState<readonly { id: number; canonical: string }[]>([]);
  useEffect(() => {
    let live = true;
    books().then(
      (found) => live && setList(found),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [books]);
  if (!settings.order) return null;
  return (
    <div data-search-settings="" className="flex flex-col gap-4 text-sm text-default">
      <section className="flex flex-col gap-2">
        <h3 className="font-bold">Search Order</h3>
        <div className="flex gap-2">
          {['relevance', 'book'].map((order) => (
            <Pill key={order} active={settings.order === order} onClick={() => update({ order })}>
              {headline(order)}
            </Pill>
          ))}
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="font-bold">Search Results</h3>
        <div className="flex gap-2">
          {SEARCH_MAX_CHOICES.map((max) => (
            <Pill key={max} active={settings.max === max} onClick={() => update({ max })}>
              {String(max)}
            </Pill>
          ))}
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="font-bold">Search Within</h3>
        <BookFilter options={bookFilterOptions(list, settings.group)} value={settings.group} onChange={(group) => update({ group })} />
      </section>
    </div>
  );
}
