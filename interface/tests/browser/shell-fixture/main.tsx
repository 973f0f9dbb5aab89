/*
 * A page for the shell's browser tests: the main window's application with one more provider,
 * which registers a test sheet and hands the page's stage, toast function and window identity to
 * the test through `window.__shell`. Built by the test into a folder of its own; never shipped.
 */
import '../../../assets/styles.css';
import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from '../../../framework/ErrorBoundary';
import { ContextProvider } from '../../../framework/react';
import { BootMark, StageBase } from '../../../framework/page';
import { Application, ServiceProvider } from '../../../framework/application';
import type { Container } from '../../../framework/container';
import { mainProviders } from '../../../roots/mainRoot';
import { configuration } from '../../../config';
import { AppWindow } from '../../../windows/AppWindow';
import { Toaster, toast } from '../../../shell/toasts';
import type { Stage } from '../../../shell/stage';

interface DemoProps {
  text?: string;
  minimized?: boolean;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
  setOnDirtyCloseAttempt?: (fn: () => void) => void;
  setOnClose?: (fn: () => void) => void;
}

const record = (what: string) => ((window as unknown as { __events: string[] }).__events ??= []).push(what);

function DemoSheet({ text = 'Demo sheet', minimized, dirty, setDirty, setOnDirtyCloseAttempt, setOnClose }: DemoProps) {
  useEffect(() => {
    setOnDirtyCloseAttempt?.(() => record('dirty-close-attempt'));
    setOnClose?.(() => record('closed'));
  }, [setOnDirtyCloseAttempt, setOnClose]);
  return (
    <div data-demo-sheet="" data-minimized={minimized ? 'yes' : 'no'}>
      <p>{text}</p>
      <label>
        <input type="checkbox" checked={!!dirty} onChange={(event) => setDirty?.(event.target.checked)} /> Unsaved changes
      </label>
    </div>
  );
}

class ShellFixtureProvider extends ServiceProvider {
  override boot(container: Container): void {
    const stage = container.make<Stage>('stage');
    stage.register('sheet-demo', DemoSheet);
    (window as unknown as { __shell: object }).__shell = { stage, toast, window: AppWindow.current };
  }
}

const application = Application.use(configuration).withProviders([...mainProviders(), ShellFixtureProvider]);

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
