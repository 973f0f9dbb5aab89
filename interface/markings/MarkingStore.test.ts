import { subscribe } from 'valtio';
import { describe, expect, it, vi } from 'vitest';
import { OfflineNotSupportedError, RequestFailedError } from '../data/errors';
import { Marking, type Annotation } from './Marking';
import { annotationOf } from './annotations';
import { MarkingStore, createMarkingStore, type MarkingPart } from './MarkingStore';
import {
  CreateAnnotationRequest,
  DeleteAnnotationRequest,
  SyncRequest,
  UpdateAnnotationRequest,
} from './requests';
import { deferred, requestRoad, settableClock, settle, sharedStorage, type Responder } from './testing';

const T0 = Date.UTC(2024, 4, 1, 12);
const V1 = '43003016';
const V2 = '43003017';
const V3 = '43003018';
const CONTENT = 'For God so loved the world, that he gave his only.'; // 50 characters

/** Answers every push and delete, and syncs with the given annotations. */
const accepting =
  (annotations: unknown[] = [], extra: Record<string, unknown> = {}): Responder =>
  (request) =>
    request instanceof SyncRequest ? { data: { annotations, failed_resources: [], synced_at: 'S1', ...extra } } : undefined;

function setup(options: { stored?: Record<string, unknown>; responder?: Responder } = {}) {
  const storage = sharedStorage(options.stored);
  const road = requestRoad(options.responder ?? accepting());
  const clock = settableClock(T0);
  const logger = { error: vi.fn(), warn: vi.fn() };
  const user = { ensureRegistered: vi.fn(async () => ({})) };
  const make = () =>
    createMarkingStore({ storage: storage.windowView(), user, send: road.send, clock, logger });
  const store = make();
  return { store, storage, road, clock, logger, user, make };
}

function part(vx: string, start: number, end: number, content = CONTENT, row = `eng-${vx}`): MarkingPart {
  return { vx, row, start, end, text: content.slice(start, end), content };
}

const spans = (markings: readonly Marking[]) => markings.map((m) => [m.selection, m.text, m.color]);

function annotation(id: string, vx: string, fields: Partial<Annotation> = {}): Annotation {
  return {
    id,
    type: 'highlight',
    resource_ids: [vx],
    resource_type: 'verse',
    note_id: null,
    start: null,
    end: null,
    prefix: null,
    selection: null,
    suffix: null,
    color: 'blue',
    ...fields,
  };
}

describe('toggles', () => {
  it.each([
    ['the same colour twice leaves no highlight', ['blue', 'blue'], []],
    ['another colour recolours in place', ['blue', 'red'], ['red']],
    ['a third press of the new colour removes it', ['blue', 'red', 'red'], []],
  ])('highlight: %s', async (_, colors, left) => {
    const { store } = setup();
    const first = await store.highlight(V1, colors[0] as 'blue');
    for (const color of colors.slice(1)) await store.highlight(V1, color as 'blue');
    const now = store.forVX(V1);
    expect(now.map((m) => m.color)).toEqual(left);
    if (left.length) expect(now[0].id).toBe(first!.id);
  });

  it('recolouring pushes the same id and keeps its time', async () => {
    const { store, road } = setup();
    const made = (await store.highlight(V1, 'blue'))!;
    const at = made.evented_at.getTime();
    await store.highlight(V1, 'green');
    await settle();
    const creates = road.sent.filter((r) => r instanceof CreateAnnotationRequest) as CreateAnnotationRequest[];
    expect(creates.map((r) => [r.annotation.id, r.annotation.color])).toEqual([
      [made.id, 'blue'],
      [made.id, 'green'],
    ]);
    expect(store.forVX(V1)[0].evented_at.getTime()).toBe(at);
  });

  it.each(['underline', 'bookmark'] as const)('%s toggles the whole-verse marking and sends a delete', async (type) => {
    const { store, road } = setup();
    const made = (await store[type](V1))!;
    expect(store.has(V1, type)).toBe(true);
    expect(await store[type](V1)).toBeUndefined();
    expect(store.has(V1, type)).toBe(false);
    await settle();
    expect(road.names()).toContain('DeleteAnnotationRequest');
    expect((road.sent.at(-1) as DeleteAnnotationRequest).id).toBe(made.id);
  });

  it('a whole-verse toggle ignores partial markings of the same type', async () => {
    const { store } = setup();
    await store.underlineRange([part(V1, 0, 3)]);
    await store.underline(V1);
    expect(store.forVX(V1).map((m) => m.isPartial)).toEqual([true, false]);
  });
});

