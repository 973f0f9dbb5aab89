// The radio screen: a station's cover, what it plays now and what it played before, refreshed
// while shown; and the sheet that picks a station.
import { useContext, useEffect, useRef, useState } from 'react';
import { proxy } from 'valtio/vanilla';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Container } from '../framework/container';
import { MusicNoteIcon, UsersIcon, WindowsLogoIcon } from '../assets/icons';
import { LoadingIndicator } from '../reader/utils';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { WindowTitle } from '../shell/title';
import { languageLabel } from '../shell/views/language';
import { useOptional } from '../shell/views/services';
import { toast } from '../shell/toasts';
import type { LibraryStore } from './LibraryStore';
import { Resource } from './Resource';
import type { LanguageRecord } from './requests';
import { ErrorIcon, isResourceWindow, optional, OutsideLink, PlayIcon, ScreenFrame } from './shared';
import { useSnapshot } from 'valtio';

export const RADIO_POLL_INTERVAL = 15_000;

export interface Track {
  title?: string | null;
  artist?: string | null;
}

export interface StreamInfo {
  track: Track | null;
  history: Track[];
  server: { offline?: boolean; listeners?: number } | null;
}

export const EMPTY_STREAM: StreamInfo = { track: null, history: [], server: null };

/** The parts the screen reads from a stream reply's value (its own `data` field). */
export function streamInfo(value: unknown): StreamInfo {
  const data = value && typeof value === 'object' ? (value as { data?: unknown }).data : null;
  if (!data || typeof data !== 'object') return EMPTY_STREAM;
  const d = data as Record<string, unknown>;
  return {
    track: d.track && typeof d.track === 'object' ? (d.track as Track) : null,
    history: Array.isArray(d.history) ? (d.history as Track[]) : [],
    server: d.server && typeof d.server === 'object' ? (d.server as StreamInfo['server']) : null,
  };
}

/** "title - artist", the dash only when there is an artist. */
export const trackLine = (track: Track | null) => (track ? `${track.title ?? ''} ${track.artist ? '- ' : ''}${track.artist ?? ''}`.trim() : '');

/**
 * Fetches a station's stream information now and again a fixed time after each fetch finished,
 * until stopped; a result that arrives after the stop is dropped.
 */
export class StreamPoller {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;

  constructor(
    private readonly fetch: () => Promise<unknown>,
    private readonly onInfo: (info: StreamInfo) => void,
    private readonly interval = RADIO_POLL_INTERVAL,
  ) {}

