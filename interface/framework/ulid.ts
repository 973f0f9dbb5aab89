// Sortable unique ids: 10 characters of milliseconds then 16 of randomness, in Crockford's base 32.
const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
const TIME_MAX = 2 ** 48 - 1;

export function ulid(now: number = Date.now()): string {
  if (!Number.isInteger(now) || now < 0 || now > TIME_MAX) throw new RangeError(`Cannot make an id for the time ${now}.`);
  let time = '';
  for (let rest = now, i = 0; i < 10; i++, rest = Math.floor(rest / 32)) time = ALPHABET[rest % 32] + time;
  let random = '';
  for (const byte of crypto.getRandomValues(new Uint8Array(16))) random += ALPHABET[byte & 31];
  return time + random;
}
