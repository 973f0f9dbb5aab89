import './assets/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from './framework/ErrorBoundary';
import { ContextProvider } from './framework/react';
import { BootMark } from './framework/page';
import { installEnv } from './framework/config';
import { trayApplication } from './framework/trayRoot';
import { TrayPopover } from './desktop/tray/TrayPopover';
import { Toaster } from './shell/toasts';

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
