// The header's search box. The full panel's code loads after the first chapter, or at once on the
// first sign of use (pointer, focus, a key, Ctrl+K, an address with a search). Until it is there a
// light box draws the same bar and holds what is typed, the caret and the focus; presses on its
// buttons wait for the panel and are then acted on, in order.
import { useEffect, useRef, useState, type ComponentType, type RefObject } from 'react';
import { afterStart } from '../framework/later';
import { useHotkeys } from '../framework/hotkeys';
import { useReactiveService } from '../framework/react';
import { SearchBar, type SearchAsk, type SearchHandOver } from './box';
import type { SearchPanelProps } from './SearchPanel';
import type { SearchService } from './SearchService';

type Panel = ComponentType<SearchPanelProps>;

let panel: Panel | null = null;
let arrive: (loaded: Panel) => void = () => {};
// Settles when the panel's code is there, however it came; waiting on it asks for nothing.
const arrived = new Promise<Panel>((resolve) => (arrive = resolve));
export const loadSearchPanel: () => Promise<Panel> = afterStart(
  () =>
    import('./SearchPanel').then((loaded) => {
      panel = loaded.SearchPanel;
      arrive(panel);
      return panel;
    }),
  'the search panel',
);

export function SearchBox(props: SearchPanelProps) {
  const [Full, setFull] = useState<Panel | null>(() => panel);
  const handOver = useRef<SearchHandOver>({ term: '', caret: null, asked: [] });
  const field = useRef<HTMLInputElement>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    if (!Full) void arrived.then((loaded) => live.current && setFull(() => loaded));
    return () => {
      live.current = false;
    };
  }, [Full]);
  if (Full) {
    // The panel's first render: the light field is still on screen, and this render and its commit
    // run in one task, so no key comes between reading the caret and the new field taking it.
    if (field.current) handOver.current.caret = caretOf(field.current);
    return <Full {...props} handOver={handOver.current} />;
  }
  return <LightBox {...props} input={field} handOver={handOver.current} />;
}

function caretOf(field: HTMLInputElement): SearchHandOver['caret'] {
  if (document.activeElement !== field) return null;
  return [field.selectionStart ?? field.value.length, field.selectionEnd ?? field.value.length, field.selectionDirection ?? 'none'];
}

interface LightBoxProps extends SearchPanelProps {
  input: RefObject<HTMLInputElement | null>;
  handOver: SearchHandOver;
}

function LightBox({ forceOpen = false, lockedFacet = null, allowLockedFacetBack = false, input, handOver }: LightBoxProps) {
  const service = useReactiveService<SearchService>('search');
  const [term, setTerm] = useState(handOver.term);
  const want = () => void loadSearchPanel().catch(() => {});
  const ask = (what: SearchAsk) => {
    handOver.asked.push(what);
    want();
  };
  // An address that carries a search runs it as soon as the panel is there.
  useEffect(() => {
    if (new URLSearchParams(location.search).has('keywords')) want();
  }, []);

  useHotkeys('mod+k', (event) => {
    event.preventDefault();
    if (input.current) input.current.focus();
    else ask('open');
  });

  return (
    <div className="relative w-full" data-search-panel="light" onPointerEnter={want} onFocusCapture={want} onKeyDownCapture={want}>
      <SearchBar
        expanded={forceOpen}
        input={input}
        value={term}
        placeholder="Search"
        inputDisabled={false}
        leftIsBack={lockedFacet !== null && allowLockedFacetBack}
        noHistory={service.history.length === 0}
        facet={lockedFacet}
        clearable={term !== ''}
        settingsOn={false}
        helpOn={false}
        onExpand={() => ask('open')}
        onBack={() => ask('back')}
        onHistory={() => ask('history')}
        onChange={(value) => {
          // Written down at once: the panel may take over between any two keys.
          handOver.term = value;
          setTerm(value);
        }}
        onFocus={() => {}}
        onEnter={() => ask('search')}
        onClear={() => {
          handOver.term = '';
          setTerm('');
          input.current?.focus();
        }}
        onSettings={() => ask('settings')}
        onHelp={() => ask('help')}
      />
    </div>
  );
}
