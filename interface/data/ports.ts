// The few things the data layer needs from the rest of the interface. Each is a small interface so
// the layer can be built and tested on its own and wired into the window's container later.

/** The window's way into the native host (the injected host object, seen through the bridge). */
export interface HostBridge {
  /** Resolves with the command's JSON answer; rejects with the host's error text (a plain string). */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** True inside the desktop host, false on the plain web. */
  readonly isHost: boolean;
}

/** JSON values in the web view's storage, shared by all windows. None of these ever rejects. */
export interface Storage {
  /** The stored value, or `fallback` when absent, false-like or unreadable. */
  get<T = unknown>(key: string, fallback?: T | null): Promise<T | null>;
  /** True when stored, false when the storage refused the write. */
  set(key: string, value: unknown): Promise<boolean>;
  /** True when removed, false when the storage refused. */
  remove(key: string): Promise<boolean>;
}

/** The user's preferences as the data layer reads them. */
export interface Preferences {
  /** Settles once the stored preferences have loaded. */
  ready(): Promise<unknown>;
  /** "live", "preview" or "local". */
  readonly apiMode: string;
  /** The chosen narrator voice, already normalised. */
  readonly voice: string;
}

/** The platform service and the runtime flags. */
export interface Platform {
  /** The program's version text. */
  version(): Promise<string>;
  readonly isNative: boolean;
  readonly isWeb: boolean;
}

/** Facts about the device that go into the registration payload. */
export interface DeviceInfo {
  /** The system's name: "windows", "linux", "macos", "ios", "android", … */
  currentPlatform(): string;
  /** "native" inside the host, "web" otherwise. */
  runtimeMode(): 'native' | 'web';
  /** "desktop", "tablet" or "phone". */
  deviceType(): string;
  /** The browser's name on the web; undefined inside the host. */
  browserName(): string | undefined;
  systemVersion(): Promise<string>;
  systemLocale(): Promise<string>;
  /** The screen's size in the web view's pixels. */
  screenSize(): { width: number; height: number };
  readonly isIos: boolean;
  readonly isAndroid: boolean;
}

export interface Clock {
  /** Milliseconds since the epoch. */
  now(): number;
}

export const systemClock: Clock = { now: () => Date.now() };

export interface Logger {
  error(message: string, detail?: unknown): void;
  warn(message: string, detail?: unknown): void;
}

/** Looks a service up by name in the window's container at the moment of the call; may throw. */
export interface ServiceLookup {
  get(name: string): unknown;
  /** Whether the window binds a service of that name; without it every name counts as bound. */
  has?(name: string): boolean;
}

/** Device credentials with which requests are signed. */
export interface Credentials {
  appId: string;
  token: string;
}