  start(): this {
    void this.tick();
    return this;
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async tick(): Promise<void> {
    let info: StreamInfo;
    try {
      info = streamInfo(await this.fetch());
    } catch {
      info = EMPTY_STREAM;
    }
    if (this.stopped) return;
    this.onInfo(info);
    this.timer = setTimeout(() => void this.tick(), this.interval);
  }
}

interface AudioService {
  load?: (playable: unknown, options?: { autoplay?: boolean }) => Promise<boolean> | boolean;
  toggle?: () => unknown;
  playing?: boolean;
  playable?: unknown;
  activePlayable?: { entity?: string } | null;
}

const noAudio = proxy<AudioService>({ playing: false, playable: null, activePlayable: null });

function useAudio(): { service: AudioService | null; state: AudioService } {
  const service = useOptional<AudioService | null>('audio', null);
  const state = useSnapshot(service ?? noAudio) as AudioService;
  return { service, state };
}

export function loadStation(container: Container, resource: Resource, autoplay: boolean): void {
  const audio = optional<AudioService>(container, 'audio');
  if (!audio?.load) return;
  Promise.resolve(audio.load(resource, { autoplay })).catch((error) => console.error('Failed to load the station.', error));
}

export function RadioScreen({ resource = null, autoplay = false }: { resource?: Resource | null; autoplay?: boolean }) {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const library = container.make<LibraryStore>('library');
  const { service: audio, state: player } = useAudio();
  const held = player.activePlayable?.entity === 'resource' && player.playable instanceof Resource ? (audio!.playable as Resource) : null;
  const station = held ?? resource;
  const [info, setInfo] = useState<StreamInfo>(EMPTY_STREAM);
  const [meta, setMeta] = useState<Record<string, unknown> | null>(null);
  const [links, setLinks] = useState<Record<string, unknown> | null>(null);
  const [loading, setLoading] = useState(false);
  const [languages, setLanguages] = useState<string[]>([]);
  const [known, setKnown] = useState<LanguageRecord[]>([]);
  const inWindow = isResourceWindow();

  // A given station goes into the player; without one, the picker opens while the player holds none.
  useEffect(() => {
    if (resource) loadStation(container, resource, autoplay);
    else if (!held && stage.registry.components.has('sheet-select-radio')) container.make<Stage>('stage').pushSheet('sheet-select-radio', { props: { active: null } });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [resource]);

  useEffect(() => {
    optional<WindowTitle>(container, 'title')?.set(station?.title || 'Radio');
  }, [container, station]);

  useEffect(() => {
    if (!station) return;
    let current = true;
    let poller: StreamPoller | null = null;
    setInfo(EMPTY_STREAM);
    setMeta(null);
    setLinks(null);
    setLoading(true);
    Promise.all([station.meta().catch(() => null), station.links().catch(() => null)]).then(([m, l]) => {
      if (!current) return;
      setMeta(m);
      setLinks(l);
      poller = new StreamPoller(
        () => station.stream(['track', 'history', 'server']),
        (next) => {
          setInfo(next);
          setLoading(false);
        },
      ).start();
    });
    station.languages().then((codes) => current && setLanguages(codes ?? []), () => {});
    library.languages().then((list) => current && setKnown(list), () => {});
    return () => {
      current = false;
      poller?.stop();
    };
  }, [station?.id, station?.iso3]); // eslint-disable-line react-hooks/exhaustive-deps

  const pushPicker = () => stage.registry.components.has('sheet-select-radio') && container.make<Stage>('stage').pushSheet('sheet-select-radio', { props: { active: station?.id ?? null } });
  const record = (code: string) => known.find((l) => l.iso3 === code);
  const multilingual = languages.length > 1;
  const chooseLanguage = () => {
    if (!station || !multilingual) return;
    container.make<Stage>('stage').pushSheet('sheet-select-language', {
      props: {
        title: 'Select language',
        items: languages.map((code) => ({ ...(record(code) ?? { iso3: code }), label: languageLabel(record(code), code) })),
        callback: async (item: LanguageRecord) => {
          if (item.iso3 === station.iso3) return;
          const other = await library.get(station.id, item.iso3);
          loadStation(container, other, !!audio?.playing);
        },
      },
    });
  };
  // Back to where the radio was opened from, or to the library when it opened the window.
  const goBack = () => {
    const router = container.make<Router>('router');
    if (router.history.length > 1) router.back();
    else router.push('library', { search: {} });
  };
  const header = inWindow
    ? null
    : stage.getHeader({
        title: station?.title || 'Radio',
        onClick: pushPicker,
        subtitle: station && multilingual ? languageLabel(record(station.iso3), station.iso3) : null,
        subtitleOnClick: multilingual ? chooseLanguage : null,
        back: goBack,
      });

  let body;
  if (!station) {
    body = (
      <div className="flex flex-1 flex-col items-center justify-center gap-4 py-16">
        <p className="text-lg">Select a radio station</p>
        <button type="button" onClick={pushPicker} className="rounded-full bg-orange px-5 py-2 font-semibold text-white">
          Select station
        </button>
      </div>
    );
  } else {
    const playing = !!player.playing && held?.id === station.id;
    body = (
      <div className="mx-auto w-full max-w-xl px-4 pb-16">
        <div className="relative mx-auto aspect-square w-full max-w-72 overflow-hidden rounded-xl">
          {station.cover ? <img src={station.cover} alt="" className="size-full object-cover" /> : <div className="size-full bg-light-gray dark:bg-darker-gray" />}
          {info.server?.offline === true ? (
            <div className="absolute inset-0 flex items-center justify-center bg-black/70" data-station-offline="">
              <ErrorIcon className="size-12 text-white" title="The station is offline." />
            </div>
          ) : null}
        </div>
        <div className="mt-4 flex items-center gap-4">
          <button
            type="button"
            aria-label={playing ? 'Pause' : 'Play'}
            disabled={!audio}
            onClick={() => (held?.id === station.id ? audio?.toggle?.() : loadStation(container, station, true))}
            className="flex size-16 shrink-0 items-center justify-center rounded-full bg-orange text-white disabled:opacity-40"
          >
            {playing ? <span className="block h-6 w-5 border-x-[6px] border-white" /> : <PlayIcon className="ml-1 size-7" />}
          </button>
          <div className="min-w-0">
            <div className="truncate font-semibold" data-track-line="">{trackLine(info.track)}</div>
            <OutsideLink href={links?.website} className="truncate text-dark-gray hover:underline dark:text-gray">
              {station.title}
            </OutsideLink>
          </div>
        </div>
        <hr className="my-4 border-light-gray dark:border-darker-gray" />
        <div className="mb-2 flex items-center justify-between">
          <h2 className="font-bold">Recently Played </h2>
          <div className="flex items-center gap-3 text-dark-gray dark:text-gray">
            {typeof meta?.itunes === 'string' ? (
              <OutsideLink href={meta.itunes} label="Listen in the music store">
                <MusicNoteIcon className="size-4 fill-current" />
              </OutsideLink>
            ) : null}
            {typeof meta?.windows === 'string' ? (
              <OutsideLink href={meta.windows} label="Listen in the app store">
                <WindowsLogoIcon className="size-4 fill-current" />
              </OutsideLink>
            ) : null}
            {typeof info.server?.listeners === 'number' ? (
              <span className="flex items-center gap-1 text-sm" data-listeners="">
                <UsersIcon className="size-4 fill-current" />
                {info.server.listeners}
              </span>
            ) : null}
          </div>
        </div>
        {loading ? (
          <LoadingIndicator className="flex justify-center py-6" />
        ) : info.history.length === 0 ? (
          <p className="text-dark-gray dark:text-gray">Could not load history for this station.</p>
        ) : (
          <ul data-history="">
            {info.history.map((entry, i) => (
              <li key={i} className="py-1">
                <i>{entry.title}</i>
                {entry.title ? ' - ' : ''}
                {entry.artist}
              </li>
            ))}
          </ul>
        )}
      </div>
    );
  }

  return (
    <ScreenFrame name="screen-radio" header={header}>
      {body}
    </ScreenFrame>
  );
}

export function SelectRadioSheet({
  active = null,
  minimized = false,
  close,
  setOnClose,
  dirty = false,
  setDirty,
}: {
  active?: string | null;
  minimized?: boolean;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
}) {
  const container = useContext(ApplicationContext)!;
  const library = container.make<LibraryStore>('library');
  const [stations, setStations] = useState<Resource[] | null>(null);
  const [selected, setSelected] = useState<string | null>(active);
  const chosen = useRef<Resource | null>(null);

  useEffect(() => {
    let current = true;
    library.stations().then(
      (list) => current && setStations(list),
      (error) => {
        console.error('Failed to load the stations.', error);
        toast.error('There was an issue getting the radio stations. Please try again later.');
        if (current) setStations([]);
      },
    );
    return () => {
      current = false;
    };
  }, [library]);

  useEffect(() => {
    if (!dirty) return;
    setOnClose?.(() => chosen.current && loadStation(container, chosen.current, false));
    return () => setOnClose?.(null);
  }, [container, dirty, setOnClose]);

  if (minimized) return null;
  return (
    <div className="sheet px-4 pb-6 text-default" data-sheet="sheet-select-radio">
      <div className="title mb-3 text-lg font-bold">Select Station</div>
      {stations === null ? (
        <LoadingIndicator className="flex justify-center py-6" />
      ) : (
        <ul className="mb-4">
          {stations.map((station) => (
            <li key={`${station.id}-${station.iso3}`}>
              <button
                type="button"
                aria-pressed={selected === station.id}
                onClick={() => {
                  chosen.current = station;
                  setSelected(station.id);
                  setDirty?.(true);
                }}
                className={`w-full rounded-lg px-3 py-2 text-left ${selected === station.id ? 'bg-orange/15 font-semibold' : 'hover:bg-lighter-gray dark:hover:bg-darker-gray'}`}
              >
                {station.title}
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" disabled={!selected} onClick={() => close?.()} className="w-full rounded-full bg-orange py-2 font-semibold text-white disabled:opacity-40">
        Listen
      </button>
    </div>
  );
}
