// The results view: rows grouped by facet with their totals, or one facet's rows with paging.
import { useContext, useEffect, useRef } from 'react';
import { m } from '../framework/motion';
import { ApplicationContext } from '../framework/react';
import { pushKnown } from '../shell/views/services';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { SpinnerIcon } from './icons';
import { FacetPill } from './box';
import type { SearchMeta, SearchResult } from './SearchRequest';
import {
  FACET_WINDOW_KIND,
  SEARCH_GROUP_PREVIEW,
  displayFacet,
  facetLabel,
  facetTotal,
  groupResults,
  resultKey,
  rowCells,
  rowTarget,
  type SearchFailure,
} from './results';

export interface SearchResultsProps {
  results: SearchResult[];
  meta: SearchMeta | null;
  facet: string | null;
  term: string;
  selectFacet: (facet: string) => void;
  onClick?: (() => void) | null;
  hasMoreResults: boolean;
  loadMore: () => void;
  loading: boolean;
  /** Why the last load-more failed, shown in place of its button. */
  failure?: SearchFailure | null;
}

/** A failed search or load-more in words, with a way to ask again where that may help. */
export function SearchFailureView({ failure, onRetry }: { failure: SearchFailure; onRetry: () => void }) {
  return (
    <div role="alert" data-search-failure="" className="flex flex-col items-start gap-2 py-2 text-sm text-default">
      <p>{failure.message}</p>
      {failure.retry ? (
        <button type="button" data-search-retry="" className="rounded-full bg-orange px-4 py-1.5 font-bold text-white" onClick={onRetry}>
          Try Again
        </button>
      ) : null}
    </div>
  );
}

export function SearchResults({ results, meta, facet, term, selectFacet, onClick = null, hasMoreResults, loadMore, loading, failure = null }: SearchResultsProps) {
  const container = useContext(ApplicationContext);

  const open = (result: SearchResult) => {
    const target = rowTarget(result);
    onClick?.();
    if (!target || !container) return;
    if (target.kind === 'sheet') {
      pushKnown(container.make<Stage>('stage'), 'sheet', target.name, { props: target.props });
      return;
    }
    const router = container.make<Router>('router');
    if (!router.routes[target.name]) {
      console.warn(`Nothing is registered to open the route ${target.name}.`);
      return;
    }
    router.push(target.name, target.bindings);
  };

  const groups = groupResults(results, meta);

  if (facet === null) {
    return (
      <div data-search-results="" className="flex flex-col gap-4">
        {groups.map((group) => (
          <section key={group.facet} data-facet-group={group.facet} className="flex flex-col gap-1">
            <button type="button" className="flex items-center justify-between gap-2 py-1" onClick={() => selectFacet(group.facet)}>
              <FacetPill facet={group.facet} />
              <span className="text-sm text-dark-gray dark:text-mid-gray">
                {group.total > SEARCH_GROUP_PREVIEW ? 'All results →' : `${group.rows.length} results`}
              </span>
            </button>
            {group.rows.slice(0, SEARCH_GROUP_PREVIEW).map((result) => (
              <SearchResultItem key={resultKey(result)} result={result} term={term} onOpen={onClick ? open : null} />
            ))}
          </section>
        ))}
      </div>
    );
  }

  const rows = results.filter((result) => displayFacet(result.facet) === facet);
  const total = facetTotal(meta, facet);
  return (
    <div data-search-results="" data-facet={facet} className="relative flex flex-col gap-1 pb-2">
      <p data-search-count="" className="text-sm text-dark-gray dark:text-mid-gray">{`${rows.length} of ${total} results`}</p>
      {rows.map((result, index) => (
        <m.div key={resultKey(result)} initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={{ duration: 0.2 }}>
          <SearchResultItem
            result={result}
            term={term}
            onOpen={onClick ? open : null}
            watch={index === rows.length - 1 ? () => hasMoreResults && !loading && loadMore() : null}
          />
        </m.div>
      ))}
      {/* In the flow after the last row, so it never lies over a row. */}
      {failure && !loading ? (
        <SearchFailureView failure={failure} onRetry={loadMore} />
      ) : hasMoreResults || loading ? (
        <div className="flex justify-center pt-2">
          <button
            type="button"
            data-load-more=""
            disabled={loading}
            className="flex items-center gap-2 rounded-full bg-orange px-4 py-2 text-sm font-bold text-white shadow"
            onClick={() => loadMore()}
          >
            {loading ? <SpinnerIcon className="size-4 animate-spin" /> : null}
            {loading ? 'Searching...' : 'Load More'}
          </button>
        </div>
      ) : null}
    </div>
  );
}

interface ItemProps {
  result: SearchResult;
  term: string;
  onOpen: ((result: SearchResult) => void) | null;
  /** Called when the row comes into view. */
  watch?: (() => void) | null;
}

export function SearchResultItem({ result, term, onOpen, watch = null }: ItemProps) {
  const element = useRef<HTMLDivElement>(null);
  const watchRef = useRef(watch);
  watchRef.current = watch;
  const watching = watch !== null;

  useEffect(() => {
    const node = element.current;
    if (!watching || !node || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) watchRef.current?.();
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, [watching]);

  const facet = displayFacet(result.facet);
  const cells = rowCells(result.facet, result.item ?? {}, term);
  if (!cells) return null;
  const link = FACET_WINDOW_KIND[facet] === 'resource' && result.item?.type === 'collection' ? null : FACET_WINDOW_KIND[facet];
  const clickable = onOpen !== null;
  return (
    <div
      ref={element}
      data-search-row={facet}
      data-window-link={link ?? undefined}
      role={clickable ? 'button' : undefined}
      tabIndex={clickable ? 0 : undefined}
      className={`grid grid-cols-[minmax(5rem,auto)_1fr] gap-3 rounded-lg px-2 py-2 text-sm text-default ${clickable ? 'cursor-pointer hover:bg-light-gray dark:hover:bg-darker-gray' : ''}`}
      onClick={clickable ? () => onOpen(result) : undefined}
      onKeyDown={clickable ? (event) => event.key === 'Enter' && onOpen(result) : undefined}
    >
      {/* The markup of both cells is built from escaped reply text plus the keyword span and italics only;
          the left one keeps room for the keyword backdrop inside its clipped box. */}
      <span className={`isolate truncate px-0.5 ${facet === 'bible' ? 'font-bold' : ''}`} dangerouslySetInnerHTML={{ __html: cells.left }} />
      <span className="isolate line-clamp-3" dangerouslySetInnerHTML={{ __html: cells.right }} />
    </div>
  );
}
