// Test doubles shared by the markings' tests: web storage shared by "windows", a request road that
// answers by request class, and a settable clock.
import { vi } from 'vitest';
import type { ApiRequest } from '../data/ApiRequest';
import type { MarkingStorage } from './ports';

/** One web storage shared by several windows; each window's view hears the others' writes only. */
export function sharedStorage(initial: Record<string, unknown> = {}) {
  const data = new Map<string, string>(Object.entries(initial).map(([k, v]) => [k, JSON.stringify(v)]));
  const listeners = new Set<{ window: object; listener: (key: string | null) => void }>();
  const notify = (from: object, key: string) => {
    for (const entry of listeners) if (entry.window !== from) entry.listener(key);
  };
  const windowView = (): MarkingStorage => {
    const me = {};
    return {
      get: (async (key: string, fallback: unknown = null) => {
        const text = data.get(key);
        if (text === undefined) return fallback;
        const value = JSON.parse(text);
        return value === null || value === false || value === 0 || value === '' ? fallback : value;
      }) as MarkingStorage['get'],
      set: async (key, value) => {
        data.set(key, JSON.stringify(value));
        notify(me, key);
        return true;
      },
      remove: async (key) => {
        data.delete(key);
        notify(me, key);
        return true;
      },
      onChange: (listener) => {
        const entry = { window: me, listener };
        listeners.add(entry);
        return () => listeners.delete(entry);
      },
    };
  };
  return { data, windowView, value: (key: string) => (data.has(key) ? JSON.parse(data.get(key)!) : undefined) };
}

export type Responder = (request: ApiRequest<unknown>) => unknown;

/** Records every request; answers through the responder (a throw or rejection fails the send). */
export function requestRoad(responder: Responder = () => undefined) {
  const sent: ApiRequest<unknown>[] = [];
  let respond = responder;
  const send = vi.fn(async (request: ApiRequest<unknown>) => {
    sent.push(request);
    return respond(request);
  });
  return {
    sent,
    send: send as unknown as <T>(request: ApiRequest<T>) => Promise<T>,
    answer(next: Responder) {
      respond = next;
    },
    names: () => sent.map((request) => request.requestName),
  };
}

export function settableClock(start: number) {
  const clock = { time: start, now: () => clock.time };
  return clock;
}

/** Lets every queued promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

/** A promise with its resolvers, for holding a reply back. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** The CSS custom highlight registry, which jsdom lacks: a map of names to sets of ranges. */
export function stubHighlightRegistry() {
  class FakeHighlight extends Set<AbstractRange> {
    priority = 0;
    constructor(...ranges: AbstractRange[]) {
      super(ranges);
    }
  }
  const highlights = new Map<string, FakeHighlight>();
  vi.stubGlobal('CSS', { highlights });
  vi.stubGlobal('Highlight', FakeHighlight);
  /** The text each registered highlight covers, by name. */
  const texts = (name: string) => [...(highlights.get(name) ?? [])].map((range) => (range as Range).toString());
  return { highlights, texts };
}
