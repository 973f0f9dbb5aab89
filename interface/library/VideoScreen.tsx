// The video screen: the attachment's video on black with the browser's own controls, resuming at
// the address's "resume" time when the video is long enough.
import { useContext, useEffect, useRef } from 'react';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { ShareIcon } from '../assets/icons';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { isNativeDesktop } from '../sharing/platform';
import type { LibraryStore } from './LibraryStore';
import type { Resource } from './Resource';
import { isResourceWindow, ScreenFrame, ShareButton, usePopOut, useShareItem } from './shared';

/** "m:ss" or "h:mm:ss" as seconds; anything else gives null. */
export function parseResumeTime(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const parts = text.split(':').map((p) => p.trim()).filter((p) => p !== '');
  if (parts.length < 2 || parts.length > 3 || !parts.every((p) => /^\d+$/.test(p))) return null;
  const numbers = parts.map(Number);
  const [h, m, s] = numbers.length === 3 ? numbers : [0, ...numbers];
  if (s >= 60 || (numbers.length === 3 && m >= 60)) return null;
  return h * 3600 + m * 60 + s;
}

/** Where a video starts for a resume value: at 0 when it is not known to be that long. */
export const resumeStart = (duration: number, resume: number) => (!Number.isFinite(duration) || duration < resume ? 0 : resume);

export function VideoScreen({ resource, src }: { resource: Resource; src: string }) {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const library = container.make<LibraryStore>('library');
  const video = useRef<HTMLVideoElement | null>(null);
  const sheetShown = useRef(false);
  const share = useShareItem(container, resource);
  usePopOut(library, resource);

  useEffect(() => {
    if (!resource || sheetShown.current || !stage.registry.components.has('sheet-resource')) return;
    sheetShown.current = true;
    container.make<Stage>('stage').pushSheet('sheet-resource', { props: { resource } });
  }, [container, resource, stage]);

  useEffect(() => {
    const element = video.current;
    const resume = parseResumeTime(new URLSearchParams(window.location.search).get('resume'));
    if (!element || resume === null) return;
    const seek = () => {
      element.currentTime = resumeStart(element.duration, resume);
    };
    if (element.readyState >= 1) seek();
    else element.addEventListener('loadedmetadata', seek, { once: true });
    return () => element.removeEventListener('loadedmetadata', seek);
  }, [src]);

  const header = isResourceWindow()
    ? null
    : stage.getHeader({
        title: resource?.title ?? '',
        fade: false,
        onClick: () => stage.registry.components.has('sheet-resource') && stage.pushSheet('sheet-resource', { props: { resource } }),
        back: () => container.make<Router>('router').back(),
        right: !isNativeDesktop ? (
          <button type="button" aria-label="Share" onClick={share} className="rounded-full p-2">
            <ShareIcon className="size-4 fill-current" />
          </button>
        ) : null,
      });

  return (
    <ScreenFrame name="screen-video" header={header} scrolls={false} compact after={isNativeDesktop ? <ShareButton onClick={share} /> : null}>
      <video
        ref={video}
        src={src}
        controls
        playsInline
        className="min-h-0 w-full flex-1 bg-black"
        style={{ colorScheme: 'light dark', accentColor: 'orange' }}
      />
    </ScreenFrame>
  );
}
