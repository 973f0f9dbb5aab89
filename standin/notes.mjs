// The account's notes as the service keeps them: records by account and id, newest change first in
// lists, with the edit lock of one device at a time. Deleting a note leaves a tombstone-free store:
// the record goes, and so do the account's comment markings that point at it.
import { randomUUID } from 'node:crypto';
import { AccountRecords } from './accounts.mjs';

export const MAX_PAGE_SIZE = 100;
const MAX_TITLE = 500;
const MAX_CONTENT = 512 * 1024;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Checks a create or update body; answers member -> problems, empty when good. */
export function noteProblems(value, { partial = false } = {}) {
  if (!isObject(value)) return { body: ['The note must be a JSON object.'] };
  const errors = {};
  const fail = (key, message) => (errors[key] ??= []).push(message);
  const limits = { title: MAX_TITLE, content: MAX_CONTENT, plaintext: MAX_CONTENT };
  for (const [key, limit] of Object.entries(limits)) {
    if (value[key] === undefined && partial) continue;
    if (typeof value[key] !== 'string') fail(key, `The ${key} must be text.`);
    else if (value[key].length > limit) fail(key, `The ${key} may hold at most ${limit} characters.`);
  }
  if (!partial && typeof value.title === 'string' && value.title.trim() === '') fail('title', 'The title is required.');
  return errors;
}

const excerptOf = (plain) => (plain.split('\n').find((line) => line.trim() !== '') ?? '').trim().slice(0, 140);

export class NoteStore extends AccountRecords {
  #now;

  constructor({ state = null, now = () => new Date() } = {}) {
    super('notes', { state, revive: (n) => (isObject(n) && typeof n.id === 'string' ? n : null) });
    this.#now = now;
  }

  /** A note as the API answers it; `lock` only while a device holds it. */
  static wire(record) {
    const { lock, ...rest } = record;
    return lock ? { ...rest, lock: { ...lock } } : { ...rest };
  }

  /** One page of the account's notes, most recently changed first. */
  page(account, page, max) {
    const all = [...this.records(account).values()].sort((a, b) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0));
    const last = Math.max(1, Math.ceil(all.length / max));
    const current = Math.min(Math.max(1, page), last);
    return {
      data: all.slice((current - 1) * max, current * max).map((n) => NoteStore.wire(n)),
      pagination: { current_page: current, last_page: last, per_page: max, total: all.length },
    };
  }

  /** Every note of the account as the API answers it, most recently changed first. */
  list(account) {
    return this.page(account, 1, Number.MAX_SAFE_INTEGER).data;
  }

  get(account, id) {
    const record = this.records(account).get(id);
    return record ? NoteStore.wire(record) : undefined;
  }

  create(account, { title, content, plaintext }) {
    const at = this.#now().toISOString();
    const record = {
      id: randomUUID(),
      account_id: account,
      hash: '',
      title: title.trim(),
      excerpt: excerptOf(plaintext),
      content,
      plaintext,
      notebook_id: null,
      annotation_id: null,
      created_at: at,
      updated_at: at,
      deleted_at: null,
    };
    record.hash = hashOf(record);
    this.records(account).set(record.id, record);
    this.save();
    return NoteStore.wire(record);
  }

  /** Applies the given members; answers the note, or undefined when there is none. */
  update(account, id, changes) {
    const record = this.records(account).get(id);
    if (!record) return undefined;
    for (const key of ['title', 'content', 'plaintext']) if (typeof changes[key] === 'string') record[key] = key === 'title' ? changes[key].trim() : changes[key];
    record.excerpt = excerptOf(record.plaintext);
    record.updated_at = this.#now().toISOString();
    record.hash = hashOf(record);
    this.save();
    return NoteStore.wire(record);
  }

  remove(account, id) {
    if (!this.records(account).delete(id)) return false;
    this.save();
    return true;
  }

  /** Who holds the note's lock: a device id, or null. */
  holder(account, id) {
    return this.records(account).get(id)?.lock?.device ?? null;
  }

  lock(account, id, device) {
    const record = this.records(account).get(id);
    record.lock = { device, locked_at: this.#now().toISOString() };
    this.save();
    return NoteStore.wire(record);
  }

  unlock(account, id) {
    const record = this.records(account).get(id);
    delete record.lock;
    this.save();
    return NoteStore.wire(record);
  }

  /** Marks a note as belonging to a comment marking. */
  attach(account, id, annotationId) {
    const record = this.records(account).get(id);
    if (!record) return;
    record.annotation_id = annotationId;
    this.save();
  }

  /** Stores notes as given, the members left out filled as a new note would have them. */
  seed(account, list) {
    const now = this.#now().toISOString();
    this.seedWith(account, list, (raw) => {
      const plaintext = raw.plaintext ?? '';
      const record = {
        account_id: account,
        title: '',
        excerpt: excerptOf(plaintext),
        notebook_id: null,
        annotation_id: null,
        created_at: now,
        deleted_at: null,
        content: '',
        ...raw,
        plaintext,
      };
      record.updated_at ??= record.created_at;
      record.hash ??= hashOf(record);
      return record;
    });
  }
}

/** The content fingerprint: stable for the same title and body. */
function hashOf(record) {
  let h = 2166136261;
  for (const ch of `${record.title}\u0000${record.content}`) {
    h ^= ch.codePointAt(0);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}
