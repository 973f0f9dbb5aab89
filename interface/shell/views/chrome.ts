/** What the base shows around the screens, decided by where the interface runs. */
export interface Chrome {
  /** The in-page title bar: on a native desktop whose host does not draw the caption. */
  titleBar: boolean;
  /** The side menu: outside the native desktop only (the menu bar navigates there). */
  sideMenu: boolean;
  /** The status bar: on the native desktop while some feature has put an item into it. */
  statusBar: boolean;
}

export function chromeOf(nativeDesktop: boolean, hostChrome: boolean, statusItems: boolean): Chrome {
  return {
    titleBar: nativeDesktop && !hostChrome,
    sideMenu: !nativeDesktop,
    statusBar: nativeDesktop && statusItems,
  };
}

/** The base's layout variables for the bars it shows. */
export function chromeVariables(chrome: Chrome): Record<string, string> {
  return {
    '--status-bar-height': chrome.statusBar ? 'calc(var(--spacing) * 8)' : '0px',
    '--title-bar-height': chrome.titleBar ? 'calc(var(--spacing) * 7.5)' : '0px',
  };
}
