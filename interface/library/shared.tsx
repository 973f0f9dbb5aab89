// Pieces the library's views share: pictograms, the async-value hook, the resource-window test,
// the floating share button, outside links, and the rule that opens an attachment.
import { useContext, useEffect, useRef, useState, type DependencyList } from 'react';
import { ref } from 'valtio/vanilla';
import { createIcon } from '../assets/icons/icon';
import { circle, lines } from '../assets/icons/shapes';
import { ShareIcon } from '../assets/icons';
import { openExternal } from '../framework/opener';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { optional, type Container } from '../framework/container';

export { optional };
import { isNativeDesktop } from '../framework/platform';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { pushKnown } from '../shell/views/services';
import { AppWindow } from '../windows/AppWindow';
import type { Attachment, Resource } from './Resource';
import type { LibraryStore } from './LibraryStore';

export const ErrorIcon = createIcon(
  'ErrorIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path fillRule="evenodd" d={circle(12, 12, 10) + circle(12, 12, 8)} />
    <path {...lines(2.25)} d="M12 7v6M12 16.5v.5" />
  </>,
);

export const SortIcon = createIcon('SortIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path {...lines(2)} d="M7 4v16M3.5 16.5 7 20l3.5-3.5M17 20V4M13.5 7.5 17 4l3.5 3.5" />);

export const PlayIcon = createIcon('PlayIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path d="M8 5.5v13a1 1 0 0 0 1.5.9l10.4-6.5a1 1 0 0 0 0-1.8L9.5 4.6A1 1 0 0 0 8 5.5Z" />);

export { BookIcon, PopOutIcon } from '../shell/views/sectionIcons';
export { ChevronIcon } from '../shell/views/icons';


export function useLibrary(): { container: Container; library: LibraryStore } {
  const container = useContext(ApplicationContext)!;
  return { container, library: container.make<LibraryStore>('library') };
}

/** Runs `fn` when a dependency changes and gives its settled value; late and failed values are dropped. */
export function useAsyncValue<T>(fn: () => Promise<T>, dependencies: DependencyList): T | undefined {
  const [value, setValue] = useState<T | undefined>(undefined);
  useEffect(() => {
    let current = true;
    setValue(undefined);
    fn().then(
      (result) => current && setValue(() => result),
      () => current && setValue(undefined),
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, dependencies);
  return value;
}

export const isResourceWindow = (): boolean => AppWindow.current.kind === 'resource';

/** Route bindings of a resource; ids are lower case in addresses. */
export const resourceBindings = (resource: Pick<Resource, 'id' | 'iso3'>) => ({ ulid: resource.id.toLowerCase(), search: { iso3: resource.iso3 } });

/** Opens an address from the service outside the program: only web addresses, never with an opener. */
export function openOutside(url: unknown): void {
  if (typeof url !== 'string') return;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return;
  void openExternal(parsed.href).catch((error) => console.error('Failed to open the link.', error));
}

export function OutsideLink({ href, className, children, label }: { href: unknown; className?: string; children: React.ReactNode; label?: string }) {
  if (typeof href !== 'string' || !/^https?:/i.test(href)) return <span className={className}>{children}</span>;
  return (
    <a
      href={href}
      aria-label={label}
      rel="noopener noreferrer"
      className={className}
      onClick={(event) => {
        event.preventDefault();
        openOutside(href);
      }}
    >
      {children}
    </a>
  );
}

export function ShareButton({ onClick }: { onClick: () => unknown }) {
  return (
    <button
      type="button"
      aria-label="Share"
      onClick={onClick}
      className="fixed right-6 z-30 flex size-14 items-center justify-center rounded-full bg-orange shadow-lg"
      style={{ bottom: 'calc(1.5rem + var(--footer-height, 0px) + var(--status-bar-height, 0px))' }}
    >
      <ShareIcon className="size-5 fill-white" />
    </button>
  );
}

interface ShareService {
  item?: unknown;
  sharable?: (props: () => Record<string, unknown>) => unknown;
  share?: (item?: unknown) => unknown;
}

/** The resource as the share service's current item while the view shows; gives the share action. */
export function useShareItem(container: Container, resource: Resource | null): () => void {
  useEffect(() => {
    const share = optional<ShareService>(container, 'share');
    if (!share || !resource) return;
    const props = () => ({ id: resource.id, type: 'resource', iso3: resource.iso3, title: resource.title, references: resource.title, message: resource.description });
    // Kept out of the service's observation: the item holds the resource and its library.
    const item = ref((share.sharable?.(props) ?? { props }) as object);
    share.item = item;
    return () => {
      if (share.item === item) share.item = null;
    };
  }, [container, resource]);
  return () => {
    optional<ShareService>(container, 'share')?.share?.();
  };
}

/** Offers the pop-out while the view shows. */
export function usePopOut(library: LibraryStore, resource: Resource | null): void {
  useEffect(() => (resource ? library.offerPopOut(resource) : undefined), [library, resource]);
}

export type OpenFrom = 'row' | 'screen';

interface ClipPlayer {
  loadClips?: (description: unknown, clips: { src: string; start: number; end: number | null }[], autoplay?: boolean) => unknown;
}

/** A sermon's or podcast's audio file plays through the window's player, when it has one. */
export function playAudio(container: Container, resource: Resource | null, src: string): void {
  const audio = optional<ClipPlayer>(container, 'audio');
  if (!audio?.loadClips) return;
  const description = { entity: 'resource', category: resource?.category ?? null, key: `resource:${resource?.id ?? src}`, title: resource?.title ?? '' };
  Promise.resolve(audio.loadClips(description, [{ src, start: 0, end: null }], true)).catch((error) => console.error('Failed to play the audio.', error));
}

/**
 * Opens an attachment: a stream on the radio screen, a PDF or video on its screen, a resource on
 * its own screen (from a row) or by its route (from the resource screen, when not the one shown).
 * Gives the resolved resource, if any.
 */
export async function openAttachment(container: Container, attachment: Attachment, from: OpenFrom, shown: Resource | null): Promise<{ resource: Resource | null; pushed: boolean }> {
  const library = container.make<LibraryStore>('library');
  const stage = container.make<Stage>('stage');
  const resolved = await attachment.resolve(library);
  const resource = resolved.resource ?? (from === 'screen' ? shown : null);
  if (resolved.attachment) {
    if (resolved.attachment.type === 'stream') {
      return { resource: resolved.resource, pushed: pushKnown(stage, 'screen', 'screen-radio', { props: { resource: resource ?? shown, autoplay: true } }) };
    }
    if (resolved.attachment.type === 'audio') {
      playAudio(container, resource ?? shown, resolved.attachment.uri);
      return { resource: resolved.resource, pushed: false };
    }
    const key = `screen-${resolved.attachment.type}`;
    if (!stage.registry.components.has(key)) return { resource: resolved.resource, pushed: false };
    stage.pushScreen(key, { props: { resource: resource ?? shown, src: resolved.attachment.uri } });
    return { resource: resolved.resource, pushed: true };
  }
  if (resolved.resource) {
    if (from === 'row') return { resource: null, pushed: pushKnown(stage, 'screen', 'screen-resource', { props: { resource: resolved.resource } }) };
    if (!shown || resolved.resource.id !== shown.id || resolved.resource.iso3 !== shown.iso3) {
      container.make<Router>('router').push('resource', resourceBindings(resolved.resource));
    }
  }
  return { resource: null, pushed: false };
}

/** A screen under its header: the body scrolls below the header (or from the top in a resource window). */
export function ScreenFrame({ name, header, children, after = null, scrolls = true, compact = false, dataProps = {} }: { name: string; header: React.ReactNode; children: React.ReactNode; after?: React.ReactNode; scrolls?: boolean; compact?: boolean; dataProps?: Record<string, string | undefined> }) {
  const top = !header ? (scrolls ? 'pt-4' : '') : compact ? 'pt-20' : 'pt-32 sm:pt-24';
  return (
    <div data-screen={name} {...dataProps} className="relative h-full w-full overflow-hidden bg-default font-default text-default">
      {header}
      <div className={scrolls ? `absolute inset-0 overflow-y-auto pb-8 ${top}` : `absolute inset-0 flex flex-col ${top}`}>{children}</div>
      {after}
    </div>
  );
}

/**
 * What the video and PDF screens share: the pop-out offer and share item while shown, the resource
 * sheet once on the first showing, a compact header with the title, and the share button.
 */
export function useMediaScreen(resource: Resource, { scrolled = false }: { scrolled?: boolean } = {}): { header: React.ReactNode; after: React.ReactNode } {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const library = container.make<LibraryStore>('library');
  const sheetShown = useRef(false);
  const share = useShareItem(container, resource);
  usePopOut(library, resource);
  const showSheet = () => stage.registry.components.has('sheet-resource') && container.make<Stage>('stage').pushSheet('sheet-resource', { props: { resource } });

  useEffect(() => {
    if (!resource || sheetShown.current) return;
    sheetShown.current = true;
    showSheet();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [resource]);

  const header = isResourceWindow()
    ? null
    : stage.getHeader({
        title: resource?.title ?? '',
        fade: false,
        ...(scrolled ? { scrolled: true } : {}),
        onClick: showSheet,
        back: () => container.make<Router>('router').back(),
        right: !isNativeDesktop ? (
          <button type="button" aria-label="Share" onClick={share} className="rounded-full p-2">
            <ShareIcon className="size-4 fill-current" />
          </button>
        ) : null,
      });
  return { header, after: isNativeDesktop ? <ShareButton onClick={share} /> : null };
}
