// The header's search bar and its dropdown: takes a term, runs searches through the service
// "search", keeps the term and settings in the window's query string, and shows the results,
// history, help or settings view.
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useHotkeys } from '../framework/hotkeys';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { BibleStore } from '../bible/BibleStore';
import { withMinimumDelay } from './delay';
import type { SearchMeta, SearchResult } from './SearchRequest';
import type { SearchService } from './SearchService';
import { onDemand } from '../framework/onDemand';
import { SearchBar, type SearchHandOver } from './box';
import { displayFacet, facetTotal, mergeResults, searchFailure, termTooLong, type SearchFailure } from './results';
import { cursorFromLink, settingsFromAddress, settingsFromParams, settingsToParams } from './address';
import type { SearchSettings } from './settings';
import { useSearchParams } from './useSearchParams';

// The dropdown's views load when the box is first pointed at, focused or typed in; the box itself
// is on the first screen.
const loadViews = () => import('./SearchViews');
const loadResults = () => import('./SearchResults');
const preloadDropdown = () => void Promise.all([loadViews(), loadResults()]).catch(() => {});
const SearchDropdown = onDemand(() => loadViews().then((views) => views.SearchDropdown), 'SearchDropdown');
const SearchSkeleton = onDemand(() => loadViews().then((views) => views.SearchSkeleton), 'SearchSkeleton');
const SearchHelp = onDemand(() => loadViews().then((views) => views.SearchHelp), 'SearchHelp');
const SearchHistoryView = onDemand(() => loadViews().then((views) => views.SearchHistoryView), 'SearchHistoryView');
const SearchSettingsView = onDemand(() => loadViews().then((views) => views.SearchSettingsView), 'SearchSettingsView');
const SearchResults = onDemand(() => loadResults().then((views) => views.SearchResults), 'SearchResults');
const SearchFailureView = onDemand(() => loadResults().then((views) => views.SearchFailureView), 'SearchFailureView');

export const SEARCH_MIN_DURATION = 2000;
export const SEARCH_REVEAL_DELAY = 250;

export type SearchView = 'help' | 'history' | 'results' | 'settings';
type Views = Record<SearchView, boolean>;
const NO_VIEWS: Views = { help: false, history: false, results: false, settings: false };

/** The facets a search asks for, by the chosen facet. */
export function facetsFor(facet: string | null): string[] {
  if (facet === null) return ['bible', 'reference', 'note', 'library'];
  if (facet === 'bible') return ['bible', 'reference', 'library'];
  return [facet];
}

export interface SearchPanelProps {
  isOpen?: boolean;
  setIsOpen?: (open: boolean) => void;
  forceOpen?: boolean;
  lockedFacet?: string | null;
  allowLockedFacetBack?: boolean;
  autoFocus?: boolean;
  /** What the light box of the first screen held when this panel took its place. */
  handOver?: SearchHandOver | null;
}

