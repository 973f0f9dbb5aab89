// The account's notes as the service keeps them, by account and id in the order made. Search reads
// them; tests seed them through the control endpoint. A seeded note gets the fields the service
// always sends (account, times, excerpt) when it leaves them out.
import { StateFile } from './statefile.mjs';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const optionalText = (v) => v === undefined || v === null || typeof v === 'string';

/** Problems of a note record given to the control endpoint, as texts; empty when it is good. */
export function noteProblems(value) {
  if (!isObject(value)) return ['a note must be a JSON object'];
  const problems = [];
  if (typeof value.id !== 'string' || value.id === '' || value.id.length > 128) problems.push('id must be text of 1 to 128 characters');
  for (const key of ['title', 'content', 'plaintext', 'excerpt', 'notebook_id', 'annotation_id', 'deleted_at']) {
    if (!optionalText(value[key])) problems.push(`${key} must be text or null`);
  }
  return problems;
}

function excerptOf(plaintext) {
  const line = String(plaintext ?? '').split('\n').map((l) => l.trim()).find((l) => l !== '');
  return line ? line.slice(0, 140) : '';
}

export class NoteStore {
  #byAccount = new Map(); // account -> Map id -> note
  #state;

  constructor({ state = null } = {}) {
    this.#state = state ?? new StateFile(null);
    for (const [account, notes] of Object.entries(this.#state.get('notes') ?? {})) {
      this.#byAccount.set(account, new Map(notes.map((n) => [n.id, n])));
    }
  }

  list(account) {
    return [...(this.#byAccount.get(account)?.values() ?? [])];
  }

  /** Stores checked records for an account, replacing ones with the same id in place. */
  seed(account, notes) {
    const now = new Date().toISOString();
    let map = this.#byAccount.get(account);
    if (!map) this.#byAccount.set(account, (map = new Map()));
    for (const raw of notes) {
      const plaintext = raw.plaintext ?? '';
      map.set(raw.id, {
        id: raw.id,
        account_id: account,
        hash: raw.hash ?? '',
        title: raw.title ?? '',
        excerpt: raw.excerpt ?? excerptOf(plaintext),
        notebook_id: raw.notebook_id ?? null,
        annotation_id: raw.annotation_id ?? null,
        created_at: raw.created_at ?? now,
        updated_at: raw.updated_at ?? raw.created_at ?? now,
        deleted_at: raw.deleted_at ?? null,
        content: raw.content ?? '',
        plaintext,
      });
    }
    this.#save();
  }

  dropAccount(account) {
    this.#byAccount.delete(account);
    this.#save();
  }

  clear() {
    this.#byAccount.clear();
    this.#save();
  }

  #save() {
    this.#state.set('notes', Object.fromEntries([...this.#byAccount].map(([a, m]) => [a, [...m.values()]])));
  }
}
