import { invoke, label } from '../framework/bridge';
import { kindOf } from '../windows/AppWindow';
import { isHostChrome, isNativeDesktop } from '../framework/platform';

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

/** A subtitle a sheet shows over the screen's while it is open. */
export interface TitleOverlay {
  set(subtitle: string | null): void;
  /** Gives the subtitle back to the screen (or to the sheet opened before). */
  release(): void;
}

let nextOverlay = 1;

/**
 * The window's title from what the current screen and sheet report: the page title, and on the
 * native desktop the host window's title. A sheet's subtitle lies over the screen's and gives it
 * back when the sheet closes, so the screen need not say its title again.
 */
export class WindowTitle {
  /** Where the host draws the caption it carries the title; elsewhere on the desktop an in-page bar. */
  static readonly native: boolean = isHostChrome;

  title: string | null = null;
  subtitle: string | null = null;
  /** The screen's own subtitle, under the sheets' ones. */
  private screenSubtitle: string | null = null;
  /** Subtitles of open sheets, the latest last. */
  private overlays: { id: number; subtitle: string | null }[] = [];

  constructor(
    readonly appName: string = 'Scrollwick',
    readonly windowLabel: string = label(),
    readonly hostTitle: HostTitleSetter | null = isNativeDesktop ? setHostTitle : null,
  ) {}

  set(title: string | null, subtitle: string | null = null): this {
    this.title = title;
    this.screenSubtitle = subtitle;
    this.sync();
    return this;
  }

  setSubtitle(subtitle: string | null): this {
    this.screenSubtitle = subtitle;
    this.sync();
    return this;
  }

  overlay(subtitle: string | null = null): TitleOverlay {
    const id = nextOverlay++;
    this.overlays.push({ id, subtitle });
    this.sync();
    return {
      set: (text) => {
        const entry = this.overlays.find((each) => each.id === id);
        if (!entry || entry.subtitle === text) return;
        entry.subtitle = text;
        this.sync();
      },
      release: () => {
        const index = this.overlays.findIndex((each) => each.id === id);
        if (index === -1) return;
        this.overlays.splice(index, 1);
        this.sync();
      },
    };
  }

  sync(): TitleTexts {
    const top = this.overlays[this.overlays.length - 1];
    this.subtitle = top ? top.subtitle : this.screenSubtitle;
    const texts = composeTitles(this.appName, this.title, this.subtitle, kindOf(this.windowLabel));
    if (typeof document !== 'undefined') document.title = texts.page;
    this.hostTitle?.(texts.host)?.catch?.((error: unknown) => console.error(error));
    return texts;
  }
}
