// The two views of sharing: the received-share modal "share-modal", and the share sheet
// "share-sheet" that picks the verses, makes the link, copies it and hands on a message.
import { Dismiss } from '../shell/modals';
import { useContext, useEffect, useRef, useState } from 'react';
import { AppMark } from '../assets/logos';
import { createIcon } from '../assets/icons/icon';
import { lines, roundedRect } from '../assets/icons/shapes';
import { rangesIntoContentString, rangesIntoReferenceString, verseIntoRanges, type VX } from '../bible/verses';
import { ChapterRequest } from '../bible/requests';
import { invoke, isHost } from '../framework/bridge';
import { sanitizeHtml } from '../framework/html';
import { ApplicationContext } from '../framework/react';
import type { StorageRepository } from '../framework/storage';
import { LinkIcon } from '../notes/icons';
import { writeClipboard } from '../reader/clipboard';
import { withMinimumDelay } from '../search/delay';
import { toast } from '../shell/toasts';
import { AppWindow } from '../windows/AppWindow';
import { isNativeDesktop, isPhone } from '../framework/platform';
import type { ShareService } from './share';

export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const isValidEmail = (address: string) => address !== '' && EMAIL_PATTERN.test(address);
export const LINK_SPINNER_MS = 2000;

export const EnvelopeIcon = createIcon(
  'EnvelopeIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...lines(1.75)}>
    <path d={roundedRect(3, 5.5, 18, 13, 2)} />
    <path d="m3.75 7 8.25 6 8.25-6" />
  </g>,
);

/** The link with its "iso3" set to the language; an address that does not parse stays as it is. */
export function withLanguage(url: string, language: string | null): string {
  if (!language) return url;
  try {
    const parsed = new URL(url);
    parsed.searchParams.set('iso3', language);
    return parsed.toString();
  } catch {
    return url;
  }
}

interface WindowTargets {
  targets?: (route: string) => Promise<{ id: string; title: string }[]> | { id: string; title: string }[];
}

export interface ShareModalViewProps {
  title?: string;
  content?: string;
  type?: string;
  route?: string;
  html?: string | null;
  action?: (window?: string) => unknown;
  close?: () => void;
}

