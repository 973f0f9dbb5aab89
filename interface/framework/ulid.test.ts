import { describe, expect, it } from 'vitest';
import { decodeTime } from 'ulid';
import { ulid } from './ulid';

describe('ulid', () => {
  it('encodes the time so that the library reads it back, sorts by it, and differs in its random part', () => {
    for (const time of [0, 1, 1_469_918_176_385, 1_734_000_000_000, 2 ** 48 - 1]) {
      const id = ulid(time);
      expect(id).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
      expect(decodeTime(id)).toBe(time);
    }
    expect(ulid(1_469_918_176_385).slice(0, 10)).toBe('01ARYZ6S41');
    expect(ulid(1_000) < ulid(1_001)).toBe(true);
    expect(new Set(Array.from({ length: 100 }, () => ulid(5)).map((id) => id.slice(10))).size).toBe(100);
  });

  it('refuses a time it cannot encode', () => {
    for (const time of [-1, 2 ** 48, 1.5, Number.NaN]) expect(() => ulid(time)).toThrow(RangeError);
  });
});
