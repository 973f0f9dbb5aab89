// The platform service: the program's version, the system it runs on and that system's version,
// and whether this page runs inside the desktop host (the flags every desktop-only feature reads).
import { ServiceProvider } from './application';
import { token, type Container } from './container';
import { invoke, isHost, os } from './bridge';

/** The program's version, the same the host is configured with. */
export const VERSION = '3.8.2';

/** The container token of the platform service; its alias is "platform". */
export const Platform = token('Platform');

interface NavigatorLike {
  userAgent?: string;
  platform?: string;
  language?: string;
  maxTouchPoints?: number;
  userAgentData?: {
    platform?: string;
    getHighEntropyValues?: (hints: string[]) => Promise<{ platform?: string; platformVersion?: string }>;
  };
}

function browserNavigator(): NavigatorLike | undefined {
  return typeof navigator === 'undefined' ? undefined : (navigator as unknown as NavigatorLike);
}

/** The platform name read from a browser's user agent and reported platform. */
export function platformFromUserAgent(userAgent: string, reported: string): string {
  // Apple's phone and tablet agents also say "like Mac OS X", so they are told apart first.
  if (/iPhone|iPad|iPod/.test(userAgent)) return 'ios';
  if (userAgent.includes('Mac OS X')) return 'macos';
  if (userAgent.includes('Windows NT')) return 'windows';
  if (userAgent.includes('Android')) return 'android';
  if (reported.includes('Linux')) return 'linux';
  return reported;
}

function detectPlatform(): string {
  const hostOs = isHost() ? os() : null;
  if (hostOs) return hostOs.name.toLowerCase();
  const nav = browserNavigator();
  if (!nav) return 'unknown';
  const reported = nav.userAgentData?.platform || nav.platform || 'unknown';
  return platformFromUserAgent(nav.userAgent ?? '', reported);
}

export const currentPlatform: string = detectPlatform();
export const isIos = currentPlatform === 'ios';
export const isWindows = currentPlatform === 'windows';
export const isAndroid = currentPlatform === 'android';
/** Inside the host on a desktop system: every desktop-only feature is behind this flag. */
export const isNativeDesktop = isHost() && !isIos && !isAndroid;

/**
 * Whether the host draws the window's caption (with its title) and its menu bar, so the page shows
 * no title bar of its own. The Windows and Linux hosts both do; `isWindows` keeps naming the real
 * system for everything else.
 */
export function hostDrawsChrome(nativeDesktop: boolean, platform: string): boolean {
  return nativeDesktop && (platform === 'windows' || platform === 'linux');
}

export const isHostChrome = hostDrawsChrome(isNativeDesktop, currentPlatform);

function detectTouch(): boolean {
  if (isIos || isAndroid) return true;
  if ((browserNavigator()?.maxTouchPoints ?? 0) > 0) return true;
  if (typeof window === 'undefined') return true;
  return typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
}

const isTouchDevice = detectTouch();
export const isPhone = isTouchDevice && (isIos || isAndroid) && typeof window !== 'undefined' && window.innerWidth <= 640;

export function deviceType(): 'desktop' | 'tablet' | 'phone' {
  if (!isIos && !isAndroid) return 'desktop';
  const side = typeof screen === 'undefined' ? 0 : Math.min(screen.width, screen.height);
  return side >= 600 ? 'tablet' : 'phone';
}

export function browserName(): string | undefined {
  if (isHost()) return undefined;
  const agent = browserNavigator()?.userAgent ?? '';
  if (agent.includes('Edg/')) return 'Edge';
  if (agent.includes('Firefox/') || agent.includes('FxiOS')) return 'Firefox';
  if (agent.includes('Chrome/') || agent.includes('CriOS')) return 'Chrome';
  if (agent.includes('Safari/')) return 'Safari';
  return 'Other';
}

export async function systemLocale(): Promise<string> {
  if (isHost()) {
    const locale = await invoke<string | null>('plugin:os|locale');
    return typeof locale === 'string' && locale !== '' ? locale : 'en';
  }
  return browserNavigator()?.language || 'en';
}

/** A client-hints platform version as the system's version ("Windows" reports 13 and up for 11). */
export function versionFromClientHints(platform: string, version: string): string {
  if (platform === 'Windows') return Number.parseInt(version, 10) >= 13 ? '11.0' : '10.0';
  return version;
}

/** The first system version that a user agent shows, or "unknown". */
export function versionFromUserAgent(userAgent: string): string {
  const found = /(?:iPhone OS|CPU OS|Mac OS X|Windows NT|Android) ([\d._]+)/.exec(userAgent);
  return found ? found[1].replace(/_/g, '.') : 'unknown';
}

export interface PlatformService {
  version(): Promise<string>;
  systemVersion(): Promise<string>;
  isLocal(): boolean;
}

export class NativePlatform implements PlatformService {
  async version(): Promise<string> {
    return VERSION;
  }
  async systemVersion(): Promise<string> {
    return os()?.version ?? 'unknown';
  }
  isLocal(): boolean {
    return false;
  }
}

export class WebPlatform implements PlatformService {
  async version(): Promise<string> {
    return VERSION;
  }
  async systemVersion(): Promise<string> {
    const nav = browserNavigator();
    try {
      const hints = await nav?.userAgentData?.getHighEntropyValues?.(['platformVersion']);
      if (hints?.platformVersion) return versionFromClientHints(hints.platform ?? nav?.userAgentData?.platform ?? '', hints.platformVersion);
    } catch {
      // hints are optional; the user agent still tells
    }
    return versionFromUserAgent(nav?.userAgent ?? '');
  }
  isLocal(): boolean {
    return false;
  }
}

/** A new platform object at every resolution, chosen by whether the host is present then. */
export class PlatformServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.bind(Platform, () => (isHost() ? new NativePlatform() : new WebPlatform()));
    container.alias('platform', Platform);
  }
}
