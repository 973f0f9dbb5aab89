import './assets/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from './framework/ErrorBoundary';
import { ContextProvider } from './framework/react';
import { BootMark } from './framework/page';
import { installEnv } from './framework/config';
import { trayApplication } from './framework/roots';

installEnv();

// The popover's own view joins here when the tray is built; until then the page only boots.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary>
      <ContextProvider application={trayApplication}>
        <BootMark />
      </ContextProvider>
    </ErrorBoundary>
  </StrictMode>,
);
