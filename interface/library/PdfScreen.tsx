// The PDF screen: a resource's PDF in the reading-only viewer, with the page controls kept in the
// top toolbar and a language switcher beside them that reopens the resource in another language.
import { useContext, useEffect, useState } from 'react';
import pdfiumWasmUrl from '@embedpdf/pdfium/pdfium.wasm?url';
import { ApplicationContext } from '../framework/react';
import { afterFrames } from '../reader/utils';
import type { Router } from '../shell/router';
import { languageLabel } from '../shell/views/language';
import { useOptional } from '../shell/views/services';
import { isNativeDesktop } from '../framework/platform';
import { useBreakpointValue } from '../windows/viewport';
import type { LibraryStore } from './LibraryStore';
import type { Resource } from './Resource';
import type { LanguageRecord } from './requests';
import { PdfViewer, type ViewerHandle } from './PdfViewer';
import { pdfViewerConfig, viewerTheme } from './pdfTheme';
import { applyPageControlsRule, mountLanguageSwitcher, type SwitcherOption } from './pdfToolbar';
import { isResourceWindow, ScreenFrame, useAsyncValue, useMediaScreen } from './shared';
import { proxy } from 'valtio/vanilla';
import { useSnapshot } from 'valtio';

export const PDF_WASM_URL: string = pdfiumWasmUrl;

/** The switcher's entries: the resource's other languages that the library knows, each once. */
export function switcherOptions(resource: Pick<Resource, 'iso3'>, languages: string[] | null | undefined, known: LanguageRecord[] | null | undefined): SwitcherOption[] {
  const seen = new Set<string>();
  const options: SwitcherOption[] = [];
  for (const code of languages ?? []) {
    if (!code || code === resource.iso3 || seen.has(code)) continue;
    seen.add(code);
    const record = known?.find((l) => l.iso3 === code);
    if (record) options.push({ code, label: languageLabel(record, code) });
  }
  return options;
}

const noPreferences = proxy({ theme: 'auto' as string });

export function PdfScreen({ resource, src }: { resource: Resource; src: string }) {
  const container = useContext(ApplicationContext)!;
  const library = container.make<LibraryStore>('library');
  const preferences = useSnapshot(useOptional<{ theme: string }>('preferences', noPreferences));
  const [config] = useState(() => pdfViewerConfig(src, PDF_WASM_URL, preferences.theme));
  const [viewer, setViewer] = useState<ViewerHandle | null>(null);
  const inWindow = isResourceWindow();
  const small = useBreakpointValue({ sm: false }, true);

  const languages = useAsyncValue(() => resource.languages(), [resource]);
  const known = useAsyncValue(() => library.languages(), [library]);
  const options = switcherOptions(resource, languages, known);
  const ownRecord = known?.find((l) => l.iso3 === resource.iso3);
  const label = ownRecord ? languageLabel(ownRecord, resource.iso3) : resource.iso3;
  const dark = typeof document !== 'undefined' && document.documentElement.dataset.theme === 'dark';

  useEffect(() => {
    viewer?.setTheme(viewerTheme(preferences.theme));
  }, [viewer, preferences.theme]);

  // The page controls stay shown: now, on the next frame, and once the viewer settled.
  useEffect(() => {
    if (!viewer) return;
    const apply = () => applyPageControlsRule(viewer.shadowRoot, inWindow);
    apply();
    requestAnimationFrame(apply);
    const timer = setTimeout(apply, 50);
    return () => clearTimeout(timer);
  }, [viewer, inWindow]);

  const optionsKey = options.map((o) => `${o.code}:${o.label}`).join('|');
  useEffect(() => {
    if (!viewer || (small && !isNativeDesktop)) return;
    let stopped = false;
    const mount = () => {
      if (stopped) return;
      const done = mountLanguageSwitcher(viewer.shadowRoot, {
        current: resource.iso3,
        label,
        options,
        dark,
        choose: (code) => container.make<Router>('router').push('resource', { ulid: resource.id.toLowerCase(), search: { iso3: code } }),
      });
      if (!done) requestAnimationFrame(mount);
    };
    afterFrames(mount, 2);
    return () => {
      stopped = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer, label, optionsKey, resource.iso3, dark, preferences.theme, small]);

  const { header, after } = useMediaScreen(resource, { scrolled: true });

  return (
    <ScreenFrame name="screen-pdf" header={header} scrolls={false} compact after={after}>
      <PdfViewer
        config={config}
        onReady={setViewer}
        onPainted={() => {
          performance.mark('swk:pdf-painted');
          window.dispatchEvent(new CustomEvent('swk:pdf-painted'));
        }}
      />
    </ScreenFrame>
  );
}
