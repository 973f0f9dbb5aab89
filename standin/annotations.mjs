// The account's markings as the service keeps them: annotation records by account and id, in the
// order they were made. The sync answers an account's whole set, so the records here are exactly
// what a client gets back; a record that fails validation is never stored.
import { AccountRecords } from './accounts.mjs';

// The wire record's members, in the order they are answered.
export const ANNOTATION_FIELDS = [
  'id', 'type', 'resource_ids', 'resource_type', 'note_id', 'start', 'end', 'prefix', 'selection', 'suffix', 'color',
];
export const ANNOTATION_TYPES = ['highlight', 'underline', 'bookmark', 'note'];
export const HIGHLIGHT_COLORS = ['blue', 'green', 'yellow', 'red'];
const VERSE_ID = /^\d{8}$/;
const MAX_ID_LENGTH = 128;
// Members a record may leave out; they are stored as null.
const OPTIONAL = ['note_id', 'start', 'end', 'prefix', 'selection', 'suffix', 'color'];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const nullOrString = (v) => v === null || typeof v === 'string';
const nullOrOffset = (v) => v === null || (Number.isSafeInteger(v) && v >= 0);

/**
 * Checks an annotation record; answers a map of member -> problems, empty when it is good.
 * Missing optional members count as null.
 */
export function annotationProblems(value) {
  if (!isObject(value)) return { body: ['The annotation must be a JSON object.'] };
  const a = { ...Object.fromEntries(OPTIONAL.map((k) => [k, null])), ...value };
  const errors = {};
  const fail = (key, message) => (errors[key] ??= []).push(message);

  if (typeof a.id !== 'string' || a.id === '' || a.id.length > MAX_ID_LENGTH || /[\u0000-\u001f\u007f]/.test(a.id)) {
    fail('id', `The id must be text of 1 to ${MAX_ID_LENGTH} characters without control characters.`);
  }
  if (!ANNOTATION_TYPES.includes(a.type)) fail('type', `The type must be one of: ${ANNOTATION_TYPES.join(', ')}.`);
  if (typeof a.resource_type !== 'string' || a.resource_type === '') fail('resource_type', 'The resource_type must be text.');
  if (!Array.isArray(a.resource_ids) || a.resource_ids.length === 0) {
    fail('resource_ids', 'The resource_ids must be a non-empty list.');
  } else if (a.resource_type === 'verse' && !a.resource_ids.every((id) => typeof id === 'string' && VERSE_ID.test(id))) {
    fail('resource_ids', 'Verse resource_ids must be verse ids of 8 digits.');
  } else if (!a.resource_ids.every((id) => typeof id === 'string' && id !== '')) {
    fail('resource_ids', 'The resource_ids must be text.');
  }
  if (!(a.note_id === null || (typeof a.note_id === 'string' && a.note_id !== ''))) fail('note_id', 'The note_id must be text or null.');
  for (const key of ['start', 'end']) {
    if (!nullOrOffset(a[key])) fail(key, `The ${key} must be a non-negative whole number or null.`);
  }
  for (const key of ['prefix', 'selection', 'suffix']) {
    if (!nullOrString(a[key])) fail(key, `The ${key} must be text or null.`);
  }
  if (!(a.color === null || HIGHLIGHT_COLORS.includes(a.color))) {
    fail('color', `The color must be one of: ${HIGHLIGHT_COLORS.join(', ')}, or null.`);
  }
  return errors;
}

/** The stored form of a valid record: exactly the wire members, in order; unknown members dropped. */
export function normalizeAnnotation(value) {
  return Object.fromEntries(ANNOTATION_FIELDS.map((k) => [k, k === 'resource_ids' ? [...value[k]] : value[k] ?? null]));
}

export class AnnotationStore extends AccountRecords {
  /** `state` is the shared StateFile (section "annotations": account id -> list of records). */
  constructor({ state = null } = {}) {
    super('annotations', { state, revive: (r) => (Object.keys(annotationProblems(r)).length ? null : normalizeAnnotation(r)) });
  }

  /** The account's records in the order they were made (copies). */
  list(account) {
    return structuredClone([...(this.byAccount.get(account)?.values() ?? [])]);
  }

  get(account, id) {
    const record = this.byAccount.get(account)?.get(id);
    return record ? structuredClone(record) : undefined;
  }

  /** Stores a new valid record; answers false (and changes nothing) when its id is taken. */
  create(account, record) {
    let records = this.byAccount.get(account);
    if (records?.has(record.id)) return false;
    if (!records) this.byAccount.set(account, (records = new Map()));
    records.set(record.id, normalizeAnnotation(record));
    this.save();
    return true;
  }

  /** Replaces an existing record in its place; answers false when there is none. */
  replace(account, id, record) {
    const records = this.byAccount.get(account);
    if (!records?.has(id)) return false;
    records.set(id, normalizeAnnotation(record));
    this.save();
    return true;
  }

  remove(account, id) {
    const records = this.byAccount.get(account);
    if (!records?.delete(id)) return false;
    if (!records.size) this.byAccount.delete(account);
    this.save();
    return true;
  }

  /** Removes every record of the account that matches; answers how many went. */
  removeWhere(account, match) {
    const records = this.byAccount.get(account);
    if (!records) return 0;
    const gone = [...records.values()].filter(match).map((r) => r.id);
    for (const id of gone) records.delete(id);
    if (!records.size) this.byAccount.delete(account);
    if (gone.length) this.save();
    return gone.length;
  }

  /** Adds valid records, replacing those whose id the account already has. */
  seed(account, list) {
    this.seedWith(account, list, normalizeAnnotation);
  }
}
