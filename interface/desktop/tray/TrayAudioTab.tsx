import { useContext, useEffect, useState } from 'react';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import { optionalReady } from '../../framework/container';
import { AudioWidget } from '../../audio/AudioWidget';
import { LoadingIndicator } from '../../reader/utils';
import { PlayIcon } from '../../library/shared';
import { loadStation } from '../../library/RadioScreen';
import type { AudioPlayer } from '../../audio/AudioPlayer';
import { Resource } from '../../library/Resource';
import type { LibraryStore } from '../../library/LibraryStore';

/** The library's live stations; a click plays or pauses the loaded one, else loads it and plays. */
export function LiveRadio() {
  const container = useContext(ApplicationContext)!;
  const audio = useReactiveService<AudioPlayer>('audio');
  const [stations, setStations] = useState<Resource[] | null>(null);

  useEffect(() => {
    let current = true;
    optionalReady<LibraryStore>(container, 'library')
      .then((library) => library?.stations() ?? [])
      .then(
      (list) => current && setStations(list),
      (error) => {
        console.error('Failed to load the stations.', error);
        if (current) setStations([]);
      },
    );
    return () => {
      current = false;
    };
  }, [container]);

  const active = audio.activePlayable;
  const loadedKey = active?.entity === 'resource' && active.category === 'radio' ? active.key : null;

  return (
    <section data-live-radio="" className="mt-4 text-default">
      <h3 className="mb-2 font-semibold">Live Radio</h3>
      {stations === null ? (
        <LoadingIndicator className="flex justify-center py-4" />
      ) : stations.length === 0 ? (
        <p className="text-sm text-dark-gray dark:text-gray">No stations are available right now.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {stations.map((station) => {
            const loaded = loadedKey === `resource:${station.id}`;
            const playing = loaded && !!audio.playing;
            return (
              <li key={`${station.id}-${station.iso3}`}>
                <button
                  type="button"
                  data-station={station.id}
                  aria-pressed={loaded}
                  aria-label={`${playing ? 'Pause' : 'Play'} ${station.title ?? ''}`.trim()}
                  onClick={() => (loaded ? audio.toggle() : loadStation(container, station, true))}
                  className={`flex w-full items-center gap-3 rounded-lg px-2 py-1.5 text-left hover:bg-lighter-gray dark:hover:bg-darker-gray ${loaded ? 'font-bold text-accent' : ''}`}
                >
                  {station.cover ? <img src={station.cover} alt="" className="size-10 shrink-0 rounded-md object-cover" /> : <span className="size-10 shrink-0 rounded-md bg-light-gray dark:bg-darker-gray" />}
                  <span className="min-w-0 flex-1 truncate">{station.title}</span>
                  {playing ? (
                    <span className="mr-1 block h-4 w-3.5 shrink-0 border-x-4 border-current" />
                  ) : (
                    <PlayIcon className="size-5 shrink-0" />
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/** The popover's audio tab: the player's widget in a rounded box, the live stations below. */
export function TrayAudioTab() {
  return (
    <section className="p-4">
      <h2 className="mb-3 text-lg font-semibold text-default">Audio Player</h2>
      <div className="rounded-xl bg-light-gray p-3 dark:bg-darker-gray">
        <AudioWidget />
      </div>
      <LiveRadio />
    </section>
  );
}