describe('clearRange', () => {
  it.each([
    ['the middle of a whole-verse highlight', undefined, [10, 20], [[[0, 10], CONTENT.slice(0, 10)], [[20, 50], CONTENT.slice(20)]]],
    ['a range covering the whole partial span', [4, 15], [0, 20], []],
    ['the start of a partial span', [4, 15], [0, 8], [[[8, 15], CONTENT.slice(8, 15)]]],
    ['a cut leaving only white space', [3, 10], [4, 12], []],
  ] as const)('%s', async (_, stored, cut, left) => {
    const { store } = setup();
    const old = stored
      ? (await store.highlightRange([part(V1, stored[0], stored[1])], 'yellow'))[0]
      : (await store.highlight(V1, 'yellow'))!;
    await store.clearRange([part(V1, cut[0], cut[1])], 'highlight');
    const now = store.forVX(V1);
    expect(spans(now)).toEqual(left.map(([span, text]) => [span, text, 'yellow']));
    expect(now.every((m) => m.id !== old.id && m.isPartial)).toBe(true);
  });

  it('removes a stale partial marking whole (its text no longer matches the verse)', async () => {
    const { store } = setup();
    await store.highlightRange([part(V1, 4, 15)], 'red');
    const changed = CONTENT.replace('God', 'Him');
    await store.clearRange([part(V1, 6, 8, changed)], 'highlight');
    expect(store.forVX(V1)).toEqual([]);
  });

  it('leaves other types and non-overlapping spans alone, and works per part', async () => {
    const { store } = setup();
    await store.highlightRange([part(V1, 0, 3), part(V1, 30, 40)], 'blue');
    await store.underline(V1);
    await store.highlight(V2, 'green');
    await store.clearRange([part(V1, 29, 35), part(V2, 0, 4)], 'highlight');
    expect(spans(store.forVX(V1).filter((m) => m.type === 'highlight'))).toEqual([
      [[0, 3], 'For', 'blue'],
      [[35, 40], CONTENT.slice(35, 40), 'blue'],
    ]);
    expect(store.has(V1, 'underline')).toBe(true);
    expect(spans(store.forVX(V2))).toEqual([[[4, 50], CONTENT.slice(4), 'green']]);
  });

  it('clear removes partial highlights too; overlapping counts whole-verse markings everywhere', async () => {
    const { store } = setup();
    await store.highlightRange([part(V1, 0, 3)], 'blue');
    await store.highlight(V1, 'red');
    expect(store.overlapping([part(V1, 40, 45)], 'highlight').map((m) => m.color)).toEqual(['red']);
    expect(store.overlapping([part(V1, 3, 5)], 'highlight').map((m) => m.color)).toEqual(['red']);
    expect(store.overlapping([part(V1, 2, 5)], 'highlight').map((m) => m.color)).toEqual(['blue', 'red']);
    await store.clear(V1, 'highlight');
    expect(store.forVX(V1)).toEqual([]);
  });

  it('underlineRange clears instead of adding when it touches an underline', async () => {
    const { store } = setup();
    await store.underlineRange([part(V1, 0, 10)]);
    await store.underlineRange([part(V1, 8, 12), part(V2, 0, 3)]);
    expect(spans(store.forVX(V1))).toEqual([[[0, 8], 'For God ', undefined]]);
    expect(store.forVX(V2)).toEqual([]);
  });
});

describe('comments', () => {
  it('a comment across verses is stored once under the last verse', async () => {
    const { store } = setup();
    const parts = [part(V1, 40, 50), part(V2, 0, 50), part(V3, 0, 12)];
    const made = (await store.commentRange(parts, 'N1'))!;
    expect(store.forVX(V1)).toEqual([]);
    expect(store.forVX(V3)).toHaveLength(1);
    expect([made.vx, made.selection, made.vxs, made.note_id]).toEqual([V3, [40, 12], [V1, V2, V3], 'N1']);
    expect(made.text).toBe(`${CONTENT.slice(40)} ${CONTENT} ${CONTENT.slice(0, 12)}`);
  });

  it('a selection that ends in the secondary pane comments only its secondary parts', async () => {
    const { store } = setup();
    const parts = [part(V1, 5, 50), part(V1, 0, 50, CONTENT, `deu-${V1}-b`), part(V2, 0, 9, CONTENT, `deu-${V2}-b`)];
    const made = (await store.commentRange(parts, 'N2'))!;
    expect([made.vx, made.selection, made.vxs]).toEqual([V2, [0, 9], [V1, V2]]);
  });

  it('comment covers the whole verse; removeByNoteId removes every comment of the note', async () => {
    const { store, road } = setup();
    const whole = await store.comment(V1, 'N1', 50);
    expect([whole.selection, whole.text, whole.isPartial]).toEqual([[0, 50], undefined, false]);
    await store.commentRange([part(V2, 0, 3)], 'N1');
    await store.commentRange([part(V2, 5, 9)], 'N2');
    await store.removeByNoteId('N1');
    expect(Object.values(store.state).flat().map((m) => m.note_id)).toEqual(['N2']);
    await settle();
    expect(road.names().filter((n) => n === 'DeleteAnnotationRequest')).toHaveLength(2);
  });
});

