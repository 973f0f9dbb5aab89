// Markings as the service sends them: read with their shapes checked. Loaded with the sync.
import type { VX } from '../bible/verses';
import { isRecord, isType, Marking, type Annotation, type MarkingFields } from './Marking';

export class MalformedAnnotationError extends Error {
  constructor(reason: string) {
    super(`Malformed annotation: ${reason}.`);
    this.name = 'MalformedAnnotationError';
  }
}

/**
 * Builds the marking an annotation describes, received at `receivedAt`. An annotation that names
 * no verse gives a marking with an empty `vx`; one whose fields have the wrong shapes throws
 * `MalformedAnnotationError`.
 */
export function markingFromAnnotation(annotation: unknown, receivedAt: Date = new Date()): Marking {
  if (!isRecord(annotation)) throw new MalformedAnnotationError('not an object');
  const { id, type, note_id, color, start, end, selection } = annotation;
  if (typeof id !== 'string' || id === '') throw new MalformedAnnotationError('no id');
  if (!isType(type)) throw new MalformedAnnotationError(`unknown type ${JSON.stringify(type)}`);

  const ids = resourceIds(annotation.resource_ids);
  const fields: MarkingFields = { evented_at: receivedAt };
  if (ids.length > 1) fields.vxs = ids;
  fields.color = optionalText(color, 'color');
  fields.note_id = optionalText(note_id, 'note_id');
  const from = optionalOffset(start, 'start');
  const to = optionalOffset(end, 'end');
  if (from !== undefined && to !== undefined) fields.selection = [from, to];
  fields.text = optionalText(selection, 'selection');

  const marking = new Marking(ids.at(-1) ?? '', type, fields);
  marking.id = id;
  return marking;
}

/** The service may send the verse ids as a list or as that list in JSON text. */
function resourceIds(value: unknown): VX[] {
  let list = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      throw new MalformedAnnotationError('resource_ids is not JSON');
    }
  }
  if (!Array.isArray(list) || !list.every((id) => typeof id === 'string')) {
    throw new MalformedAnnotationError('resource_ids is not a list of verse ids');
  }
  return list as VX[];
}

function optionalText(value: unknown, field: string): string | undefined {
  if (value === null || value === undefined) return undefined;
  if (typeof value !== 'string') throw new MalformedAnnotationError(`${field} is not text`);
  return value;
}

function optionalOffset(value: unknown, field: string): number | undefined {
  if (value === null || value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isSafeInteger(value) || value < 0) {
    throw new MalformedAnnotationError(`${field} is not an offset`);
  }
  return value;
}

/** The marking as the service's annotation. */
export function annotationOf(marking: Marking): Annotation {
  return {
    id: marking.id,
    type: marking.type,
    resource_ids: marking.vxs ? [...marking.vxs] : [marking.vx],
    resource_type: 'verse',
    note_id: marking.note_id ?? null,
    start: marking.selection ? marking.selection[0] : null,
    end: marking.selection ? marking.selection[1] : null,
    prefix: null,
    selection: marking.text ?? null,
    suffix: null,
    color: marking.color ?? null,
  };
}
