// A reading-only PDF viewer: the PDFium engine (WebAssembly, from the application's own files, in a
// worker that ends a while after the window's last viewer goes) draws each page into a canvas at
// the viewer's width; the toolbar and pages live in a shadow root so the page's styles and the
// viewer's stay apart.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { PdfEngine } from '@embedpdf/engines';
import type { PdfDocumentObject } from '@embedpdf/models';
import type { PdfViewerConfig, ViewerTheme } from './pdfTheme';
import { PDF_PALETTES, resolvedTheme } from './pdfTheme';
import { PAGE_CONTROLS_ID } from './pdfToolbar';
import { failureReason } from '../shell/views/LoadFailure';
import { engineKeeper, startWorkerEngine } from './pdfEngine';

const engines = engineKeeper(startWorkerEngine);

export interface ViewerHandle {
  shadowRoot: ShadowRoot;
  setTheme(preference: ViewerTheme): void;
}

const PAGE_GAP = 12;
const SIDE = 16;

function paletteCss(theme: 'light' | 'dark'): string {
  const p = PDF_PALETTES[theme];
  return `:host { all: initial; display: block; height: 100%; font-family: system-ui, sans-serif; }
.viewer { display: flex; flex-direction: column; height: 100%; background: ${p.background.app}; color: ${p.foreground.primary}; }
[data-epdf-i="main-toolbar"] { display: flex; align-items: center; justify-content: center; gap: 0.5rem; min-height: 3rem; padding: 0.25rem 0.75rem;
  background: ${p.background.surface}; border-bottom: 1px solid ${p.border.default}; }
.group { display: flex; align-items: center; gap: 0.25rem; }
.tool { height: 2.25rem; min-width: 2.25rem; border-radius: 6px; border: 0; background: transparent; color: ${p.foreground.primary}; font-size: 1rem; cursor: pointer; }
.tool:hover { background: ${p.interactive.hover}; } .tool:disabled { color: ${p.foreground.disabled}; cursor: default; background: transparent; }
.page-number { font-size: 0.875rem; color: ${p.foreground.secondary}; min-width: 5rem; text-align: center; font-variant-numeric: tabular-nums; }
.pages { flex: 1; min-height: 0; overflow: auto; cursor: grab; background: ${p.background.surfaceAlt === '#ffffff' ? '#f3f4f6' : p.background.surfaceAlt};
  scrollbar-color: ${p.scrollbar.thumb} ${p.scrollbar.track}; }
.page { margin: ${PAGE_GAP}px auto; background: #fff; box-shadow: 0 1px 4px rgb(0 0 0 / 0.2); }
.page canvas { display: block; width: 100%; height: 100%; }
.error { padding: 2rem; text-align: center; color: ${p.foreground.primary}; cursor: default; }
.error .what { color: ${p.state.error}; font-weight: 700; }
.error .retry { margin-top: 1rem; padding: 0.75rem 1.5rem; border: 0; border-radius: 9999px; background: ${p.accent.primary}; color: #1d2027; font-weight: 700; text-transform: uppercase; letter-spacing: 0.05em; cursor: pointer; }`;
}

interface Props {
  config: PdfViewerConfig;
  onReady?: (handle: ViewerHandle) => void;
  onPainted?: () => void;
}

export function PdfViewer({ config, onReady, onPainted }: Props) {
  const host = useRef<HTMLDivElement | null>(null);
  const [root, setRoot] = useState<ShadowRoot | null>(null);
  const [theme, setTheme] = useState<ViewerTheme>(config.theme.preference);

  useLayoutEffect(() => {
    const element = host.current!;
    setRoot(element.shadowRoot ?? element.attachShadow({ mode: 'open' }));
  }, []);

  useEffect(() => {
    if (root) onReady?.({ shadowRoot: root, setTheme });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root]);

  return (
    <div ref={host} data-pdf-viewer="" className="min-h-0 flex-1">
      {root ? createPortal(<ViewerBody config={config} theme={theme} onPainted={onPainted} />, root) : null}
    </div>
  );
}