describe('storing and pushing', () => {
  it('stores a change at once and sends it without waiting for the service', async () => {
    const hold = deferred<void>();
    const { store, storage } = setup({ responder: (r) => (r instanceof CreateAnnotationRequest ? hold.promise : accepting()(r)) });
    const made = (await store.bookmark(V1))!;
    expect(storage.value('markings')).toEqual({
      [V1]: [{ id: made.id, vx: V1, type: 'bookmark', evented_at: new Date(T0).toISOString(), pending: true }],
    });
    hold.resolve();
    await settle();
    expect(storage.value('markings')[V1][0]).not.toHaveProperty('pending');
  });

  it.each([
    ['422 is retried as an update', [new RequestFailedError(422, { message: 'exists' })], ['CreateAnnotationRequest', 'UpdateAnnotationRequest'], false],
    ['500 is only logged; the marking stays pending', [new RequestFailedError(500)], ['CreateAnnotationRequest'], true],
    ['a failed update is logged too', [new RequestFailedError(422), new RequestFailedError(503)], ['CreateAnnotationRequest', 'UpdateAnnotationRequest'], true],
    ['offline: not supported is logged', [new OfflineNotSupportedError('CreateAnnotationRequest')], ['CreateAnnotationRequest'], true],
  ])('%s', async (_, failures, names, pending) => {
    const queue = [...failures];
    const { store, road, logger } = setup({
      responder: (r) => {
        if (r instanceof SyncRequest) return accepting()(r);
        const failure = queue.shift();
        if (failure) throw failure;
      },
    });
    await store.load();
    await settle();
    road.sent.length = 0;
    const made = (await store.highlight(V1, 'blue'))!;
    await settle();
    expect(road.names()).toEqual(names);
    const update = road.sent.find((r) => r instanceof UpdateAnnotationRequest) as UpdateAnnotationRequest | undefined;
    if (update) expect([update.id, update.annotation]).toEqual([made.id, annotationOf(made)]);
    expect(store.forVX(V1)[0].pending === true).toBe(pending);
    expect(logger.error.mock.calls.map((c) => c[0])).toEqual(pending ? ['Failed to sync marking.'] : []);
  });

  it('a confirmed push does not clear a newer change made while it was on its way', async () => {
    const holds = [deferred<void>(), deferred<void>()];
    let n = 0;
    const { store } = setup({ responder: (r) => (r instanceof CreateAnnotationRequest ? holds[n++].promise : accepting()(r)) });
    await store.highlight(V1, 'blue');
    await store.highlight(V1, 'red');
    holds[0].resolve();
    await settle();
    expect(store.forVX(V1)[0].pending).toBe(true);
    holds[1].resolve();
    await settle();
    expect(store.forVX(V1)[0].pending).toBeUndefined();
  });

  it.each([
    ['succeeds', undefined, [], false],
    ['is answered 404 (already gone there): done, nothing logged', new RequestFailedError(404), [], false],
    ['fails with 500: logged, the id stays pending', new RequestFailedError(500), ['ID'], true],
    ['fails offline: logged, the id stays pending', new OfflineNotSupportedError('DeleteAnnotationRequest'), ['ID'], true],
  ])('a delete that %s', async (_, failure, left, logged) => {
    const { store, storage, logger } = setup({
      responder: (r) => {
        if (r instanceof DeleteAnnotationRequest && failure) throw failure;
        return accepting()(r);
      },
    });
    const made = (await store.bookmark(V1))!;
    await store.bookmark(V1);
    await settle();
    expect(store.forVX(V1)).toEqual([]);
    expect(storage.value('markings.deleted') ?? []).toEqual(left.map(() => made.id));
    if (logged) expect(logger.error).toHaveBeenCalledWith('Failed to delete marking.', failure);
    else expect(logger.error).not.toHaveBeenCalled();
  });

  it('a DELETE waits for the create of the same marking still on its way', async () => {
    const hold = deferred<void>();
    const { store, road } = setup({ responder: (r) => (r instanceof CreateAnnotationRequest ? hold.promise : accepting()(r)) });
    await store.load();
    await settle();
    road.sent.length = 0;
    await store.bookmark(V1);
    await store.bookmark(V1);
    await settle();
    expect(road.names()).toEqual(['CreateAnnotationRequest']);
    hold.resolve();
    await settle();
    expect(road.names()).toEqual(['CreateAnnotationRequest', 'DeleteAnnotationRequest']);
  });

  it('changes reach watchers of the reactive store', async () => {
    const { store } = setup();
    await store.load();
    const seen = vi.fn();
    subscribe(store, seen);
    await store.highlight(V1, 'blue');
    await settle();
    expect(seen).toHaveBeenCalled();
    expect(MarkingStore.classNames(store.forVX(V1))).toBe('highlight highlight-blue');
  });
});

