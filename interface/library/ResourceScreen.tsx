// The resource screen (a resource's cover, description and attachments, or a collection's
// members), the resource sheet, and the attachment row both use.
import { useContext, useEffect, useRef, useState } from 'react';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { LoadFailure } from '../shell/views/LoadFailure';
import { headline } from '../framework/words';
import { CollectionIcon, FileIcon, VideoIcon, AudioWaveIcon } from '../assets/icons';
import { LoadingIndicator } from '../reader/utils';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { WindowTitle } from '../shell/title';
import { toast } from '../shell/toasts';
import { isNativeDesktop } from '../framework/platform';
import { ShareIcon } from '../assets/icons';
import type { LibraryStore } from './LibraryStore';
import { cardFor, ResourceRow } from './LibraryScreen';
import type { Attachment, Resource } from './Resource';
import type { LanguageRecord } from './requests';
import {
  BookIcon,
  ChevronIcon,
  ErrorIcon,
  isResourceWindow,
  openAttachment,
  optional,
  resourceBindings,
  ScreenFrame,
  ShareButton,
  useAsyncValue,
  usePopOut,
  useShareItem,
} from './shared';

export const LOAD_ERROR = 'An error occured when trying to load the resource.';
export const OPEN_ERROR = 'An error occured when trying to open the resource.';

const ATTACHMENT_ICONS: Record<string, typeof FileIcon> = {
  audio: AudioWaveIcon,
  book: BookIcon,
  pdf: BookIcon,
  video: VideoIcon,
  collection: CollectionIcon,
};
export const attachmentIcon = (type: string | null) => ATTACHMENT_ICONS[type ?? ''] ?? FileIcon;

function HeaderShare({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" aria-label="Share" onClick={onClick} className="rounded-full p-2 hover:bg-lighter-gray dark:hover:bg-darker-gray">
      <ShareIcon className="size-4 fill-current" />
    </button>
  );
}

export function AttachmentRow({ attachment }: { attachment: Attachment }) {
  const container = useContext(ApplicationContext)!;
  const library = container.make<LibraryStore>('library');
  const isResource = attachment.type === 'resource';
  const [target, setTarget] = useState<Resource | null>(null);
  const [displayType, setDisplayType] = useState<string | null>(attachment.type);
  const [ready, setReady] = useState(!isResource);

  useEffect(() => {
    if (!isResource) return;
    let current = true;
    (async () => {
      const resource = await library.uri(attachment.uri, { expands: ['resource.attachment'] });
      const resolved = await attachment.resolve(library, new Set(), resource);
      if (!current) return;
      setTarget(resource);
      setDisplayType(resolved.displayType ?? attachment.type);
    })()
      .catch((error) => {
        console.error('Failed to load the attachment.', error);
        if (current) toast.error(LOAD_ERROR);
      })
      .finally(() => current && setReady(true));
    return () => {
      current = false;
    };
  }, [attachment, isResource, library]);

  if (!ready) return <div className="h-16 animate-pulse rounded-lg bg-lighter-gray dark:bg-darker-gray" data-attachment-placeholder="" />;

  const Icon = attachmentIcon(displayType);
  const click = async () => {
    try {
      const { pushed } = await openAttachment(container, attachment, 'row', null);
      if (target) container.make<Router>('router').push('resource', resourceBindings(target));
      else if (pushed) container.make<Stage>('stage').popSheet();
    } catch (error) {
      console.error('Failed to open the attachment.', error);
      toast.error(OPEN_ERROR);
    }
  };
  return (
    <button
      type="button"
      onClick={() => void click()}
      data-window-link={displayType === 'collection' ? undefined : 'resource'}
      data-attachment-row={attachment.id ?? attachment.uri}
      className="flex w-full items-center gap-3 rounded-lg px-3 py-3 text-left hover:bg-lighter-gray dark:hover:bg-darker-gray"
    >
      <Icon className="size-6 shrink-0 fill-current text-orange" />
      <div className="min-w-0 flex-1">
        {target?.title ? <div className="truncate font-bold">{target.title}</div> : null}
        <div className="truncate text-sm text-dark-gray dark:text-gray">{target?.description || headline(displayType ?? '')}</div>
      </div>
      <ChevronIcon className="size-4 shrink-0 rotate-180" />
    </button>
  );
}

