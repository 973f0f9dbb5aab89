import { ref } from 'valtio/vanilla';

/** A text entry (left) or an icon entry (right); an entry with an icon is an icon entry. */
export interface StatusEntry {
  text?: string;
  link?: string;
  icon?: string;
  label?: string;
  active?: boolean;
  action?: () => unknown;
  menu?: () => unknown;
}

/**
 * The model of the desktop window's bottom bar: entries by key, shown in a fixed order. A feature
 * puts a new entry to change one; changes inside an entry are not watched.
 */
export class StatusBar {
  static readonly key = 'StatusBar';
  static readonly ORDER = ['reference', 'follow', 'pin', 'popout'] as const;

  items: Record<string, StatusEntry> = {};

  /** Stores the entry; the remover takes it out only while the key still holds this entry. */
  put(key: string, entry: StatusEntry): () => void {
    const held = ref({ ...entry });
    this.items[key] = held;
    return () => {
      if (this.items[key] === held) delete this.items[key];
    };
  }

  get visible(): boolean {
    return Object.keys(this.items).length > 0;
  }

  ordered(): StatusEntry[] {
    return StatusBar.ORDER.map((key) => this.items[key]).filter((entry): entry is StatusEntry => entry !== undefined);
  }

  get left(): StatusEntry[] {
    return this.ordered().filter((entry) => entry.text !== undefined && entry.icon === undefined);
  }

  get right(): StatusEntry[] {
    return this.ordered().filter((entry) => entry.icon !== undefined);
  }
}