export function SearchPanel({
  isOpen,
  setIsOpen = () => {},
  forceOpen = false,
  lockedFacet = null,
  allowLockedFacetBack = false,
  autoFocus = true,
  handOver = null,
}: SearchPanelProps) {
  const container = useContext(ApplicationContext);
  const service = useReactiveService<SearchService>('search');
  const { params, setParam, clearParams } = useSearchParams();

  const [term, setTerm] = useState(handOver?.term ?? '');
  // The term the shown results answer, which the field's text may have moved on from.
  const [searched, setSearched] = useState('');
  const [failure, setFailure] = useState<SearchFailure | null>(null);
  const [moreFailure, setMoreFailure] = useState<SearchFailure | null>(null);
  const [facet, setFacet] = useState<string | null>(lockedFacet);
  const [results, setResults] = useState<SearchResult[]>([]);
  const [meta, setMeta] = useState<SearchMeta | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const [searching, setSearching] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [expanded, setExpanded] = useState(forceOpen);
  const [revealed, setRevealed] = useState(forceOpen);
  const [showPanel, setShowPanel] = useState(false);
  const [views, setViews] = useState<Views>(NO_VIEWS);
  const [placeholder, setPlaceholder] = useState('Search');
  const [inputDisabled, setInputDisabled] = useState(false);

  const panel = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  // Values that callbacks started earlier must read as they are now.
  const live = useRef({ term, searched, facet, cursor, results, failure, showPanel, views });
  live.current = { term, searched, facet, cursor, results, failure, showPanel, views };
  // Set at once when a search or load-more starts, before any render.
  const busy = useRef({ searching: false, loadingMore: false });
  const lastKeywords = useRef<string | null>(null);
  const ready = useRef<Promise<void> | null>(null);

  const canWiden = facet !== null && (lockedFacet === null || allowLockedFacetBack);

  const later = (ms: number, fn: () => void) => {
    if (ms <= 0) fn();
    else timers.current.push(setTimeout(fn, ms));
  };
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const showView = useCallback((view: SearchView | null) => {
    setViews(view === null ? NO_VIEWS : { ...NO_VIEWS, [view]: true });
  }, []);
  const viewOff = (view: SearchView) => setViews((v) => ({ ...v, [view]: false }));

  const language = () => {
    const bible = container?.bound('bible') ? container.make<BibleStore>('bible') : null;
    return bible?.primary()?.state.language ?? 'eng';
  };

  const loadBooks = useCallback(async () => {
    const bible = container?.bound('bible') ? container.make<BibleStore>('bible').primary() : null;
    return bible ? bible.getBooks() : [];
  }, [container]);

  const request = (text: string, chosen: string | null, extra: { cursor?: string | null } = {}) => {
    const settings = service.settings;
    return withMinimumDelay(
      service.search(language(), text, facetsFor(chosen), {
        max: settings.max,
        order: String(settings.order),
        group: chosen === 'note' ? null : settings.group,
        ...extra,
      }),
      SEARCH_MIN_DURATION,
    );
  };

  // ---- operations ----

  const expand = (show = true, tell = true) => {
    if (!forceOpen && tell) setIsOpen(true);
    setExpanded(true);
    setShowPanel(show);
    setInputDisabled(false);
  };

  const collapse = () => {
    const wasShowing = live.current.views.history || live.current.views.results || live.current.views.help;
    setShowPanel(false);
    viewOff('history');
    setPlaceholder('Search');
    if (forceOpen) return;
    if (wasShowing) {
      later(400, () => setExpanded(false));
      later(500, () => setIsOpen(false));
    } else {
      setExpanded(false);
      later(150, () => setIsOpen(false));
    }
  };

  const runSearch = async (text: string, chosen: string | null = live.current.facet, show = true) => {
    if (text === '' || busy.current.searching) return;
    const tooLong = termTooLong(text);
    if (tooLong) {
      setResults([]);
      setMeta(null);
      setCursor(null);
      setMoreFailure(null);
      setFailure(tooLong);
      setSearched(text);
      setShowPanel(show);
      showView('results');
      return;
    }
    busy.current.searching = true;
    preloadDropdown();
    await (ready.current ?? Promise.resolve());
    const settings: SearchSettings = service.settings;
    lastKeywords.current = text;
    for (const [key, value] of Object.entries(settingsToParams(text, settings))) setParam(key, value);
    input.current?.blur();
    setShowPanel(show);
    setSearching(true);
    setViews((v) => ({ ...v, results: false, help: false }));
    setInputDisabled(false);
    setResults([]);
    setMeta(null);
    setCursor(null);
    setFailure(null);
    setMoreFailure(null);
    setSearched(text);
    try {
      const reply = await request(text, chosen);
      setResults(Array.isArray(reply.data) ? reply.data : []);
      setMeta(reply.meta ?? null);
      setCursor(cursorFromLink(reply.links?.next));
    } catch (error) {
      console.error('Search failed.', error);
      setFailure(searchFailure(error));
    } finally {
      if (show) showView('results');
      busy.current.searching = false;
      setSearching(false);
    }
  };

  const loadMore = async () => {
    if (busy.current.loadingMore) return;
    busy.current.loadingMore = true;
    setLoadingMore(true);
    setMoreFailure(null);
    const { searched: text, facet: chosen, cursor: from } = live.current;
    try {
      const reply = await request(text, chosen, { cursor: from });
      setCursor(cursorFromLink(reply.links?.next));
      setMeta(reply.meta ?? null);
      setResults((old) => mergeResults(old, Array.isArray(reply.data) ? reply.data : []));
    } catch (error) {
      console.error('Loading more results failed.', error);
      setMoreFailure(searchFailure(error));
    } finally {
      busy.current.loadingMore = false;
      setLoadingMore(false);
    }
  };

  const showHistory = () => {
    setShowPanel(true);
    showView('history');
    setPlaceholder('Search History');
    setInputDisabled(true);
  };
  const showSettings = () => {
    setShowPanel(true);
    showView('settings');
    setPlaceholder('Search Settings');
    setInputDisabled(true);
  };
  const showHelp = () => {
    setShowPanel(true);
    showView('help');
    setInputDisabled(false);
  };

  /** Steps back from a view, or widens the facet. */
  const stepBack = (widen: boolean) => {
    setPlaceholder('Search');
    setInputDisabled(false);
    const v = live.current.views;
    if (v.settings || v.help) showView(live.current.facet !== null ? 'results' : null);
    else if (v.history) showView(null);
    else if (widen) setFacet(null);
  };
  const back = () => stepBack(canWiden);

  const clear = () => {
    setTerm('');
    clearParams();
    lastKeywords.current = null;
    void service.updateSettings({ group: [] });
    input.current?.focus();
  };

  // ---- responses to changes ----

  // Settings given in the address are read once, before any search of this panel runs.
  useEffect(() => {
    ready.current = (async () => {
      await service.ensureLoaded();
      const read = settingsFromParams(params, (message, error) => console.warn(message, error));
      if (read) await service.updateSettings(settingsFromAddress(service.settings, read));
    })().catch((error) => console.error('Could not apply the search settings of the address.', error));
  }, []);

  // The field takes the focus and caret the light box had, before any further key reaches the page.
  useLayoutEffect(() => {
    const field = input.current;
    if (!handOver?.caret || !field) return;
    field.focus();
    field.setSelectionRange(...handOver.caret);
  }, []);

  // Presses made before this panel's code was there.
  useEffect(() => {
    for (const asked of handOver?.asked ?? []) {
      if (asked === 'open') expand();
      else if (asked === 'search') void runSearch(handOver!.term);
      else if (asked === 'history') showHistory();
      else if (asked === 'settings') showSettings();
      else if (asked === 'help') showHelp();
      else back();
    }
  }, []);

  // Only a change: at mount the facet already starts locked, and a Back pressed on the light box
  // before this panel came (run above) has widened it.
  const lockedWas = useRef(lockedFacet);
  useEffect(() => {
    if (lockedWas.current === lockedFacet) return;
    lockedWas.current = lockedFacet;
    setFacet(lockedFacet);
  }, [lockedFacet]);

  const keywords = params.keywords ?? '';
  useEffect(() => {
    if (keywords === '' || keywords === lastKeywords.current) return;
    lastKeywords.current = keywords;
    setTerm(keywords);
    const show = live.current.showPanel;
    if (show) expand();
    if (!live.current.views.settings) void runSearch(keywords, live.current.facet, show);
  }, [keywords]);

  const wasOpen = useRef(isOpen);
  useEffect(() => {
    if (wasOpen.current !== false && isOpen === false) {
      collapse();
      showView(null);
      setFacet(lockedFacet);
      lastKeywords.current = null;
      clearParams();
    }
    wasOpen.current = isOpen;
  }, [isOpen]);

  useEffect(() => {
    if (forceOpen) expand();
  }, [forceOpen]);

  useEffect(() => {
    viewOff('history');
    if (term === '') {
      viewOff('results');
      setResults([]);
      setMeta(null);
      setCursor(null);
      setFailure(null);
      setMoreFailure(null);
    }
  }, [term]);

  useEffect(() => {
    if (views.history && service.history.length === 0) back();
  }, [service.history.length, views.history]);

  useEffect(() => {
    if (!expanded) {
      setRevealed(false);
      return;
    }
    if (forceOpen) {
      setRevealed(true);
      return;
    }
    const timer = setTimeout(() => setRevealed(true), SEARCH_REVEAL_DELAY);
    return () => clearTimeout(timer);
  }, [expanded, forceOpen]);

  useEffect(() => {
    if (revealed && !views.settings && !views.history && !views.help && results.length > 0) setViews((v) => (v.results ? v : { ...v, results: true }));
  }, [revealed, views.settings, views.history, views.help, results.length]);

  // Not on at mount: a term handed over from the light box waits for its Enter.
  const settingsWasOn = useRef(false);
  useEffect(() => {
    if (settingsWasOn.current !== false && !views.settings) void runSearch(live.current.term);
    settingsWasOn.current = views.settings;
  }, [views.settings]);

  // A press outside the panel (and outside the book filter's menu, which lies outside it).
  useEffect(() => {
    const outside = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || panel.current?.contains(target) || target.closest?.('[data-pill-select-menu]')) return;
      setPlaceholder('Search');
      setInputDisabled(false);
      const v = live.current.views;
      const chosen = live.current.facet;
      if (v.settings || v.help) showView(chosen !== null ? 'results' : null);
      else if (v.history) showView(null);
      else if (chosen !== null && (lockedFacet === null || chosen !== lockedFacet)) setFacet(null);
      setShowPanel(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [lockedFacet, showView]);

  useHotkeys('mod+k', (event) => {
    event.preventDefault();
    expand();
    later(0, () => input.current?.focus());
  });

  useEffect(() => {
    if (expanded && autoFocus && !forceOpen) input.current?.focus();
  }, [expanded]);

  // ---- view ----

  const onResultClick = () => {
    if (forceOpen) viewOff('results');
    else collapse();
  };

  // More exists when the service gave a next page and holds more of the chosen facet than are shown.
  const shownFacet = facet === null ? null : displayFacet(facet);
  const facetRows = shownFacet === null ? 0 : results.filter((result) => displayFacet(result.facet) === shownFacet).length;
  const hasMoreResults = shownFacet !== null && cursor !== null && facetTotal(meta, shownFacet) > facetRows;
  const leftIsBack = views.history || views.settings || views.help || canWiden;

  return (
    <div
      ref={panel}
      className="relative w-full"
      data-search-panel=""
      onClick={() => setShowPanel(true)}
      onPointerEnter={preloadDropdown}
      onFocusCapture={preloadDropdown}
      onKeyDownCapture={preloadDropdown}
    >
      <SearchBar
        expanded={expanded}
        input={input}
        value={views.history || views.settings ? '' : term}
        placeholder={placeholder}
        inputDisabled={inputDisabled}
        leftIsBack={leftIsBack}
        noHistory={service.history.length === 0}
        facet={facet !== null && !views.settings ? facet : null}
        clearable={!views.history && !views.settings && term !== ''}
        settingsOn={views.settings}
        helpOn={views.help}
        onExpand={() => expand()}
        onBack={back}
        onHistory={showHistory}
        onChange={setTerm}
        onFocus={() => {
          if (live.current.results.length > 0 || live.current.failure) {
            setShowPanel(true);
            showView('results');
          }
        }}
        onEnter={() => {
          if (!inputDisabled) void runSearch(live.current.term);
        }}
        onClear={clear}
        onSettings={views.settings ? back : showSettings}
        onHelp={views.help ? () => viewOff('help') : showHelp}
      />
      {expanded && (searching || (showPanel && (views.results || views.help || views.history || views.settings))) ? (
        <SearchDropdown>
          {searching ? <SearchSkeleton /> : null}
          {revealed && showPanel && views.results && !searching ? (
            failure ? (
              <SearchFailureView failure={failure} onRetry={() => void runSearch(searched)} />
            ) : results.length > 0 ? (
              <SearchResults
                results={results}
                meta={meta}
                facet={shownFacet}
                term={searched}
                selectFacet={(chosen) => setFacet(chosen)}
                onClick={onResultClick}
                hasMoreResults={hasMoreResults}
                loadMore={() => void loadMore()}
                loading={loadingMore}
                failure={moreFailure}
              />
            ) : (
              <p className="py-2 text-sm text-dark-gray dark:text-mid-gray">No results were found</p>
            )
          ) : null}
          {showPanel && views.help ? <SearchHelp /> : null}
          {showPanel && views.history ? (
            <SearchHistoryView
              history={service.history}
              onPick={(picked) => {
                setTerm(picked);
                viewOff('history');
                setPlaceholder('Search');
                setInputDisabled(false);
                void runSearch(picked);
              }}
              onClear={() => void service.clearHistory()}
            />
          ) : null}
          {showPanel && views.settings ? (
            <SearchSettingsView
              settings={service.settings}
              update={(partial) => void service.updateSettings(partial)}
              books={loadBooks}
            />
          ) : null}
        </SearchDropdown>
      ) : null}
    </div>
  );
}

