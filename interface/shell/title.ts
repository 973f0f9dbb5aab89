import { invoke, label } from '../framework/bridge';
import { kindOf } from '../windows/AppWindow';
import { isHostChrome, isNativeDesktop } from '../sharing/platform';

/** Separates the parts of a title: space, en dash, space. */
export const TITLE_SEPARATOR = ' \u2013 ';

function kept(part: unknown): part is string {
  return typeof part === 'string' && part.trim() !== '';
}

export interface TitleTexts {
  /** The document's title. */
  page: string;
  /** The host window's title (what other windows list this window as). */
  host: string;
}

/** The page and host titles for a window of the given kind; pure so that it can be checked alone. */
export function composeTitles(appName: string, title: unknown, subtitle: unknown, kind: string): TitleTexts {
  const joined = [title, subtitle].filter(kept).join(TITLE_SEPARATOR);
  const page = kind === 'panel' ? joined : [appName, joined].filter(kept).join(TITLE_SEPARATOR);
  return { page, host: joined === '' ? appName : joined };
}

/** Sets the host window's title; the window manager's host window takes this over later. */
export type HostTitleSetter = (title: string) => Promise<unknown>;

export const setHostTitle: HostTitleSetter = (title) => invoke('plugin:window|set_title', { target: label(), value: title });

/**
 * The window's title from what the current screen and sheet report: the page title, and on the
 * native desktop the host window's title.
 */
export class WindowTitle {
  /** Where the host draws the caption it carries the title; elsewhere on the desktop an in-page bar. */
  static readonly native: boolean = isHostChrome;

  title: string | null = null;
  subtitle: string | null = null;

  constructor(
    readonly appName: string = 'Scrollwick',
    readonly windowLabel: string = label(),
    readonly hostTitle: HostTitleSetter | null = isNativeDesktop ? setHostTitle : null,
  ) {}

  set(title: string | null, subtitle: string | null = null): this {
    this.title = title;
    this.subtitle = subtitle;
    this.sync();
    return this;
  }

  setSubtitle(subtitle: string | null): this {
    this.subtitle = subtitle;
    this.sync();
    return this;
  }

  sync(): TitleTexts {
    const texts = composeTitles(this.appName, this.title, this.subtitle, kindOf(this.windowLabel));
    if (typeof document !== 'undefined') document.title = texts.page;
    this.hostTitle?.(texts.host)?.catch?.((error: unknown) => console.error(error));
    return texts;
  }
}
