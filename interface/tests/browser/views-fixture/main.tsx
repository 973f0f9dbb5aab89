/*
 * A page for the chrome's browser tests: the main window's application with one more provider that
 * adds routes that only record themselves, a screen that places the
 * header and footer with props the test passes, and a screen of icons. The page's stage, menu,
 * title and status bar are handed to the test through `window.__views`. Built by the test into a
 * folder of its own; never shipped.
 */
import '../../../assets/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from '../../../framework/ErrorBoundary';
import { ContextProvider, useReactiveService } from '../../../framework/react';
import { BootMark, StageBase } from '../../../framework/page';
import { Application, ServiceProvider } from '../../../framework/application';
import type { Container } from '../../../framework/container';
import { mainProviders } from '../../../roots/mainRoot';
import { configuration } from '../../../config';
import { Toaster } from '../../../shell/toasts';
import type { Stage } from '../../../shell/stage';
import type { Router } from '../../../shell/router';
import { PageArrow } from '../../../shell/views/PageArrow';
import { ChevronIcon } from '../../../shell/views/icons';
import { StudyIcon } from '../../../assets/icons';
import { AppMark } from '../../../assets/logos';

function ViewsScreen({ header = {}, footer = {} }: { header?: object; footer?: object }) {
  const stage = useReactiveService<Stage>('stage');
  return (
    <div data-screen="views" className="relative h-full w-full">
      {stage.getHeader({ title: 'Genesis 1', ...header })}
      <PageArrow direction="left" aria-label="Previous" />
      <PageArrow direction="right" aria-label="Next" />
      {stage.getFooter(footer)}
    </div>
  );
}

function IconsScreen() {
  return (
    <div data-screen="icons" className="p-8 text-red">
      <ChevronIcon data-icon="text" className="size-6" title="Back" titleId="icon-back" />
      <StudyIcon data-icon="fill" className="size-8 fill-blue" />
      <StudyIcon data-icon="fill-bare" className="size-8" />
      <AppMark data-icon="image" className="rounded-full" />
    </div>
  );
}

const routed: unknown[] = [];

class ViewsFixtureProvider extends ServiceProvider {
  override boot(container: Container): void {
    const stage = container.make<Stage>('stage');
    const router = container.make<Router>('router');
    for (const [name, pattern] of [
      ['bible', '/bible/:book?/:chapter?'],
      ['notebook', '/notebook'],
      ['library', '/library'],
      ['radio', '/radio'],
      ['schedule', '/schedule/:type?'],
    ]) {
      router.route(name, pattern, (bindings) => routed.push([name, bindings]));
    }
    stage.register('screen-views', ViewsScreen).register('screen-icons', IconsScreen);
    (window as unknown as { __views: object }).__views = {
      stage,
      menu: container.make('menu'),
      title: container.make('title'),
      statusbar: container.make('statusbar'),
      user: container.make('user'),
      routed,
    };
  }
}

const application = Application.use(configuration).withProviders([...mainProviders(), ViewsFixtureProvider]);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary>
      <ContextProvider application={application}>
        <BootMark />
        <StageBase />
        <Toaster />
      </ContextProvider>
    </ErrorBoundary>
  </StrictMode>,
);
