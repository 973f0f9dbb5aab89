// The video screen: the attachment's video on black with the browser's own controls, resuming at
// the address's "resume" time when the video is long enough.
import { useContext, useEffect, useRef, useState } from 'react';
import { ApplicationContext } from '../framework/react';
import type { Router } from '../shell/router';
import { LoadFailure } from '../shell/views/LoadFailure';
import type { Resource } from './Resource';
import { ErrorIcon, ScreenFrame, useMediaScreen } from './shared';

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
  const video = useRef<HTMLVideoElement | null>(null);
  const [failed, setFailed] = useState(false);
  const { header, after } = useMediaScreen(resource);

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


  return (
    <ScreenFrame name="screen-video" header={header} scrolls={false} compact after={after}>
      <video
        ref={video}
        src={src}
        controls
        playsInline
        className="min-h-0 w-full flex-1 bg-black"
        style={{ colorScheme: 'light dark', accentColor: 'orange' }}
        onError={() => setFailed(true)}
        onLoadedData={() => setFailed(false)}
      />
      {failed ? (
        <div className="absolute inset-0 flex items-center justify-center bg-default pt-20">
          <LoadFailure
            what="The video could not be played."
            icon={<ErrorIcon className="size-12 text-red" />}
            onRetry={() => {
              setFailed(false);
              video.current?.load();
            }}
            onBack={() => container.make<Router>('router').back()}
          />
        </div>
      ) : null}
      {/* The video's own controls sit at its bottom edge: it ends above the status bar. */}
      <div aria-hidden="true" className="shrink-0" style={{ height: 'var(--status-bar-height, 0px)' }} />
    </ScreenFrame>
  );
}
