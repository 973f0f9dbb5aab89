// The window's PDF engine: PDFium runs in a worker of its own, shared by the viewers shown and ended
// a while after the last of them goes. Ending the worker hands its heap and its WebAssembly memory
// back at once; in the page itself that memory never shrinks and waits on the page's collector.
import type { PdfEngine } from '@embedpdf/engines';
import notoSansUrl from '../../node_modules/@embedpdf/fonts-latin/fonts/NotoSans-Regular.ttf?url';

export interface EngineLease {
  engine: Promise<PdfEngine<Blob>>;
  /** This viewer is done with the engine; a second call does nothing. */
  release(): void;
}

export type StartEngine = (wasmUrl: string) => Promise<PdfEngine<Blob>>;

/**
 * How long the engine outlives its last viewer. Starting it again costs most of a second (the
 * worker, the engine's 4.6 MB of WebAssembly fetched and compiled), so a reader who leaves a PDF
 * and comes back soon finds it running; one who stays away gets the memory back.
 */
export const ENGINE_LINGER_MS = 15_000;

/**
 * Hands out one engine to every viewer and ends it when none has held it for `lingerMs`; a viewer
 * that comes before then (another language of the same book, the same PDF again) keeps it.
 * A failed start is tried again by the next viewer.
 */
export function engineKeeper(start: StartEngine, lingerMs = ENGINE_LINGER_MS) {
  let running: Promise<PdfEngine<Blob>> | null = null;
  let users = 0;
  let ending: ReturnType<typeof setTimeout> | null = null;

  const end = () => {
    ending = null;
    if (users > 0 || !running) return;
    const engine = running;
    running = null;
    void engine.then((e) => e.destroy(), () => {});
  };

  return {
    acquire(wasmUrl: string): EngineLease {
      if (ending) clearTimeout(ending);
      ending = null;
      if (!running) {
        const started = start(wasmUrl);
        running = started;
        started.catch(() => {
          if (running === started) running = null;
        });
      }
      users++;
      let held = true;
      return {
        engine: running,
        release() {
          if (!held) return;
          held = false;
          users--;
          if (users === 0) ending = setTimeout(end, lingerMs);
        },
      };
    },
    /** Whether an engine is running or starting (for tests). */
    get running() {
      return running !== null;
    },
  };
}

/**
 * PDFium in a module worker. The engine package makes the worker itself from an object URL; it is
 * caught as it is made, so a start that fails ends in an error rather than a wait without end, and
 * the URL, whose script is large, is let go once the worker has started.
 */
export async function startWorkerEngine(wasmUrl: string): Promise<PdfEngine<Blob>> {
  const { createPdfiumEngine } = await import('@embedpdf/engines/pdfium-worker-engine');
  const absolute = (url: string) => new URL(url, location.href).href;
  const Native = globalThis.Worker;
  let made: { worker: Worker; url: string } | null = null;
  globalThis.Worker = class extends Native {
    constructor(url: string | URL, options?: WorkerOptions) {
      super(url, options);
      made ??= { worker: this, url: String(url) };
    }
  };
  let engine: PdfEngine<Blob>;
  try {
    // The worker draws raw pixels only, so no image encoders; the one fallback font is our own.
    engine = createPdfiumEngine(absolute(wasmUrl), { encoderPoolSize: 0, fontFallback: { fonts: {}, defaultFont: absolute(notoSansUrl) } });
  } finally {
    globalThis.Worker = Native;
  }
  const { worker, url } = made!;
  try {
    await new Promise<void>((resolve, reject) => {
      worker.addEventListener('message', (event: MessageEvent) => {
        if (event.data?.type === 'ready') resolve();
        else if (event.data?.type === 'wasmError') reject(new Error(String(event.data.error)));
      });
      worker.addEventListener('error', (event) => reject(new Error(event.message || 'The PDF engine could not start.')));
    });
  } catch (error) {
    engine.destroy();
    throw error;
  } finally {
    if (url.startsWith('blob:')) URL.revokeObjectURL(url);
  }
  return engine;
}
