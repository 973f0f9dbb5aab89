/*
 * A page for the search benchmark: the main window's application with one more screen, a field
 * whose Enter sends the search through the window's service "search" and paints the reply with
 * the results view, without the panel's minimum display time. Each round's time from the key
 * press to the first frame painted with the rows goes to `window.__searchTimes`. Built by the
 * benchmark into a folder of its own; never shipped.
 */
import '../../../assets/styles.css';
import { useLayoutEffect, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ContextProvider, useService } from '../../../framework/react';
import { BootMark, StageBase } from '../../../framework/page';
import { Application, ServiceProvider } from '../../../framework/application';
import type { Container } from '../../../framework/container';
import { mainProviders } from '../../../roots/mainRoot';
import { configuration } from '../../../config';
import type { Stage } from '../../../shell/stage';
import { SearchResults, facetsFor, type SearchReply, type SearchService } from '../../../search';

const times: number[] = [];
(window as unknown as { __searchTimes: number[] }).__searchTimes = times;

function SearchBenchScreen() {
  const search = useService<SearchService>('search');
  const [reply, setReply] = useState<SearchReply | null>(null);
  const [term, setTerm] = useState('');
  const started = useRef<number | null>(null);

  useLayoutEffect(() => {
    const start = started.current;
    if (reply === null || start === null) return;
    started.current = null;
    requestAnimationFrame(() => setTimeout(() => times.push(performance.now() - start)));
  }, [reply]);

  return (
    <div data-screen="search-bench" className="p-4">
      <input
        data-bench-field=""
        className="border"
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          // The key press's own time, before any handler ran.
          started.current = event.timeStamp;
          const text = event.currentTarget.value;
          setReply(null);
          void search.search('eng', text, facetsFor(null)).then((answer) => {
            setTerm(text);
            setReply(answer);
          });
        }}
      />
      {reply ? (
        <SearchResults results={reply.data} meta={reply.meta ?? null} facet={null} term={term} selectFacet={() => {}} hasMoreResults={false} loadMore={() => {}} loading={false} />
      ) : null}
    </div>
  );
}

class SearchBenchProvider extends ServiceProvider {
  override boot(container: Container): void {
    container.make<Stage>('stage').register('screen-search-bench', SearchBenchScreen);
  }
}

const application = Application.use(configuration).withProviders([...mainProviders(), SearchBenchProvider]);

createRoot(document.getElementById('root')!).render(
  <ContextProvider application={application}>
    <BootMark />
    <StageBase />
  </ContextProvider>,
);
