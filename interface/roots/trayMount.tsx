import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from '../framework/ErrorBoundary';
import { ContextProvider } from '../framework/react';
import { BootMark } from '../framework/page';
import { installEnv } from '../framework/config';
import { trayApplication } from './trayRoot';
import { Toaster } from '../shell/toasts';
import { TrayPopover } from '../desktop/tray/TrayPopover';

/** Runs the tray's application and draws the popover into the page's root element. */
export function mountTray(): void {
  installEnv();
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ErrorBoundary>
        <ContextProvider application={trayApplication}>
          <BootMark />
          <TrayPopover />
          <Toaster />
        </ContextProvider>
      </ErrorBoundary>
    </StrictMode>,
  );
}
