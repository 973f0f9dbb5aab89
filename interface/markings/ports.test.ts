// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { createMarkingStore } from './MarkingStore';
import { storageEvents } from './ports';
import { requestRoad, settle, sharedStorage } from './testing';

describe('storage events', () => {
  it('a write by another window, reported by the page event, reloads the markings', async () => {
    const storage = sharedStorage();
    const view = { ...storage.windowView(), onChange: storageEvents(window) };
    const store = createMarkingStore({ storage: view, user: { ensureRegistered: async () => ({}) }, send: requestRoad().send });
    await store.reload();
    const stop = store.followStorage();
    const stored = { id: 'M1', vx: '43003016', type: 'bookmark', evented_at: '2024-05-01T00:00:00.000Z' };
    storage.data.set('markings', JSON.stringify({ '43003016': [stored] }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'markings.synced_at' }));
    await settle();
    expect(store.forVX('43003016')).toEqual([]);
    window.dispatchEvent(new StorageEvent('storage', { key: 'markings' }));
    await settle();
    expect(store.forVX('43003016').map((m) => m.id)).toEqual(['M1']);
    stop();
    const reload = vi.spyOn(store, 'reload');
    window.dispatchEvent(new StorageEvent('storage', { key: 'markings' }));
    expect(reload).not.toHaveBeenCalled();
  });
});
