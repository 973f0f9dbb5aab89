// The library screen: the catalogue in sections of resource cards, one section at a time behind
// "See All", in the library language and sort the user chose.
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { m } from '../framework/motion';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { WindowTitle } from '../shell/title';
import { languageLabel } from '../shell/views/language';
import { LoadFailure } from '../shell/views/LoadFailure';
import { isNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';
import { ClockIcon } from '../schedules/icons';
import type { LibrarySort, LibraryStore } from './LibraryStore';
import type { Resource } from './Resource';
import type { LanguageRecord } from './requests';
import { ErrorIcon, PlayIcon, PopOutIcon, ScreenFrame, SortIcon, optional, resourceBindings } from './shared';

export interface LibrarySection {
  key: string;
  slug: string;
  label: string;
  categories: string[];
}

export const LIBRARY_SECTIONS: LibrarySection[] = [
  { key: 'radio', slug: 'radio', label: 'Sermons, Podcasts & Radio', categories: ['sermon', 'podcast', 'radio'] },
  { key: 'video', slug: 'videos', label: 'Videos', categories: ['video'] },
  { key: 'book', slug: 'books', label: 'Books', categories: ['book'] },
  { key: 'collection', slug: 'collections', label: 'Collections', categories: ['collection'] },
];

export const SECTION_PREVIEW = 10;
export const SORT_LABELS: Record<LibrarySort, string> = { newest: 'Newest', title: 'Title' };
export const otherSort = (sort: LibrarySort): LibrarySort => (sort === 'newest' ? 'title' : 'newest');

/** The section a category prop names (by slug or key, any case), or null for the whole library. */
export function sectionFor(category: unknown): LibrarySection | null {
  if (typeof category !== 'string') return null;
  const lower = category.toLowerCase();
  return LIBRARY_SECTIONS.find((s) => s.slug === lower || s.key === lower) ?? null;
}

export interface ShownSection {
  section: LibrarySection;
  resources: Resource[];
  more: boolean;
}

/** The sections to show: the selected one whole, or every non-empty one with its first ten. */
export function shownSections(resources: Resource[], selected: LibrarySection | null): ShownSection[] {
  return (selected ? [selected] : LIBRARY_SECTIONS)
    .map((section) => {
      const all = resources.filter((r) => section.categories.includes(r.category ?? ''));
      return { section, resources: selected ? all : all.slice(0, SECTION_PREVIEW), more: !selected && all.length > SECTION_PREVIEW };
    })
    .filter((s) => s.resources.length > 0);
}

/** Goes back to the whole library: history back when that is where it came from. */
export function backToLibrary(router: Router): void {
  const history = router.history;
  if (history.length >= 2 && history[history.length - 2].route.name === 'library') router.back();
  else router.push('library', { search: {} });
}

export function LibraryScreen({ category = null }: { category?: string | null }) {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const library = container.make<LibraryStore>('library');
  const router = () => container.make<Router>('router');
  const [resources, setResources] = useState<Resource[]>([]);
  const [meta, setMeta] = useState<{ languages?: LanguageRecord[] } | null>(null);
  const [language, setLanguage] = useState<string | undefined>(library.language);
  const [sort, setSort] = useState<LibrarySort>(library.sort);
  const [status, setStatus] = useState<'loading' | 'failed' | 'loaded'>('loading');
  const [failure, setFailure] = useState<unknown>(null);
  const loading = useRef(false);
  const selected = sectionFor(category);

  const load = useCallback(
    async (code: string | undefined, order: LibrarySort) => {
      if (loading.current) return;
      loading.current = true;
      setStatus('loading');
      try {
        const found = await library.find({ language: code, sort: order, includes: ['meta'] });
        setResources(found.resources);
        setMeta(found.meta ?? null);
        setStatus('loaded');
      } catch (error) {
        console.error('Failed to load the library.', error);
        setFailure(error);
        setStatus('failed');
      } finally {
        loading.current = false;
      }
    },
    [library],
  );

  useEffect(() => {
    optional<WindowTitle>(container, 'title')?.set('Library');
    // The settings may still be on their way from storage: start from them once they arrived.
    void library.hydrate().then(() => {
      setLanguage(library.language);
      setSort(library.sort);
      void load(library.language, library.sort);
    });
  }, [container, library, load]);

  const chooseLanguage = useCallback(() => {
    const items = (meta?.languages ?? []).map((record) => ({ ...record, label: languageLabel(record, 'English') }));
    const stageNow = container.make<Stage>('stage');
    if (!stageNow.registry.components.has('sheet-select-language')) return;
    stageNow.pushSheet('sheet-select-language', {
      props: {
        title: 'Select language',
        items,
        callback: async (item: LanguageRecord) => {
          await library.setLanguage(item.iso3);
          setLanguage(item.iso3);
          void load(item.iso3, library.sort);
          const history = router().history;
          if (history[history.length - 1]?.route.name === 'library-category') backToLibrary(router());
        },
      },
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [container, library, load, meta]);

  useEffect(() => {
    const stageNow = container.make<Stage>('stage');
    stageNow.setTabAction(chooseLanguage);
    return () => {
      stageNow.setTabAction(null);
    };
  }, [container, chooseLanguage]);

  const toggleSort = async () => {
    await library.setSort(otherSort(sort));
    setSort(library.sort);
    void load(language, library.sort);
  };

  const record = meta?.languages?.find((l) => l.iso3 === (language ?? 'eng'));
  const header = stage.getHeader({
    title: 'Library',
    subtitle: languageLabel(record, 'English'),
    back: selected ? () => backToLibrary(router()) : null,
    right: (
      <button
        type="button"
        aria-label={`Sort by ${SORT_LABELS[sort]}`}
        onClick={() => void toggleSort()}
        className="flex items-center gap-1 rounded-full px-3 py-1 text-sm font-semibold text-dark hover:bg-lighter-gray dark:text-white dark:hover:bg-darker-gray"
      >
        {SORT_LABELS[sort]}
        <SortIcon className="size-4" />
      </button>
    ),
    showSearch: true,
    searchProps: { lockedFacet: 'library', allowLockedFacetBack: true },
  });

  let body: ReactNode;
  if (status === 'failed') {
    body = (
      <LoadFailure
        what="The library could not be loaded."
        error={failure}
        icon={<ErrorIcon className="size-12 text-red" />}
        onRetry={() => load(language, sort)}
        onBack={selected ? () => backToLibrary(router()) : null}
      />
    );
  } else if (status === 'loading') {
    body = (selected ? [selected] : LIBRARY_SECTIONS).map((section) => (
      <section key={section.key} className="mb-8" aria-busy="true">
        <h2 className="mb-3 px-4 text-lg font-bold">{section.label}</h2>
        <div className="flex gap-4 overflow-hidden px-4">
          {Array.from({ length: 20 }, (_, i) => (
            <SkeletonCard key={i} video={section.key === 'video'} />
          ))}
        </div>
      </section>
    ));
  } else {
    body = shownSections(resources, selected).map(({ section, resources: shown, more }) => (
      <ResourceRow
        key={section.key}
        title={section.label}
        resources={shown}
        selected={!!selected}
        button={
          selected ? (
            <RowButton onClick={() => backToLibrary(router())}>Back</RowButton>
          ) : more ? (
            <RowButton onClick={() => router().push('library-category', { category: section.slug, search: {} })}>See All</RowButton>
          ) : null
        }
      />
    ));
  }

  return (
    <ScreenFrame name="screen-library" header={header}>
      {body}
    </ScreenFrame>
  );
}

function RowButton({ onClick, children }: { onClick: () => unknown; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="rounded-full px-3 py-1 text-sm font-semibold text-orange hover:bg-orange/10">
      {children}
    </button>
  );
}

export interface ScrollThumb {
  overflows: boolean;
  width: number;
  left: number;
  canScrollLeft: boolean;
  canScrollRight: boolean;
}

/** The row's own scroll bar and edge fades, from its scroll geometry. */
export function scrollThumb(scrollWidth: number, clientWidth: number, scrollLeft: number): ScrollThumb {
  const overflows = scrollWidth - clientWidth > 1;
  const width = scrollWidth > 0 ? (clientWidth / scrollWidth) * 100 : 100;
  const range = scrollWidth - clientWidth;
  const left = range > 0 ? (scrollLeft / range) * (100 - width) : 0;
  return { overflows, width, left, canScrollLeft: scrollLeft > 1, canScrollRight: scrollLeft < range - 1 };
}

function useScrollThumb() {
  const ref = useRef<HTMLDivElement | null>(null);
  const [thumb, setThumb] = useState<ScrollThumb>(() => scrollThumb(0, 0, 0));
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const update = () => setThumb(scrollThumb(element.scrollWidth, element.clientWidth, element.scrollLeft));
    update();
    element.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    return () => {
      element.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
    };
  }, []);
  return { ref, thumb };
}

export function ResourceRow({ title, resources, button = null, selected = false }: { title: ReactNode; resources: Resource[]; button?: ReactNode; selected?: boolean }) {
  const { ref, thumb } = useScrollThumb();
  const cards = resources
    .map((resource, index) => ({ resource, index, Card: cardFor(resource.category) }))
    .filter((c): c is { resource: Resource; index: number; Card: CardComponent } => c.Card !== null);
  if (cards.length === 0) return null;
  const id = typeof title === 'string' ? title.toLowerCase() : undefined;
  return (
    <section id={id} className="mb-8" data-resource-row="">
      <div className="mb-3 flex items-center justify-between gap-2 px-4">
        <h2 className="text-lg font-bold">{title}</h2>
        {button}
      </div>
      <div className="relative">
        <div ref={ref} className={selected ? 'flex flex-wrap gap-4 px-4' : 'no-scrollbar flex gap-4 overflow-x-auto px-4 pb-2'}>
          {cards.map(({ resource, index, Card }) => (
            <m.div
              layout
              transition={{ duration: 0.35, ease: 'easeInOut' }}
              key={`${resource.category}-${resource.id || resource.title || resource.cover}-${index}`}
              className={selected ? 'w-full md:w-[calc(50%-0.5rem)] lg:w-auto' : 'shrink-0'}
            >
              <Card resource={resource} />
            </m.div>
          ))}
        </div>
        {!selected && thumb.canScrollLeft ? <div aria-hidden="true" className="pointer-events-none absolute inset-y-0 left-0 w-8 bg-linear-to-r from-white to-transparent dark:from-dark" /> : null}
        {!selected && thumb.canScrollRight ? <div aria-hidden="true" className="pointer-events-none absolute inset-y-0 right-0 w-8 bg-linear-to-l from-white to-transparent dark:from-dark" /> : null}
      </div>
      {!selected && thumb.overflows ? (
        <div className="relative mx-4 mt-1 h-1 rounded-full bg-light-gray dark:bg-darker-gray" aria-hidden="true">
          <div className="absolute inset-y-0 rounded-full bg-orange" style={{ width: `${thumb.width}%`, left: `${thumb.left}%` }} />
        </div>
      ) : null}
    </section>
  );
}

type CardComponent = (props: { resource: Resource }) => ReactNode;

export function cardFor(category: string | null): CardComponent | null {
  switch (category) {
    case 'sermon':
    case 'podcast':
    case 'radio':
      return AudioCard;
    case 'video':
      return VideoCard;
    case 'book':
    case 'collection':
      return BookCard;
    case 'skeleton':
      return () => <SkeletonCard />;
    default:
      return null;
  }
}

function useOpen(resource: Resource) {
  const container = useContext(ApplicationContext)!;
  const open = () => container.make<Router>('router').push('resource', resourceBindings(resource));
  const popOut = (event: React.MouseEvent) => {
    event.stopPropagation();
    AppWindow.current.next(AppWindow.idFor('resource', { ulid: resource.id.toLowerCase() }));
    open();
  };
  return { open, popOut };
}

const byline = (resource: Resource) => resource.author || resource.publisher || '';

function CardTexts({ resource }: { resource: Resource }) {
  return (
    <div className="mt-2 min-w-0">
      <div className="truncate font-semibold">{resource.title}</div>
      <div className="truncate text-sm text-dark-gray dark:text-gray">{byline(resource)}</div>
    </div>
  );
}

function PopOutButton({ onClick }: { onClick: (event: React.MouseEvent) => void }) {
  if (!isNativeDesktop) return null;
  return (
    <span
      role="button"
      tabIndex={0}
      aria-label="Open in new window"
      onClick={onClick}
      className="absolute top-2 right-2 hidden rounded-full bg-black/60 p-1.5 text-white group-hover:block"
    >
      <PopOutIcon className="size-4" />
    </span>
  );
}

function Cover({ src, className }: { src: string | null; className: string }) {
  return src ? <img src={src} alt="" loading="lazy" className={`${className} object-cover`} /> : <div className={`${className} bg-light-gray dark:bg-darker-gray`} />;
}

export function AudioCard({ resource }: { resource: Resource }) {
  const { open } = useOpen(resource);
  return (
    <button type="button" data-window-link="resource" data-resource-card={resource.id} onClick={open} className="group block w-40 text-left">
      <div className="relative">
        <Cover src={resource.cover} className="aspect-square w-40 rounded-lg" />
        <PlayIcon className="absolute inset-0 m-auto hidden size-10 text-white drop-shadow group-hover:block" />
      </div>
      <CardTexts resource={resource} />
      <div className="mt-1 flex items-center gap-1 text-xs text-dark-gray dark:text-gray">
        <ClockIcon className="size-3.5" />
        {resource.category === 'radio' ? <span>Live</span> : null}
      </div>
    </button>
  );
}

export function VideoCard({ resource }: { resource: Resource }) {
  const { open, popOut } = useOpen(resource);
  return (
    <button type="button" data-window-link="resource" data-resource-card={resource.id} onClick={open} className="group block text-left" style={{ width: 'calc(12.5rem * 20 / 9)' }}>
      <div className="relative">
        <Cover src={resource.cover} className="aspect-video w-full rounded-lg" />
        <PlayIcon className="absolute inset-0 m-auto hidden size-10 text-white drop-shadow group-hover:block" />
        <PopOutButton onClick={popOut} />
      </div>
      <CardTexts resource={resource} />
    </button>
  );
}

export function BookCard({ resource }: { resource: Resource }) {
  const { open, popOut } = useOpen(resource);
  const collection = resource.category === 'collection';
  return (
    <button
      type="button"
      data-window-link={collection ? undefined : 'resource'}
      data-resource-card={resource.id}
      onClick={open}
      className="group block w-40 text-left"
    >
      <div className="relative">
        <Cover src={resource.cover} className="aspect-[4/5] w-40 rounded-lg" />
        {collection ? null : <PopOutButton onClick={popOut} />}
      </div>
      <CardTexts resource={resource} />
    </button>
  );
}

export function SkeletonCard({ video = false }: { video?: boolean }) {
  return (
    <div className="shrink-0 animate-pulse" data-skeleton-card="">
      <div className={`${video ? 'aspect-video' : 'aspect-square w-40'} rounded-lg bg-light-gray dark:bg-darker-gray`} style={video ? { width: 'calc(12.5rem * 20 / 9)' } : undefined} />
      <div className="mt-2 h-4 w-28 rounded bg-light-gray dark:bg-darker-gray" />
      <div className="mt-1 h-3 w-20 rounded bg-light-gray dark:bg-darker-gray" />
    </div>
  );
}
