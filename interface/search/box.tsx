// What the header's search box shows before its dropdown's code has loaded.
import { headline } from '../framework/words';
import type { SearchMeta } from './SearchRequest';

export const PANEL_SPRING = { type: 'spring', stiffness: 200, damping: 22, mass: 0.8 } as const;

/** The facet a result is shown, grouped and counted under. */
export function displayFacet(facet: string): string {
  if (facet === 'reference') return 'bible';
  if (facet === 'notes') return 'note';
  return facet;
}

/** The reply's total of a shown facet; the Bible's adds the references. */
export function facetTotal(meta: SearchMeta | null | undefined, facet: string): number {
  const totals = meta?.pagination?.total ?? {};
  const read = (name: string) => (typeof totals[name] === 'number' ? totals[name] : 0);
  if (facet === 'bible') return read('bible') + read('reference');
  if (facet === 'note') return read('note') + read('notes');
  return read(facet);
}

export const facetLabel = (facet: string) => headline(facet);

export function FacetPill({ facet, className = '' }: { facet: string; className?: string }) {
  return (
    <span data-facet-pill={facet} className={`rounded-full bg-orange px-3 py-0.5 text-xs font-bold uppercase tracking-wider text-white ${className}`}>
      {facetLabel(facet)}
    </span>
  );
}
