// The share host: links made for verses, a plan's item or plan, or a library resource, resolved
// back to what they name (with the verses' text and reference) and counted when read.
import { createHash } from 'node:crypto';

const VX = /^\d{8}$/;

export class ShareLinks {
  #links = new Map(); // hash -> [item]

  /** Stores a shared item under the sharer's hash; answers {hash, idx}. */
  create(owner, item) {
    const hash = createHash('sha256').update(String(owner)).digest('hex').slice(0, 16);
    const items = this.#links.get(hash) ?? [];
    items.push({ ...item, clicks: 0, reads: 0 });
    this.#links.set(hash, items);
    return { hash, idx: items.length - 1 };
  }

  get(hash, idx) {
    return this.#links.get(hash)?.[Number(idx)] ?? null;
  }

  clear() {
    this.#links.clear();
  }
}

/** Problems of a link request's query; an empty object when it is fine. */
export function linkProblems(params) {
  const errors = {};
  const verses = params.getAll('verses[]');
  const type = params.get('type') ?? 'reference';
  if (verses.some((v) => !VX.test(v))) errors['verses'] = ['Every verse must be an eight-digit verse id.'];
  if (!['reference', 'schedule', 'resource'].includes(type)) errors.type = ['The type must be reference, schedule or resource.'];
  if (type === 'reference' && verses.length === 0) errors.verses = ['Verses are required to share a reference.'];
  if (type !== 'reference' && !params.get('id')) errors.id = ['An id is required for this type.'];
  const email = params.get('email');
  if (email && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) errors.email = ['The email is not a valid address.'];
  return errors;
}

/** Reference texts of verses ("John 3:16-17"), consecutive verses of a chapter in one range. */
export function referenceTexts(vxs, titleOf) {
  const out = [];
  let run = null;
  for (const vx of [...vxs].sort()) {
    const [book, chapter, verse] = [Number(vx.slice(0, 2)), Number(vx.slice(2, 5)), Number(vx.slice(5))];
    if (run && run.book === book && run.chapter === chapter && run.last + 1 === verse) {
      run.last = verse;
      continue;
    }
    if (run) out.push(run);
    run = { book, chapter, first: verse, last: verse };
  }
  if (run) out.push(run);
  return out.map((r) => `${titleOf(r.book)} ${r.chapter}:${r.first}${r.last !== r.first ? `-${r.last}` : ''}`);
}
