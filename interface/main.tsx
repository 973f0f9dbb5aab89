import './assets/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Toaster } from './shell/toasts';
import { ErrorBoundary } from './framework/ErrorBoundary';
import { ContextProvider } from './framework/react';
import { StageBase, BootMark } from './framework/page';
import { installEnv } from './framework/config';
import { application } from './roots/mainRoot';

installEnv();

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