describe('sync', () => {
  const stored = (m: Marking) => ({ [m.vx]: [m.toStorage()] });

  it('replaces the local set with the service set and stores synced_at', async () => {
    const confirmed = new Marking(V2, 'bookmark', { evented_at: new Date(T0 - 1000) });
    const { store, storage, road, user } = setup({
      stored: { markings: stored(confirmed), 'markings.synced_at': 'S0' },
      responder: accepting(
        [
          annotation('A1', V1, { color: 'red' }),
          annotation('A2', V1, { type: 'underline', color: null, start: 0, end: 3, selection: 'For' }),
          { ...annotation('A3', V1), resource_type: 'resource' },
        ],
        { synced_at: 'S2' },
      ),
    });
    await store.load();
    await settle();
    expect(user.ensureRegistered).toHaveBeenCalled();
    expect((road.sent[0] as SyncRequest).data).toEqual({ synced_at: 'S0' });
    expect(store.forVX(V1).map((m) => m.id)).toEqual(['A1', 'A2']);
    expect(store.forVX(V2)).toEqual([]);
    expect(storage.value('markings.synced_at')).toBe('S2');
    expect(Object.keys(storage.value('markings'))).toEqual([V1]);
  });

  it('keeps markings made while it ran and drops confirmed ones the service lacks', async () => {
    const reply = deferred<unknown>();
    const before = new Marking(V1, 'bookmark', { evented_at: new Date(T0 - 5000) });
    const { store, clock } = setup({
      stored: { markings: stored(before) },
      responder: (r) => (r instanceof SyncRequest ? reply.promise : undefined),
    });
    await store.load();
    await settle();
    clock.time = T0 + 10;
    const during = (await store.highlight(V2, 'green'))!;
    await settle();
    reply.resolve({ data: { annotations: [annotation('A1', V3)], failed_resources: [], synced_at: 'S1' } });
    await settle();
    expect(store.forVX(V1)).toEqual([]);
    expect(store.forVX(V2).map((m) => m.id)).toEqual([during.id]);
    expect(store.forVX(V3).map((m) => m.id)).toEqual(['A1']);
  });

  it("keeps another window's marking stored while it ran, though that window's change event has not arrived", async () => {
    const reply = deferred<unknown>();
    const created = deferred<unknown>();
    const { store, storage, make, clock, road } = setup({
      responder: (r) =>
        r instanceof SyncRequest ? reply.promise : r instanceof CreateAnnotationRequest ? created.promise : undefined,
    });
    const other = make();
    await Promise.all([store.load(), other.load()]);
    await settle();
    clock.time = T0 + 10;
    // Neither window follows the storage here: the event is still on its way when the reply lands.
    const made = (await other.highlight(V1, 'blue'))!;
    await settle();
    reply.resolve({ data: { annotations: [], failed_resources: [], synced_at: 'S1' } });
    await settle();
    expect(store.forVX(V1).map((m) => m.id)).toEqual([made.id]);
    expect(Object.keys(storage.value('markings'))).toEqual([V1]);
    // Only the window that made it sends it, though its create is still on its way.
    expect(road.names().filter((name) => name === 'CreateAnnotationRequest')).toHaveLength(1);
    created.resolve(undefined);
    await settle();
  });

  it('a marking removed while it ran stays removed though the reply, made before, still holds it', async () => {
    const reply = deferred<unknown>();
    const held = new Marking(V1, 'bookmark', { id: 'A1', evented_at: new Date(T0 - 5000) });
    const { store, storage, road } = setup({
      stored: { markings: stored(held) },
      responder: (r) => (r instanceof SyncRequest ? reply.promise : undefined),
    });
    await store.load();
    await store.bookmark(V1);
    await settle();
    expect(storage.value('markings.deleted')).toBeUndefined();
    reply.resolve({ data: { annotations: [annotation('A1', V1, { type: 'bookmark', color: null })], synced_at: 'S1' } });
    await settle();
    expect(store.forVX(V1)).toEqual([]);
    expect(storage.value('markings')).toEqual({});
    expect(road.names()).toEqual(['SyncRequest', 'DeleteAnnotationRequest']);
  });

  it('a removal made offline stays removed: later syncs leave it out and send the DELETE again', async () => {
    let online = true;
    const held = annotation('A1', V1, { type: 'bookmark', color: null });
    const { store, storage, road, make } = setup({
      responder: (r) => {
        if (!online) throw new OfflineNotSupportedError(r.requestName);
        if (r instanceof DeleteAnnotationRequest && r.id === 'A9') throw new RequestFailedError(503);
        return accepting([held, annotation('A2', V2)])(r);
      },
    });
    await store.load();
    await settle();
    expect(store.forVX(V1).map((m) => m.id)).toEqual(['A1']);

    online = false;
    await store.bookmark(V1);
    await settle();
    expect(storage.value('markings.deleted')).toEqual(['A1']);

    // Still offline at the next start: the sync fails and the removal is kept.
    const offlineStart = make();
    await offlineStart.load();
    await settle();
    expect(offlineStart.forVX(V1)).toEqual([]);

    // Online again; a second pending deletion that the service refuses stays pending.
    await storage.windowView().set('markings.deleted', ['A1', 'A9']);
    online = true;
    road.sent.length = 0;
    const next = make();
    await next.load();
    await settle();
    expect(next.forVX(V1)).toEqual([]);
    expect(next.forVX(V2).map((m) => m.id)).toEqual(['A2']);
    expect(road.sent.filter((r) => r instanceof DeleteAnnotationRequest).map((r) => (r as DeleteAnnotationRequest).id)).toEqual(['A1', 'A9']);
    expect(storage.value('markings.deleted')).toEqual(['A9']);

    // Once the service has confirmed, a sync takes its set unfiltered again.
    const after = make();
    await after.load();
    await settle();
    expect(after.forVX(V1).map((m) => m.id)).toEqual(['A1']);
  });

  it('keeps a marking made offline (its push failed) and sends it again after merging', async () => {
    let online = false;
    const { store, road, clock, make } = setup({
      responder: (r) => {
        if (!online) throw new OfflineNotSupportedError(r.requestName);
        return accepting([annotation('A1', V1, { color: 'red' })])(r);
      },
    });
    await store.load();
    await settle();
    const offline = (await store.underline(V2))!;
    await settle();
    expect(store.forVX(V2)[0].pending).toBe(true);

    // The next window start, later and online: the reply lacks the marking, which survives.
    online = true;
    clock.time = T0 + 60_000;
    road.sent.length = 0;
    const next = make();
    await next.load();
    await settle();
    expect(road.names()).toEqual(['SyncRequest', 'CreateAnnotationRequest']);
    expect((road.sent[1] as CreateAnnotationRequest).annotation.id).toBe(offline.id);
    expect(next.forVX(V2).map((m) => [m.id, m.pending])).toEqual([[offline.id, undefined]]);
    expect(next.forVX(V1).map((m) => m.id)).toEqual(['A1']);
  });

  it('a pending local change wins over the service version of the same marking', async () => {
    const local = new Marking(V1, 'highlight', { id: 'A1', color: 'green', pending: true, evented_at: new Date(T0 - 5000) });
    const { store, road } = setup({
      stored: { markings: stored(local) },
      responder: accepting([annotation('A0', V1), annotation('A1', V1, { color: 'blue' })]),
    });
    await store.load();
    await settle();
    expect(store.forVX(V1).map((m) => [m.id, m.color])).toEqual([
      ['A0', 'blue'],
      ['A1', 'green'],
    ]);
    expect((road.sent[1] as CreateAnnotationRequest).annotation.color).toBe('green');
  });

  it('skips malformed annotations and keeps the rest', async () => {
    const { store, logger } = setup({
      responder: accepting([
        annotation('A1', V1),
        null,
        { ...annotation('A2', V1), resource_ids: '[not json' },
        { ...annotation('A3', V1), start: 'five', end: 9 },
        { ...annotation('A4', V1), type: 'sticker' },
        annotation('A5', V1, { resource_ids: [] }),
        annotation('A6', V2, { resource_ids: JSON.stringify([V1, V2]) as never, type: 'note', note_id: 'N', start: 3, end: 4, selection: 'x y' }),
      ]),
    });
    await store.load();
    await settle();
    expect(store.forVX(V1).map((m) => m.id)).toEqual(['A1']);
    expect(store.forVX(V2).map((m) => [m.id, m.vxs])).toEqual([['A6', [V1, V2]]]);
    // null names no resource type, so it is ignored like any non-verse annotation.
    expect(logger.warn).toHaveBeenCalledTimes(3);
    expect(logger.warn.mock.calls.every((c) => c[0] === 'Skipped a malformed annotation.')).toBe(true);
    expect(logger.error).not.toHaveBeenCalled();
  });

  it.each([
    ['failed_resources lists annotations', () => ({ data: { annotations: [], failed_resources: [{ resource: 'annotations' }], synced_at: 'S9' } }), false],
    ['failed_resources lists annotations and no list comes', () => ({ data: { failed_resources: [{ resource: 'notes' }, { resource: 'annotations' }] } }), false],
    ['the request fails', () => Promise.reject(new RequestFailedError(500)), true],
    ['the reply has no annotation list', () => ({ data: { synced_at: 'S9' } }), true],
  ])('changes nothing when %s', async (_, reply, logged) => {
    const kept = new Marking(V1, 'bookmark', { id: 'K', evented_at: new Date(T0 - 5000) });
    const { store, storage, logger } = setup({
      stored: { markings: stored(kept), 'markings.synced_at': 'S0' },
      responder: (r) => (r instanceof SyncRequest ? reply() : undefined),
    });
    await store.load();
    await settle();
    expect(store.forVX(V1).map((m) => m.id)).toEqual(['K']);
    expect([store.syncedAt, storage.value('markings.synced_at')]).toEqual(['S0', 'S0']);
    expect(store.syncing).toBe(false);
    expect(logger.error.mock.calls.map((c) => c[0])).toEqual(logged ? ['Failed to sync markings.'] : []);
  });

  it('a failed registration is logged as a failed sync', async () => {
    const { store, road, user, logger } = setup();
    user.ensureRegistered.mockRejectedValueOnce(new Error('no network'));
    await store.load();
    await settle();
    expect(road.sent).toEqual([]);
    expect(logger.error).toHaveBeenCalledWith('Failed to sync markings.', expect.any(Error));
  });

  it('two calls in a row send one request; load is a single flight', async () => {
    const { store, road } = setup();
    await Promise.all([store.load(), store.load(), store.sync(), store.sync()]);
    await settle();
    expect(road.names()).toEqual(['SyncRequest']);
  });
});

