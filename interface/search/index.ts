// The search's public surface, for the providers, the header and other subsystems.
export * from './delay';
export * from './settings';
export * from './address';
export * from './useSearchParams';
export * from './SearchRequest';
export * from './SearchService';
export * from './providers';
export * from './groups';
export * from './results';
export { SearchPanel, SEARCH_MIN_DURATION, SEARCH_REVEAL_DELAY, facetsFor } from './SearchPanel';
export { SearchResults, SearchResultItem } from './SearchResults';
export { FacetPill } from './box';
export { BookFilter } from './BookFilter';
export { SpinnerIcon } from './icons';
