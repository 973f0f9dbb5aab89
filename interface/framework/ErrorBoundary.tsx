import { Component, type ErrorInfo, type ReactNode } from 'react';

/** The panel shown when building or booting the application fails. */
export function BootFailure({ error }: { error: unknown }) {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return (
    <div
      role="alert"
      className="flex min-h-screen flex-col items-center justify-center bg-default px-6 text-center"
      style={{
        paddingTop: 'calc(2rem + env(safe-area-inset-top))',
        paddingBottom: 'calc(2rem + env(safe-area-inset-bottom))',
      }}
    >
      <h1 className="text-2xl font-bold">Something went wrong</h1>
      <p className="mt-3">The app hit an unexpected error and could not finish loading.</p>
      {message !== '' && <p className="mt-2 text-sm opacity-70">{message}</p>}
      <button
        type="button"
        className="mt-6 rounded-full bg-orange px-6 py-2 font-bold text-white"
        onClick={() => window.location.reload()}
      >
        Reload App
      </button>
    </div>
  );
}

/** The outermost boundary of both pages. */
export class ErrorBoundary extends Component<{ children?: ReactNode }, { error: unknown; failed: boolean }> {
  override state = { error: null as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('Error caught in ErrorBoundary:', error, info);
  }

  override render(): ReactNode {
    return this.state.failed ? <BootFailure error={this.state.error} /> : this.props.children;
  }
}
