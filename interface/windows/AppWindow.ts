import { label as hostLabel } from '../framework/bridge';

export type WindowKind = 'bible' | 'library' | 'resource' | 'notebook' | 'schedule' | 'panel' | 'tray' | string;
export type RouteParams = Record<string, string | number | null | undefined>;
export type CloseGuard = () => boolean;
export type CloseTask = () => unknown;

/** How long an aim set by `next` waits for a navigation to take it. */
const AIM_LAPSE = 1000;

function joinParts(...parts: (string | number | null | undefined)[]): string {
  return parts.filter((part) => part !== undefined && part !== null && part !== '').join('-');
}

/** The kind of a window label: "bible" for "main", else the text before the first "-". */
export function kindOf(label: string): WindowKind {
  if (label === 'main') return 'bible';
  const dash = label.indexOf('-');
  return dash === -1 ? label : label.slice(0, dash);
}

/**
 * The identity of the current page's window: its label and kind, which routes it shows, where the
 * next navigation is aimed, and the guards and tasks of a close.
 */
export class AppWindow {
  static readonly key = 'AppWindow';
  static readonly KINDS: Readonly<Record<string, WindowKind>> = {
    bible: 'bible',
    'bible-language': 'bible',
    library: 'library',
    'library-category': 'library',
    radio: 'tray',
    resource: 'resource',
    notebook: 'notebook',
    schedule: 'schedule',
  };

  static readonly ALSO_SHOWS: Readonly<Record<string, readonly WindowKind[]>> = {
    library: ['resource'],
  };

  static readonly IDS: Readonly<Record<string, (params: RouteParams) => string>> = {
    bible: () => 'main',
    library: () => 'library',
    resource: (params) => `resource-${params.ulid ?? ''}`,
    notebook: () => 'notebook',
    schedule: (params) => joinParts('schedule', params.type, params.permalink),
  };

  static readonly MULTIPLE: readonly WindowKind[] = ['bible'];

  /** The window of this page, from the label the host supplies ("main" in a plain browser). */
  static readonly current: AppWindow = new AppWindow(hostLabel());

  static get id(): string {
    return AppWindow.current.id;
  }

  static get isMain(): boolean {
    return AppWindow.current.isMain;
  }

  static get kind(): WindowKind {
    return AppWindow.current.kind;
  }

  static opensNew(route: string): boolean {
    const kind = AppWindow.KINDS[route];
    return kind !== undefined && AppWindow.MULTIPLE.includes(kind);
  }

  /** The label of the window for a kind: a requested label other than "new" as it is. */
  static idFor(kind: WindowKind, params: RouteParams = {}, requested?: string | null): string {
    if (requested && requested !== 'new') return requested;
    if (requested === 'new' && AppWindow.MULTIPLE.includes(kind)) return `${kind}-${Date.now().toString(36)}`;
    const ids = AppWindow.IDS[kind];
    if (!ids) throw new Error(`No window label is defined for the kind "${kind}".`);
    return ids(params);
  }

  closeGuards = new Set<CloseGuard>();
  closeTasks = new Set<CloseTask>();
  target: string | null = null;
  lapse: ReturnType<typeof setTimeout> | null = null;

  constructor(readonly id: string) {}

  get isMain(): boolean {
    return this.id === 'main';
  }

  get kind(): WindowKind {
    return kindOf(this.id);
  }

  /** Whether this window displays the route itself. */
  shows(route: string, params: RouteParams = {}): boolean {
    const kind = AppWindow.KINDS[route];
    if (kind === undefined) return true;
    if (kind === 'resource' && this.kind === 'resource') return AppWindow.IDS.resource(params) === this.id;
    if (kind === this.kind) return true;
    return (AppWindow.ALSO_SHOWS[this.kind] ?? []).includes(kind);
  }

  /** Aims the next navigation at a window for one second. */
  next(label: string): void {
    if (this.lapse !== null) clearTimeout(this.lapse);
    this.target = label;
    this.lapse = setTimeout(() => {
      this.target = null;
      this.lapse = null;
    }, AIM_LAPSE);
  }

  aimed(): boolean {
    return this.target !== null;
  }

  take(): string | null {
    const target = this.target;
    this.target = null;
    return target;
  }

  guard(guard: CloseGuard): () => void {
    this.closeGuards.add(guard);
    return () => {
      this.closeGuards.delete(guard);
    };
  }

  beforeClose(task: CloseTask): () => void {
    this.closeTasks.add(task);
    return () => {
      this.closeTasks.delete(task);
    };
  }

  mayClose(): boolean {
    for (const guard of this.closeGuards) if (guard()) return false;
    return true;
  }

  /** Refuses when a guard refuses; otherwise runs every close task at once and waits for all. */
  async requestClose(): Promise<boolean> {
    if (!this.mayClose()) return false;
    const running = [...this.closeTasks].map((task) => {
      try {
        return Promise.resolve(task());
      } catch (error) {
        return Promise.reject(error);
      }
    });
    const failure = (await Promise.allSettled(running)).find((result) => result.status === 'rejected');
    if (failure) throw failure.reason;
    return true;
  }
}
