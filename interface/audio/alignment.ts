// The verse timings of a recording, fetched once per address.
import { alignmentUrl, type Alignment } from './playables';

export { verseAt } from './playables';

const alignments = new Map<string, Promise<Alignment | null>>();

/** The alignment of a recording, fetched once per address; null when it cannot be had. */
export function alignmentOf(src: string, fetcher: typeof fetch = fetch): Promise<Alignment | null> {
  const url = alignmentUrl(src);
  let pending = alignments.get(url);
  if (!pending) {
    pending = fetcher(url)
      .then((reply) => (reply.ok ? (reply.json() as Promise<Alignment>) : null))
      .catch(() => null);
    alignments.set(url, pending);
    // A failure is asked again next time.
    void pending.then((value) => value === null && alignments.delete(url));
  }
  return pending;
}