export function ResourceScreen({ resource = null }: { resource?: Resource | null }) {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const library = container.make<LibraryStore>('library');
  const router = () => container.make<Router>('router');
  const [attachments, setAttachments] = useState<Attachment[] | null>(null);
  const [failed, setFailed] = useState<{ error: unknown } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [members, setMembers] = useState<Map<Attachment, Resource | null>>(new Map());
  const opened = useRef<Resource | null>(null);
  const inWindow = isResourceWindow();
  const share = useShareItem(container, resource);
  usePopOut(library, resource);

  useEffect(() => {
    optional<WindowTitle>(container, 'title')?.set('Library', resource?.title ?? null);
  }, [container, resource]);

  useEffect(() => {
    if (!resource) return;
    let current = true;
    setAttachments(null);
    setFailed(null);
    setMembers(new Map());
    (async () => {
      const list = await resource.attachments();
      if (!current) return;
      setAttachments(list);
      if (resource.category === 'collection') {
        const linked = list.filter((a) => a.type === 'resource');
        const targets = await Promise.all(linked.map((a) => library.uri(a.uri, { expands: ['resource.attachment'] }).catch(() => null)));
        if (current) setMembers(new Map(linked.map((a, i) => [a, targets[i]])));
      } else if (list.length === 1 && opened.current !== resource) {
        opened.current = resource;
        try {
          await openAttachment(container, list[0], 'screen', resource);
        } catch (error) {
          console.error('Failed to open the attachment.', error);
          if (current) toast.error(OPEN_ERROR);
          opened.current = null;
        }
      }
    })().catch((error) => {
      console.error('Failed to load the attachments.', error);
      if (current) setFailed({ error });
    });
    return () => {
      current = false;
    };
  }, [container, library, resource, attempt]);

  const canGoBack = typeof window !== 'undefined' && window.history.length > 1;
  const header = inWindow
    ? null
    : stage.getHeader({
        title: resource?.title ?? '',
        back: canGoBack ? () => router().back() : null,
        onClick: () => resource && stage.registry.components.has('sheet-resource') && stage.pushSheet('sheet-resource', { props: { resource } }),
        right: !isNativeDesktop ? <HeaderShare onClick={share} /> : null,
      });

  let body;
  if (!resource || failed) {
    body = (
      <LoadFailure
        what="The resource could not be loaded."
        error={failed?.error}
        icon={<ErrorIcon className="size-12 text-red" />}
        onRetry={resource ? () => setAttempt((n) => n + 1) : null}
        onBack={canGoBack ? () => router().back() : () => router().push('library', { search: {} })}
        className="flex-1 px-6 py-16"
      />
    );
  } else if (attachments === null) {
    body = <LoadingIndicator className="flex flex-1 items-center justify-center py-16" />;
  } else if (resource.category === 'collection') {
    const carded = (a: Attachment) => {
      const target = members.get(a);
      return !!target && cardFor(target.category) !== null;
    };
    const cards = attachments.filter(carded).map((a) => members.get(a)!);
    body = (
      <div className="pb-24">
        <ResourceRow
          title={resource.title ?? ''}
          resources={cards}
          selected
          button={canGoBack ? <button type="button" className="rounded-full px-3 py-1 text-sm font-semibold text-orange" onClick={() => router().back()}>Back</button> : null}
        />
        <div className="px-4">
          {attachments
            .filter((a) => !carded(a))
            .map((a) => (
              <AttachmentRow key={a.id ?? a.uri} attachment={a} />
            ))}
        </div>
      </div>
    );
  } else {
    body = (
      <div className="mx-auto w-full max-w-2xl px-4 pb-24">
        {resource.cover ? <img src={resource.cover} alt="" fetchPriority="high" className="mx-auto mb-6 max-h-80 rounded-lg object-contain" /> : null}
        {resource.description ? (
          <>
            <h2 className="mb-2 text-lg font-bold">Description</h2>
            <p className="mb-6 whitespace-pre-line text-dark-gray dark:text-light-gray">{resource.description}</p>
          </>
        ) : null}
        {attachments.length >= 2 ? (
          <div className="flex flex-col gap-1">
            {attachments.map((a) => (
              <AttachmentRow key={a.id ?? a.uri} attachment={a} />
            ))}
          </div>
        ) : null}
      </div>
    );
  }

  return (
    <ScreenFrame name="screen-resource" header={header} dataProps={{ 'data-resource': resource?.id }} after={isNativeDesktop && resource ? <ShareButton onClick={share} /> : null}>
      {body}
    </ScreenFrame>
  );
}

export function ResourceSheet({ resource, minimized = false, close }: { resource: Resource; minimized?: boolean; close?: (fn?: () => unknown) => void }) {
  const container = useContext(ApplicationContext)!;
  const library = container.make<LibraryStore>('library');
  const collections = useAsyncValue(() => resource.collections(), [resource]);
  const languages = useAsyncValue(() => resource.languages(), [resource]);
  const known = useAsyncValue<LanguageRecord[]>(() => library.languages(), [library]);
  if (minimized) return null;
  const go = (target: Resource | { id: string; iso3: string }) => {
    const push = () => container.make<Router>('router').push('resource', resourceBindings(target));
    if (close) close(push);
    else push();
  };
  const others = (languages ?? []).filter((code) => code !== resource.iso3).map((code) => known?.find((l) => l.iso3 === code)).filter((l): l is LanguageRecord => !!l);
  return (
    <div className="sheet px-4 pb-6 text-default" data-sheet="sheet-resource">
      {resource.cover ? <img src={resource.cover} alt="" className="mx-auto mb-4 max-h-60 rounded-lg" /> : null}
      <div className="text-xl font-bold">{resource.title}</div>
      <div className="mb-4 text-dark-gray dark:text-gray">{resource.author}</div>
      <h3 className="font-bold">Description</h3>
      <p className="mb-4 whitespace-pre-line">{resource.description}</p>
      {collections && collections.length > 0 ? (
        <>
          <h3 className="mb-1 font-bold">Also Found In</h3>
          {collections.map((c) => (
            <button key={c.id} type="button" onClick={() => go({ id: c.id, iso3: resource.iso3 })} className="flex w-full items-center gap-3 rounded-lg px-2 py-2 text-left hover:bg-lighter-gray dark:hover:bg-darker-gray">
              <CollectionIcon className="size-5 shrink-0 fill-current text-orange" />
              <div className="min-w-0 flex-1">
                <div className="truncate font-semibold">{c.title}</div>
                <div className="truncate text-sm text-dark-gray dark:text-gray">{c.description}</div>
              </div>
              <ChevronIcon className="size-4 rotate-180" />
            </button>
          ))}
        </>
      ) : null}
      {others.length > 0 ? (
        <>
          <h3 className="mt-4 mb-2 font-bold">Available in</h3>
          <div className="flex flex-wrap gap-2">
            {others.map((l) => (
              <button key={l.iso3} type="button" data-window-link="resource" onClick={() => go({ id: resource.id, iso3: l.iso3 })} className="rounded-full border border-light-gray px-3 py-1 text-sm dark:border-darker-gray">
                {headline(l.name ?? l.iso3)}
              </button>
            ))}
          </div>
        </>
      ) : null}
    </div>
  );
}
