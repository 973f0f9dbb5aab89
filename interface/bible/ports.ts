// What the Bible model needs from the rest of the interface, each as a small interface so the model
// can be built and tested on its own and wired into the window's container by its provider.
import type { ApiRequest } from '../data/ApiRequest';
import type { Clock, Logger, Storage } from '../data/ports';
import type { Language } from './languageRecords';

/** JSON values in web storage; the storage repository satisfies it. */
export type BibleStorage = Pick<Storage, 'get' | 'set'>;

/** Sends a request through the request road (`request.get()` unless a test gives another). */
export type RequestSender = <T>(request: ApiRequest<T>) => Promise<T>;

export const sendThroughPipeline: RequestSender = (request) => request.get();

/** The languages service as the model reads it. */
export interface LanguageLookup {
  find(iso3: string): Language | null | undefined;
}

/** The offline store's operations on one translation's database; `OfflineBibles` has them. */
export interface OfflineTranslations {
  /** Downloads and installs; answers the version day. */
  download(language: string): Promise<string>;
  has(language: string): Promise<boolean>;
  remove(language: string): Promise<void>;
}

/** Facts about where this page runs. */
export interface BibleEnvironment {
  /** Inside the desktop host (offline databases and window events exist). */
  readonly isNativeDesktop: boolean;
  /** The web view's online flag. */
  isOnline(): boolean;
}

export type Unlisten = () => void;

/** Events between windows, by label. The provider adapts the host bridge to this. */
export interface WindowEvents {
  emitTo(target: string, event: string, payload: unknown): Promise<void> | void;
  /**
   * Calls the handler with each event's payload and, where the host tells it, the label of the
   * sending window (null when the host itself sent it); answers the function that stops listening.
   */
  listen(event: string, handler: (payload: unknown, source?: string | null) => void): Promise<Unlisten> | Unlisten;
}

/** The one question the store asks the preferences: is a unified layout showing the secondary? */
export interface LayoutChoice {
  unifiedShowsSecondary(): boolean;
}

/** The screen layer of the stage, as the Bible routes use it. */
export interface ScreenStage {
  popScreen(): unknown;
  pushScreen(name: string, options?: { props?: Record<string, unknown> }): unknown;
}

/** Everything a `Bible` model is built with; every member has a default. */
export interface BibleDeps {
  send?: RequestSender;
  languages?: LanguageLookup | null;
  offline?: OfflineTranslations | null;
  environment?: BibleEnvironment;
  clock?: Clock;
  logger?: Pick<Logger, 'error'>;
}

export const webEnvironment: BibleEnvironment = {
  isNativeDesktop: false,
  isOnline: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
};