function ViewerBody({ config, theme, onPainted }: { config: PdfViewerConfig; theme: ViewerTheme; onPainted?: () => void }) {
  const [doc, setDoc] = useState<{ engine: PdfEngine<Blob>; document: PdfDocumentObject } | null>(null);
  const [error, setError] = useState<{ reason: string } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [page, setPage] = useState(1);
  const [width, setWidth] = useState(0);
  const scroller = useRef<HTMLDivElement | null>(null);
  const painted = useRef(false);
  const [dark, setDark] = useState(() => resolvedTheme(theme) === 'dark');

  useEffect(() => {
    setDark(resolvedTheme(theme) === 'dark');
    if (theme !== 'system' || typeof matchMedia !== 'function') return;
    const query = matchMedia('(prefers-color-scheme: dark)');
    const change = () => setDark(query.matches);
    query.addEventListener('change', change);
    return () => query.removeEventListener('change', change);
  }, [theme]);

  useEffect(() => {
    let current = true;
    let opened: { engine: PdfEngine<Blob>; document: PdfDocumentObject } | null = null;
    setDoc(null);
    setError(null);
    const lease = engines.acquire(config.wasmUrl);
    lease.engine
      .then(async (e) => {
        const document = await e.openDocumentUrl({ id: config.src, url: config.src }).toPromise();
        opened = { engine: e, document };
        if (current) setDoc(opened);
        else void e.closeDocument(document).toPromise().catch(() => {});
      })
      .catch((failure) => {
        console.error('Failed to open the document.', failure);
        if (current) setError({ reason: failureReason(failure) });
      });
    return () => {
      current = false;
      if (opened) void opened.engine.closeDocument(opened.document).toPromise().catch(() => {});
      lease.release();
    };
  }, [config.src, config.wasmUrl, attempt]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const measure = () => setWidth(Math.max(0, element.clientWidth - 2 * SIDE));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const pages = doc?.document.pages ?? [];
  const heights = pages.map((p) => (width * p.size.height) / p.size.width);
  const onScroll = () => {
    const element = scroller.current;
    if (!element || pages.length === 0) return;
    let top = PAGE_GAP;
    const middle = element.scrollTop + element.clientHeight / 3;
    for (let i = 0; i < pages.length; i++) {
      top += heights[i] + PAGE_GAP;
      if (top > middle) {
        setPage(i + 1);
        return;
      }
    }
    setPage(pages.length);
  };
  const goTo = (n: number) => {
    const element = scroller.current;
    if (!element) return;
    const index = Math.min(Math.max(n, 1), pages.length) - 1;
    element.scrollTop = heights.slice(0, index).reduce((sum, h) => sum + h + PAGE_GAP, 0);
    setPage(index + 1);
  };

  // Panning: dragging the pages scrolls them.
  const drag = useRef<{ x: number; y: number; left: number; top: number } | null>(null);

  return (
    <>
      <style>{paletteCss(dark ? 'dark' : 'light')}</style>
      <div className="viewer" data-theme={dark ? 'dark' : 'light'}>
        <div data-epdf-i="main-toolbar" role="toolbar">
          <div className="group" data-epdf-i="divider-1" />
          <div className="group" data-epdf-i={PAGE_CONTROLS_ID}>
            <div className="group" data-page-controls="">
              <button type="button" className="tool" aria-label="Previous page" disabled={page <= 1} onClick={() => goTo(page - 1)}>
                ‹
              </button>
              <span className="page-number" data-page-number="">
                {pages.length ? `${page} / ${pages.length}` : '–'}
              </span>
              <button type="button" className="tool" aria-label="Next page" disabled={page >= pages.length} onClick={() => goTo(page + 1)}>
                ›
              </button>
            </div>
          </div>
        </div>
        <div
          className="pages"
          ref={scroller}
          onScroll={onScroll}
          onPointerDown={(event) => {
            const element = scroller.current!;
            drag.current = { x: event.clientX, y: event.clientY, left: element.scrollLeft, top: element.scrollTop };
          }}
          onPointerMove={(event) => {
            if (!drag.current || event.buttons !== 1) return;
            const element = scroller.current!;
            element.scrollLeft = drag.current.left - (event.clientX - drag.current.x);
            element.scrollTop = drag.current.top - (event.clientY - drag.current.y);
          }}
          onPointerUp={() => (drag.current = null)}
        >
          {error ? (
            <div className="error" role="alert">
              <p className="what">The document could not be opened.</p>
              <p>{error.reason}</p>
              <button type="button" className="retry" onClick={() => setAttempt((n) => n + 1)}>
                Try again
              </button>
            </div>
          ) : null}
          {doc && width > 0
            ? pages.map((p, i) => (
                <PageCanvas
                  key={p.index}
                  engine={doc.engine}
                  document={doc.document}
                  index={i}
                  width={width}
                  height={heights[i]}
                  root={scroller}
                  onPainted={
                    i === 0
                      ? () => {
                          if (painted.current) return;
                          painted.current = true;
                          onPainted?.();
                        }
                      : undefined
                  }
                />
              ))
            : null}
        </div>
      </div>
    </>
  );
}

function PageCanvas({
  engine,
  document,
  index,
  width,
  height,
  root,
  onPainted,
}: {
  engine: PdfEngine<Blob>;
  document: PdfDocumentObject;
  index: number;
  width: number;
  height: number;
  root: React.RefObject<HTMLDivElement | null>;
  onPainted?: () => void;
}) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const [visible, setVisible] = useState(index < 2);

  useEffect(() => {
    const element = canvas.current;
    if (!element || visible) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setVisible(true), { root: root.current, rootMargin: '100% 0px' });
    observer.observe(element);
    return () => observer.disconnect();
  }, [root, visible]);

  useEffect(() => {
    if (!visible) return;
    const page = document.pages[index];
    const dpr = window.devicePixelRatio || 1;
    let current = true;
    engine
      .renderPageRaw(document, page, { scaleFactor: width / page.size.width, dpr })
      .toPromise()
      .then((image) => {
        const element = canvas.current;
        if (!current || !element) return;
        element.width = image.width;
        element.height = image.height;
        element.getContext('2d')!.putImageData(new ImageData(image.data, image.width, image.height), 0, 0);
        onPainted?.();
      })
      .catch((error) => {
        // A page left before it was drawn may see its drawing given up as the engine ends.
        if (current) console.error('Failed to draw a page.', error);
      });
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible, engine, document, index, Math.round(width)]);

  return (
    <div className="page" style={{ width, height }} data-page={index + 1}>
      <canvas ref={canvas} />
    </div>
  );
}
