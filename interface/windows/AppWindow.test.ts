// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppWindow } from './AppWindow';

const NOW = new Date('2025-03-01T12:00:00Z');

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__SWK_HOST__;
  vi.resetModules();
});

async function loadAs(label: string): Promise<typeof AppWindow> {
  vi.resetModules();
  window.__SWK_HOST__ = {
    label,
    os: { name: 'linux', version: '6.1', arch: 'x86_64', family: 'unix' },
    invoke: async () => null,
    listen: async () => () => {},
  };
  return (await import('./AppWindow')).AppWindow;
}

describe('AppWindow identity', () => {
  it('is "main" in a plain browser', () => {
    expect(AppWindow.id).toBe('main');
    expect(AppWindow.isMain).toBe(true);
    expect(AppWindow.kind).toBe('bible');
  });

  it.each([
    ['bible-m7q2x1', 'bible', false],
    ['tray', 'tray', false],
    ['panel-explorer-abc', 'panel', false],
    ['schedule-reading', 'schedule', false],
  ])('takes the label %s from the host', async (label, kind, isMain) => {
    const Loaded = await loadAs(label);
    expect([Loaded.id, Loaded.kind, Loaded.isMain]).toEqual([label, kind, isMain]);
  });

  it.each([
    [['bible', {}, 'new'], 'bible-' + NOW.getTime().toString(36)],
    [['bible', {}, undefined], 'main'],
    [['resource', { ulid: '01ARZ3NDEKTSV4RRFFQ69G5FAV' }, 'new'], 'resource-01ARZ3NDEKTSV4RRFFQ69G5FAV'],
    [['schedule', { type: 'reading' }, undefined], 'schedule-reading'],
    [['schedule', { type: 'devotional', permalink: 'psalms-30' }, undefined], 'schedule-devotional-psalms-30'],
    [['library', {}, 'new'], 'library'],
    [['notebook', {}, 'bible-xyz'], 'bible-xyz'],
    [['panel', {}, 'panel-note-1'], 'panel-note-1'],
  ] as const)('idFor(%j) = %s', ([kind, params, requested], expected) => {
    expect(AppWindow.idFor(kind, { ...params }, requested)).toBe(expected);
  });

  it('needs a label table for the kind unless a label is requested', () => {
    expect(() => AppWindow.idFor('panel')).toThrow('No window label is defined for the kind "panel".');
  });

  it('opens a new window only for Bible routes', () => {
    expect(['bible', 'bible-language', 'library', 'unknown'].map(AppWindow.opensNew)).toEqual([true, true, false, false]);
  });
});

describe('AppWindow shows', () => {
  const ulid = '01ARZ3NDEKTSV4RRFFQ69G5FAV';
  it.each([
    ['library', 'resource', { ulid }, true],
    ['main', 'resource', { ulid }, false],
    [`resource-${ulid}`, 'resource', { ulid }, true],
    [`resource-${ulid}`, 'resource', { ulid: '01BX5ZZKBKACTAV9WEVGEMMVRZ' }, false],
    ['main', 'search', {}, true],
    ['tray', 'radio', {}, true],
    ['main', 'radio', {}, false],
    ['bible-abc', 'bible-language', {}, true],
    ['notebook', 'library', {}, false],
  ])('%s shows %s %j: %s', (label, route, params, expected) => {
    expect(new AppWindow(label).shows(route, params)).toBe(expected);
  });
});

describe('AppWindow aims and closes', () => {
  it('keeps an aim for one second, restarted by a second aim', () => {
    const win = new AppWindow('main');
    win.next('notebook');
    vi.advanceTimersByTime(500);
    expect(win.take()).toBe('notebook');
    expect(win.aimed()).toBe(false);
    win.next('notebook');
    vi.advanceTimersByTime(1500);
    expect(win.take()).toBeNull();
    win.next('library');
    vi.advanceTimersByTime(800);
    win.next('notebook');
    vi.advanceTimersByTime(800);
    expect(win.aimed()).toBe(true);
    expect(win.take()).toBe('notebook');
  });

  it('asks guards in order, stopping at the first refusal; removed guards no longer refuse', () => {
    const win = new AppWindow('bible-x');
    const asked: string[] = [];
    const remove = win.guard(() => (asked.push('first'), true));
    win.guard(() => (asked.push('second'), false));
    expect(win.mayClose()).toBe(false);
    expect(asked).toEqual(['first']);
    remove();
    expect(win.mayClose()).toBe(true);
  });

  it('runs no close task when refused, and waits for the slowest otherwise', async () => {
    vi.useRealTimers();
    const win = new AppWindow('bible-x');
    const finished: string[] = [];
    win.beforeClose(() => new Promise((resolve) => setTimeout(() => resolve(finished.push('slow')), 30)));
    win.beforeClose(() => {
      finished.push('quick');
    });
    const unguard = win.guard(() => true);
    expect(await win.requestClose()).toBe(false);
    expect(finished).toEqual([]);
    unguard();
    expect(await win.requestClose()).toBe(true);
    expect(finished).toEqual(['quick', 'slow']);
  });

  it('fails with a close task error after the other tasks ran', async () => {
    const win = new AppWindow('bible-x');
    const other = vi.fn();
    win.beforeClose(() => {
      throw new Error('locks not released');
    });
    win.beforeClose(other);
    await expect(win.requestClose()).rejects.toThrow('locks not released');
    expect(other).toHaveBeenCalledOnce();
  });
});
