import { describe, expect, it } from 'vitest';
import { annotationOf, MalformedAnnotationError, markingFromAnnotation } from './annotations';
import { Marking, type MarkingFields, type MarkingType } from './Marking';

const A = '01001001';
const B = '01001002';
const AT = new Date('2024-05-01T12:34:56.789Z');

describe('annotation round trip', () => {
  it.each<[string, MarkingType, MarkingFields, Record<string, unknown>]>([
    ['whole-verse highlight', 'highlight', { color: 'red' }, { resource_ids: [A], start: null, end: null, selection: null, color: 'red' }],
    ['partial highlight', 'highlight', { color: 'blue', selection: [4, 9], text: 'hello' }, { start: 4, end: 9, selection: 'hello', color: 'blue' }],
    ['partial underline', 'underline', { selection: [0, 3], text: 'In ' }, { start: 0, end: 3, selection: 'In ', color: null }],
    ['bookmark', 'bookmark', {}, { note_id: null, start: null, end: null, selection: null, color: null }],
    ['whole-verse comment', 'note', { note_id: 'N1', selection: [0, 52] }, { note_id: 'N1', start: 0, end: 52, selection: null }],
    ['ranged comment over two verses', 'note', { note_id: 'N2', selection: [40, 17], text: `${'x'.repeat(13)} ${'y'.repeat(17)}`, vxs: [A, B] }, { resource_ids: [A, B], start: 40, end: 17 }],
  ])('%s', (_, type, fields, wire) => {
    const vx = fields.vxs ? B : A;
    const marking = new Marking(vx, type, { ...fields, evented_at: new Date(0) });
    const annotation = annotationOf(marking);
    expect(Object.keys(annotation)).toEqual([
      'id', 'type', 'resource_ids', 'resource_type', 'note_id', 'start', 'end', 'prefix', 'selection', 'suffix', 'color',
    ]);
    expect(annotation).toMatchObject({ id: marking.id, type, resource_type: 'verse', prefix: null, suffix: null, ...wire });

    const back = markingFromAnnotation(JSON.parse(JSON.stringify(annotation)), AT);
    const { evented_at: _a, ...mine } = marking.toStorage();
    const { evented_at: at, ...theirs } = back.toStorage();
    expect(theirs).toEqual(mine);
    expect(at).toBe('2024-05-01T12:34:56.789Z');
  });

  it.each<[string, Record<string, unknown>, Partial<Record<'vx' | 'vxs' | 'selection' | 'text' | 'color' | 'note_id', unknown>>]>([
    ['resource_ids as JSON text', { resource_ids: JSON.stringify([A, B]) }, { vx: B, vxs: [A, B] }],
    ['one resource id gives no vxs', { resource_ids: [A] }, { vx: A, vxs: undefined }],
    ['an empty list gives no verse', { resource_ids: [] }, { vx: '', vxs: undefined }],
    ['start without end gives no selection', { start: 5, end: null }, { selection: undefined }],
    ['nulls are absent fields', { color: null, note_id: null, selection: null }, { color: undefined, note_id: undefined, text: undefined }],
  ])('fromAnnotation: %s', (_, fields, expected) => {
    const marking = markingFromAnnotation({ id: 'X', type: 'highlight', resource_ids: [A], resource_type: 'verse', ...fields });
    for (const [key, value] of Object.entries(expected)) expect(marking[key as keyof Marking]).toEqual(value);
    expect(marking.id).toBe('X');
  });

  it.each([
    ['not an object', 'text'],
    ['no id', { type: 'bookmark', resource_ids: [A] }],
    ['an unknown type', { id: 'X', type: 'sticker', resource_ids: [A] }],
    ['resource ids that are not JSON', { id: 'X', type: 'bookmark', resource_ids: '[0100' }],
    ['resource ids that are not text', { id: 'X', type: 'bookmark', resource_ids: [1001001] }],
    ['an offset that is not a count', { id: 'X', type: 'highlight', resource_ids: [A], start: -1, end: 3 }],
    ['a colour that is not text', { id: 'X', type: 'highlight', resource_ids: [A], color: 3 }],
  ])('fromAnnotation refuses %s', (_, annotation) => {
    expect(() => markingFromAnnotation(annotation)).toThrow(MalformedAnnotationError);
  });
});

describe('stored form', () => {
  it('a bookmark holds exactly id, vx, type and evented_at; a full one keeps its order', () => {
    expect(Object.keys(new Marking(A, 'bookmark').toStorage())).toEqual(['id', 'vx', 'type', 'evented_at']);
    const full = new Marking(B, 'note', { note_id: 'N', selection: [1, 2], text: 'a b', vxs: [A, B], evented_at: AT });
    expect(full.toStorage()).toEqual({
      id: full.id, vx: B, type: 'note', evented_at: '2024-05-01T12:34:56.789Z', note_id: 'N', selection: [1, 2], text: 'a b', vxs: [A, B],
    });
    expect(Object.keys(full.toStorage())).toEqual(['id', 'vx', 'type', 'evented_at', 'note_id', 'selection', 'text', 'vxs']);
  });

  it('fromStorage restores every field and the time; a pending flag survives, a cleared one is absent', () => {
    const pending = new Marking(A, 'highlight', { color: 'green', selection: [0, 2], text: 'In', evented_at: AT, pending: true });
    const back = Marking.fromStorage(JSON.parse(JSON.stringify(pending.toStorage())));
    expect(back).toEqual(pending);
    expect(back.evented_at.getTime()).toBe(AT.getTime());
    expect(annotationOf(back)).not.toHaveProperty('pending');
    expect(new Marking(A, 'bookmark', { pending: false }).toStorage()).not.toHaveProperty('pending');
  });

  it('given fields win over the made id and time; made ids are ULIDs', () => {
    const made = new Marking(A, 'bookmark');
    expect(made.id).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
    expect(new Marking(A, 'bookmark', { id: 'mine', evented_at: AT })).toMatchObject({ id: 'mine', evented_at: AT });
  });

  it.each([null, { vx: A }, { id: 'X', vx: A, type: 'sticker' }])('fromStorage refuses %j', (stored) => {
    expect(() => Marking.fromStorage(stored)).toThrow(TypeError);
  });
});

describe('derived properties', () => {
  it.each<[string, MarkingType, MarkingFields, boolean, string]>([
    ['whole-verse highlight', 'highlight', { color: 'red' }, false, 'highlight highlight-red'],
    ['partial highlight', 'highlight', { color: 'red', selection: [0, 1] }, true, ''],
    ['comment with a selection', 'note', { note_id: 'N', selection: [0, 9] }, false, ''],
    ['whole-verse underline', 'underline', {}, false, ''],
  ])('%s', (_, type, fields, partial, className) => {
    const marking = new Marking(A, type, fields);
    expect([marking.isPartial, marking.className]).toEqual([partial, className]);
  });

  it('the local span of a comment over two verses is its part in the last verse', () => {
    const first = 'a'.repeat(13);
    const second = 'b'.repeat(17);
    const marking = new Marking(B, 'note', { note_id: 'N', selection: [40, 17], text: `${first} ${second}`, vxs: [A, B] });
    expect(marking.text).toHaveLength(31);
    expect(marking.local).toEqual({ selection: [0, 17], text: second });
    const single = new Marking(A, 'note', { note_id: 'N', selection: [3, 8], text: 'hello' });
    expect(single.local).toEqual({ selection: [3, 8], text: 'hello' });
  });
});