export function ShareModal({ title = '', content = '', type = 'passage', route = 'bible', html = null, action = () => {}, close }: ShareModalViewProps) {
  const container = useContext(ApplicationContext)!;
  const [targets, setTargets] = useState<{ id: string; title: string }[]>([]);
  const showsRoute = !isNativeDesktop || AppWindow.current.shows(route);

  useEffect(() => {
    if (!isNativeDesktop || !container.bound('window')) return;
    let live = true;
    const windows = container.make('window') as WindowTargets;
    Promise.resolve(windows.targets?.(route) ?? [])
      .then((list) => live && setTargets(Array.isArray(list) ? list : []))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [container, route]);

  const run = (window?: string) => {
    void Promise.resolve(action(window)).catch((error: unknown) => console.error('Failed to open the shared link.', error));
    close?.();
  };
  const main = () => run(showsRoute ? AppWindow.current.id : undefined);
  const others = isNativeDesktop && (AppWindow.opensNew(route) || targets.length > 0);
  return (
    <div data-modal="share">
      <div className="m-4 flex flex-col items-center gap-3 rounded-2xl bg-light-gray p-5 text-center text-default dark:bg-darker-gray">
        <AppMark className="size-12 rounded-full" />
        <p className="text-sm">Your friend shared a {type} with you:</p>
        <button type="button" data-share-title="" className="text-2xl font-bold text-orange" onClick={main}>
          {title}
        </button>
        <div className="relative h-28 w-full overflow-hidden text-left">
          {html ? (
            <div className="text-sm" dangerouslySetInnerHTML={{ __html: sanitizeHtml(html, { media: false }) }} />
          ) : content !== '' ? (
            <p className="text-sm italic">“{content}”</p>
          ) : null}
          <div className="pointer-events-none absolute inset-x-0 bottom-0 h-12 bg-gradient-to-t from-light-gray to-transparent dark:from-darker-gray" />
        </div>
        {/* Over the box's lower edge, in front of its fade (a positioned layer paints over plain flow). */}
        <button type="button" data-share-read="" className="relative z-10 -mt-6 rounded-full bg-orange px-5 py-2 text-sm font-bold text-white" onClick={main}>
          Read {type}
        </button>
        {others ? (
          <div className="flex flex-wrap justify-center gap-2">
            {AppWindow.opensNew(route) ? (
              <button type="button" className="rounded-full bg-white px-3 py-1 text-xs dark:bg-dark" onClick={() => run('new')}>
                Open in New Window
              </button>
            ) : null}
            {targets.map((target) => (
              <button key={target.id} type="button" className="rounded-full bg-white px-3 py-1 text-xs dark:bg-dark" onClick={() => run(target.id)}>
                Open in {target.title}
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <Dismiss close={close} />
    </div>
  );
}

export interface LinkPanelProps {
  title?: string;
  verses?: VX[];
  id?: string | null;
  type?: string;
  iso3?: string | null;
  message?: string;
  references?: string;
  language?: string | null;
  minimized?: boolean;
  close?: (fn?: () => unknown) => void;
}

const shareLabel = (type: string) => (type === 'schedule' ? 'Share Reading' : type === 'resource' ? 'Share Resource' : 'Share Passage');

export function ShareLinkPanel({ title = 'Share the Word', verses = [], id = null, type = 'reference', iso3 = null, message = '', references = '', language = null, minimized = false, close }: LinkPanelProps) {
  const container = useContext(ApplicationContext)!;
  const [email, setEmail] = useState('');
  const [report, setReport] = useState(true);
  const [link, setLink] = useState<string | null>(null);
  const [making, setMaking] = useState(false);
  const [spinner, setSpinner] = useState(false);
  const madeOnce = useRef(false);
  const run = useRef(0);
  const storage = () => container.make<StorageRepository>('storage');
  const valid = email === '' || isValidEmail(email);

  const make = (address: string, flag: boolean) => {
    if (verses.length === 0 && !id) {
      console.error('Cannot open share sheet without verses or a shareable id.');
      close?.();
      return;
    }
    const usable = address !== '' && !isValidEmail(address) ? '' : address;
    if (!madeOnce.current) setSpinner(true);
    setMaking(true);
    const mine = ++run.current;
    const service = container.make<ShareService>('share');
    withMinimumDelay(
      service.createLink(verses, type, { report: usable !== '' && flag, email: usable || null, id, iso3, language }),
      LINK_SPINNER_MS,
    ).then(
      (reply) => {
        if (mine !== run.current) return;
        const url = withLanguage(reply.data.url, language);
        madeOnce.current = true;
        void writeClipboard(url).catch(() => {});
        setLink(url);
        setSpinner(false);
        setMaking(false);
      },
      (error: unknown) => {
        if (mine !== run.current) return;
        console.error('Failed to make the share link.', error);
        setMaking(false);
      },
    );
  };

  useEffect(() => {
    let live = true;
    void storage()
      .get<string>('email', null)
      .then((stored) => {
        if (!live) return;
        const address = typeof stored === 'string' ? stored.toLowerCase() : '';
        setEmail(address);
        make(address, true);
      });
    return () => {
      live = false;
    };
    // The link is made once on opening; later changes remake it explicitly.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (minimized) return null;
  const generating = spinner || link === null;
  return (
    <div className="sheet" data-sheet="share-link">
      <div className="title">{title}</div>
      <div className="flex flex-col gap-4 overflow-y-auto pb-6">
        <p className="text-center text-sm">{generating ? 'We are generating your share link...' : 'Your share link is now ready for you to send to your friends:'}</p>
        {generating ? (
          <div className="flex justify-center" data-spinner="">
            <span className="size-6 animate-spin rounded-full border-2 border-orange border-t-transparent" />
          </div>
        ) : (
          <button
            type="button"
            data-share-link=""
            className="inline-flex items-center justify-center gap-1.5 break-all text-center font-bold text-orange"
            onClick={() => {
              void writeClipboard(link!)
                .then(() => toast.success('Link copied to clipboard'))
                .catch(() => {});
            }}
          >
            <LinkIcon className="size-4 shrink-0" />
            <span>{link}</span>
          </button>
        )}
        <label className="flex items-center gap-2 rounded-lg bg-light-gray px-3 py-2 dark:bg-darker-gray">
          <EnvelopeIcon className="size-4 shrink-0 text-dark-gray dark:text-gray" />
          <input
            type="email"
            value={email}
            placeholder="Your email address (optional)"
            className="w-full bg-transparent text-sm outline-none"
            onChange={(event) => {
              const value = event.target.value.toLowerCase();
              setEmail(value);
              void storage().put('email', value);
            }}
            onBlur={() => make(email, report)}
          />
        </label>
        <label className="flex items-start gap-2 text-sm">
          <input
            id="report"
            type="checkbox"
            checked={report}
            disabled={!isValidEmail(email)}
            onChange={(event) => {
              setReport(event.target.checked);
              make(email, event.target.checked);
            }}
          />
          <span>Receive monthly summary reports on the performance of shared links.</span>
        </label>
        <button
          type="button"
          className="button mx-auto"
          disabled={link === null || making || !valid}
          onClick={() => {
            const text = `${message}\n${link}`;
            void (async () => {
              try {
                await writeClipboard(text);
              } catch {
                // A failed copy is not reported.
              }
              if (isHost()) await invoke('plugin:sharesheet|share_text', { text, title: references }).catch(() => {});
              if (!isPhone) toast.success('Share message copied to clipboard');
              close?.();
            })();
          }}
        >
          {shareLabel(type)}
        </button>
        <p className="text-center text-xs text-dark-gray dark:text-gray">Tap the link above to copy or the Share button to send via social apps or as a message.</p>
      </div>
    </div>
  );
}

export interface ShareSheetProps extends LinkPanelProps {
  selections?: { vx: VX; content?: string | null }[];
  books?: Parameters<typeof rangesIntoReferenceString>[1];
  onNext?: (() => unknown) | null;
  setOnClose?: (fn: (() => unknown) | null) => void;
}

export function ShareSheet(props: ShareSheetProps) {
  const { selections: given = [], books = [], onNext = null, setOnClose, minimized = false, language = null, title } = props;
  const [selections, setSelections] = useState(() => given.map((s) => ({ vx: s.vx, content: s.content ?? null })));
  const [chosen, setChosen] = useState<Set<VX>>(() => new Set(given.map((s) => s.vx)));
  const [next, setNext] = useState(given.length === 0);

  useEffect(() => {
    const missing = [...new Set(selections.filter((s) => !s.content).map((s) => s.vx.slice(0, 5)))];
    if (missing.length === 0) return;
    let live = true;
    void Promise.all(
      missing.map(async (key) => {
        try {
          const reply = await new ChapterRequest(Number(key.slice(0, 2)), Number(key.slice(2, 5))).language(language ?? 'eng').get();
          return [key, reply.data as { vx: string; content: string }[]] as const;
        } catch (error) {
          console.error('Failed to load the shared chapter.', error);
          return [key, [] as { vx: string; content: string }[]] as const;
        }
      }),
    ).then((chapters) => {
      if (!live) return;
      const byKey = new Map(chapters);
      setSelections((list) =>
        list.map((s) => {
          if (s.content) return s;
          const verse = (byKey.get(s.vx.slice(0, 5)) ?? []).find((v) => v.vx === s.vx);
          return { ...s, content: (verse?.content ?? '').replaceAll('*', '') };
        }),
      );
    });
    return () => {
      live = false;
    };
    // Filled once when the sheet opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (next) {
    const picked = selections.filter((s) => chosen.has(s.vx));
    const withText = picked.filter((s) => s.content);
    const ranges = verseIntoRanges(withText.map((s) => ({ vx: s.vx, content: s.content })));
    const references = selections.length > 0 ? rangesIntoReferenceString(ranges, books) : (props.references ?? '');
    const message = selections.length > 0 ? `"${rangesIntoContentString(ranges)}" – ${references}` : (props.message ?? '');
    return <ShareLinkPanel {...props} verses={selections.length > 0 ? picked.map((s) => s.vx) : (props.verses ?? [])} references={references} message={message} />;
  }
  if (minimized) return null;
  const loading = selections.some((s) => chosen.has(s.vx) && s.content === null);
  return (
    <div className="sheet" data-sheet="share-sheet">
      <div className="title">{title || 'Share the Word'}</div>
      <p className="text-center text-sm">Choose the verses you want to share:</p>
      <ul className="hide-scrollbar min-h-0 flex-1 overflow-y-auto py-2">
        {selections.map((s) => (
          <li key={s.vx}>
            <label className="flex items-start gap-2 py-1">
              <input
                type="checkbox"
                data-vx={s.vx}
                checked={chosen.has(s.vx)}
                onChange={(event) => {
                  const set = new Set(chosen);
                  if (event.target.checked) set.add(s.vx);
                  else set.delete(s.vx);
                  setChosen(set);
                }}
              />
              <span className="text-sm">
                <b className="text-orange">{rangesIntoReferenceString(verseIntoRanges([{ vx: s.vx }]), books)}</b>{' '}
                {s.content === null ? <span data-spinner="" className="inline-block size-3 animate-spin rounded-full border-2 border-orange border-t-transparent" /> : <i>{s.content}</i>}
              </span>
            </label>
          </li>
        ))}
      </ul>
      <div className="flex justify-center py-4">
        <button
          type="button"
          className="button"
          disabled={chosen.size === 0 || loading}
          onClick={() => {
            setNext(true);
            if (onNext) {
              onNext();
              setOnClose?.(() => onNext());
            }
          }}
        >
          Next
        </button>
      </div>
    </div>
  );
}
