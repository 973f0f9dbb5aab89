// What a screen shows when the content it asked the service for did not come: what failed, why in
// words a reader can act on, and the ways on from there (try again, go back).
import type { ReactNode } from 'react';
import { RequestFailedError } from '../../data/errors';

/** Why a request failed: the service's error, or no answer at all (offline, or the service unreachable). */
export function failureReason(error: unknown): string {
  if (error instanceof RequestFailedError) return `The service answered with an error (${error.status}). Please try again later.`;
  if (typeof navigator !== 'undefined' && navigator.onLine === false) return 'You are offline. Connect to the internet and try again.';
  return 'The service could not be reached. Check your internet connection and try again.';
}

export interface LoadFailureProps {
  /** What failed, as a sentence: "The library could not be loaded." */
  what: string;
  error?: unknown;
  onRetry?: (() => unknown) | null;
  onBack?: (() => unknown) | null;
  icon?: ReactNode;
  className?: string;
}

export function LoadFailure({ what, error = null, onRetry = null, onBack = null, icon = null, className = 'px-6 py-10' }: LoadFailureProps) {
  return (
    <div role="alert" data-load-failure="" className={`flex flex-col items-center gap-3 text-center ${className}`}>
      {icon}
      <p className="font-bold">{what}</p>
      <p className="max-w-md text-sm text-dark-gray dark:text-gray">{failureReason(error)}</p>
      {onRetry || onBack ? (
        <div className="mt-2 flex flex-wrap justify-center gap-3">
          {onBack ? (
            <button type="button" data-failure-back="" onClick={() => void onBack()} className="rounded-full border border-dark-gray px-6 py-3 text-sm font-bold tracking-wider uppercase dark:border-gray">
              Back
            </button>
          ) : null}
          {onRetry ? (
            <button type="button" data-failure-retry="" onClick={() => void onRetry()} className="button">
              Try again
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