describe('account data and other windows', () => {
  it('clearLocalAccountData forgets state and keys, and the next use loads and syncs again', async () => {
    const { store, storage, road } = setup({ responder: accepting([annotation('A1', V1)]) });
    await store.load();
    await settle();
    await storage.windowView().set('markings.deleted', ['A0']);
    expect(await store.clearLocalAccountData()).toBe(true);
    expect([store.state, store.syncedAt, store.loaded]).toEqual([{}, null, false]);
    expect([storage.value('markings'), storage.value('markings.synced_at'), storage.value('markings.deleted')]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    road.sent.length = 0;
    await store.ensureLoaded();
    await settle();
    expect(road.names()).toEqual(['SyncRequest']);
  });

  it('a second window sees a change through the storage-change event', async () => {
    const { store, make } = setup();
    const other = make();
    await Promise.all([store.load(), other.load()]);
    await settle();
    const stop = other.followStorage();
    const made = (await store.highlight(V1, 'yellow'))!;
    await settle();
    expect(other.forVX(V1).map((m) => [m.id, m.color])).toEqual([[made.id, 'yellow']]);
    stop();
    await store.highlight(V1, 'yellow');
    await settle();
    expect(other.forVX(V1)).toHaveLength(1);
  });

  it('forChapter holds only that chapter; reads before loading see nothing', async () => {
    const { store, make } = setup();
    await store.bookmark(V1);
    await store.bookmark('43004001');
    await store.bookmark('01003016');
    expect(Object.keys(store.forChapter(43, 3))).toEqual([V1]);
    expect(make().forVX(V1)).toEqual([]);
  });
});
