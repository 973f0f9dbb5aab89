import { describe, expect, it } from 'vitest';
import type { ApiClient } from '../data/ApiClient';
import { RequestFailedError } from '../data/errors';
import { Marking } from './Marking';
import { annotationOf } from './annotations';
import { CreateAnnotationRequest, DeleteAnnotationRequest, SyncRequest, UpdateAnnotationRequest } from './requests';

function client(status: number, body: string) {
  const calls: [string, string, unknown][] = [];
  const answer = (method: string) => async (path: string, options: { body?: unknown } = {}) => {
    calls.push([method, path, options.body]);
    return new Response(body === '' ? null : body, { status });
  };
  const fake = { POST: answer('POST'), PATCH: answer('PATCH'), DELETE: answer('DELETE') } as unknown as ApiClient;
  return { fake, calls };
}

const annotation = annotationOf(new Marking('01001001', 'bookmark', { id: 'id/with space' }));

describe('annotation requests', () => {
  it.each([
    ['sync', () => new SyncRequest({ synced_at: null }), ['POST', '/sync', { synced_at: null }]],
    ['create', () => new CreateAnnotationRequest(annotation), ['POST', '/annotation', annotation]],
    ['update', () => new UpdateAnnotationRequest(annotation.id, annotation), ['PATCH', '/annotation/id%2Fwith%20space', annotation]],
    ['delete', () => new DeleteAnnotationRequest('01HZX3Q8W5N2J7K9M4P6R1T0VY'), ['DELETE', '/annotation/01HZX3Q8W5N2J7K9M4P6R1T0VY', undefined]],
  ])('%s sends its method, path and body', async (_, make, call) => {
    const { fake, calls } = client(200, '{"data":{"annotations":[],"failed_resources":[],"synced_at":"S"}}');
    await make().online(fake);
    expect(calls).toEqual([call]);
  });

  it('sync answers the reply; create reads an empty success body without failing', async () => {
    const reply = { data: { annotations: [], failed_resources: [], synced_at: 'S1' } };
    expect(await new SyncRequest({ synced_at: 'S0' }).online(client(200, JSON.stringify(reply)).fake)).toEqual(reply);
    await expect(new CreateAnnotationRequest(annotation).online(client(201, '').fake)).resolves.toBeUndefined();
  });

  it.each([
    [422, '{"message":"exists"}', { message: 'exists' }],
    [500, 'Server Error', null],
  ])('status %i fails with the status and the JSON body', async (status, body, parsed) => {
    const failure = await new CreateAnnotationRequest(annotation).online(client(status, body).fake).catch((e) => e);
    expect(failure).toBeInstanceOf(RequestFailedError);
    expect([failure.status, failure.body]).toEqual([status, parsed]);
  });

  it('none has an offline form and each waits for credentials', () => {
    for (const request of [new SyncRequest({ synced_at: null }), new DeleteAnnotationRequest('x')]) {
      expect('offline' in request).toBe(false);
      expect(request.awaitsCredentials).toBe(true);
    }
  });
});
