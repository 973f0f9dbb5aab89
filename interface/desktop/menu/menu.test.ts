import { describe, expect, it, vi } from 'vitest';
import { proxy } from 'valtio/vanilla';
import { Container } from '../../framework/container';
import type { WindowManager } from '../WindowManager';
import { AppMenu, type NativeMenuPort } from './AppMenu';
import { SEPARATOR, type MenuEntry } from './entries';
import { MenuSync, type MenuOp } from './MenuSync';

const item = (id: string, text = id, extra: object = {}): MenuEntry => ({ id, text, action: () => {}, ...extra });
const sub = (id: string, items: MenuEntry[], extra: object = {}): MenuEntry => ({ id, text: id, items, ...extra });

/** Carries out the operations on a plain tree, as the host's menu facility does. */
function replay(tree: { id: string | null; items: any[] }, ops: MenuOp[]) {
  const byId = (node: any, id: string | null): any => (node.id === id ? node : node.items?.map((c: any) => byId(c, id)).find(Boolean));
  for (const op of ops) {
    if (op.op === 'set') Object.assign(byId(tree, op.id), op);
    else if (op.op === 'remove') byId(tree, op.parent).items.splice(op.index, 1);
    else byId(tree, op.parent).items.splice(op.index, 0, structuredClone({ items: [], ...op.item }));
  }
  return tree;
}
const shape = (node: any): unknown => {
  const name = 'item' in node ? node.item : node.id;
  return node.items?.length ? [name, node.items.map(shape)] : name;
};

describe('menu synchronisation', () => {
  it('first builds, then touches only what changed', () => {
    const sync = new MenuSync();
    const tree = { id: null, items: [] };
    const first = [sub('view', [item('dark', 'Dark', { checked: false }), SEPARATOR, item('light', 'Light', { checked: true })]), item('help')];
    replay(tree, sync.run(first));
    expect(shape(tree)).toEqual([null, [['view', ['dark', 'Separator', 'light']], 'help']]);

    const next = [sub('view', [item('dark', 'Dark', { checked: true }), SEPARATOR, item('light', 'Light', { checked: false })]), item('help')];
    expect(sync.run(next)).toEqual([
      { op: 'set', id: 'dark', checked: true },
      { op: 'set', id: 'light', checked: false },
    ]);
    expect(sync.run(next)).toEqual([]);
  });

  it.each([
    ['an item leaves', ['a', 'b', 'c'], ['a', 'c'], ['remove'], 1],
    ['an item arrives', ['a', 'c'], ['a', 'b', 'c'], ['insert'], -1],
    ['an item moves up', ['a', 'b', 'c'], ['c', 'a', 'b'], ['remove', 'insert'], 2],
    ['the tail goes', ['a', 'b', 'c'], ['a'], ['remove', 'remove'], 2],
  ])('%s: the fewest operations, and the result matches', (_, before, after, kinds, removedAt) => {
    const sync = new MenuSync();
    const tree = { id: null, items: [] };
    replay(tree, sync.run(before.map((id) => item(id))));
    const ops = sync.run(after.map((id) => item(id)));
    expect(ops.map((op) => op.op)).toEqual(kinds);
    if (kinds[0] === 'remove') expect((ops[0] as { index: number }).index).toBe(removedAt);
    expect(shape(replay(tree, ops))).toEqual([null, after]);
  });

  it('a moved submenu keeps its items and state; a changed submenu text is set alone', () => {
    const sync = new MenuSync();
    const tree = { id: null, items: [] };
    replay(tree, sync.run([item('a'), sub('s', [item('x', 'X', { enabled: false })])]));
    const ops = sync.run([sub('s', [item('x', 'X', { enabled: false })], { text: 'Renamed' }), item('a')]);
    replay(tree, ops);
    expect(shape(tree)).toEqual([null, [['s', ['x']], 'a']]);
    expect((tree.items[0] as any).items[0].enabled).toBe(false);
    expect(ops.filter((op) => op.op === 'set')).toEqual([{ op: 'set', id: 's', text: 'Renamed' }]);
  });

  it('a picked check item is corrected from the store, and keeps the action it was created with', async () => {
    const refused = vi.fn();
    const after = vi.fn();
    const sync = new MenuSync(after);
    sync.run([item('focus', 'Focus', { checked: false, action: refused })]);
    // The system toggled the mark on the pick; the store refused: the next pass sets it back.
    await sync.actions.get('focus')!();
    expect([refused.mock.calls.length, after.mock.calls.length]).toEqual([1, 1]);
    const later = vi.fn();
    expect(sync.run([item('focus', 'Focus', { checked: false, action: later })])).toEqual([{ op: 'set', id: 'focus', text: 'Focus', enabled: true, checked: false }]);
    await sync.actions.get('focus')!();
    expect(later).not.toHaveBeenCalled();
  });
});

describe('application menu updates', () => {
  function menuWith(port: NativeMenuPort, passes: MenuEntry[][]) {
    const container = new Container();
    const windows = { last: 'main', label: 'main' } as unknown as WindowManager;
    const bridge = { invoke: vi.fn(async () => null) } as never;
    const menu = new AppMenu(container, windows, port, bridge, 'linux');
    let pass = 0;
    menu.entries = async () => passes[Math.min(pass++, passes.length - 1)];
    return menu;
  }

  it('runs updates one after another, never interleaved, and goes on after a failure', async () => {
    const log: string[] = [];
    let calls = 0;
    const port: NativeMenuPort = {
      apply: async (ops) => {
        const n = ++calls;
        log.push(`start ${n}`);
        await new Promise((r) => setTimeout(r, n === 2 ? 20 : 1));
        log.push(`end ${n}`);
        if (n === 2) throw new Error('host gone');
        return ops;
      },
      onPick: async () => () => {},
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const menu = menuWith(port, [[item('a')], [item('a'), item('b')], [item('b')], [item('c')]]);
    menu.pending = menu.attach();
    void menu.update();
    void menu.update();
    await menu.update();
    expect(log).toEqual(['start 1', 'end 1', 'start 2', 'end 2', 'start 3', 'end 3', 'start 4', 'end 4']);
    expect(errors).toHaveBeenCalledWith('Could not update the app menu.', expect.any(Error));
    errors.mockRestore();
  });

  it('work still running when the page goes fails quietly, its services gone with the page', async () => {
    let release: (() => void) | null = null;
    const port: NativeMenuPort = {
      apply: () => new Promise((_, reject) => (release = () => reject(new Error('Container binding [preferences] is not registered.')))),
      onPick: async () => () => {},
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const menu = menuWith(port, [[item('a')]]);
    void menu.boot();
    await vi.waitFor(() => expect(release).not.toBeNull());
    menu.destroy();
    release!();
    await menu.pending;
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it('the Linux menu bar is the in-window one: File ends with Preferences and Exit, Help with About', async () => {
    const menu = menuWith({ apply: async () => null, onPick: async () => () => {} }, [[]]);
    expect(menu.inWindow).toBe(true);
    const file = await menu.file();
    expect(file.items.slice(-4).map((e) => ('id' in e ? e.id : e.item))).toEqual(['Separator', 'preferences', 'Separator', 'quit']);
    expect(menu.help().items.at(-1)).toMatchObject({ item: 'About' });
  });

  it('follows a store whose code loads after the start once it is there, and shows its plans', async () => {
    const port: NativeMenuPort = { apply: async () => null, onPick: async () => () => {} };
    const menu = menuWith(port, [[]]);
    const container = menu.container;
    container.instance('preferences', { local: {}, state: { text: {} } });
    const schedules = proxy({ schedules: [{ type: 'reading', permalink: 'john', active: true }] });
    let load: () => void = () => {};
    container.later(['schedules'], () => new Promise<void>((resolve) => (load = () => (container.instance('schedules', schedules), resolve()))));
    const bridge = menu.bridge as unknown as { listen: () => Promise<() => void> };
    bridge.listen = async () => () => {};
    await menu.boot();
    const update = vi.spyOn(menu, 'update').mockResolvedValue(undefined);

    load();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(update).toHaveBeenCalledTimes(1); // its plans are in the signature now
    schedules.schedules.push({ type: 'devotional', permalink: 'psalms', active: true });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(update).toHaveBeenCalledTimes(2);
    menu.destroy();
  });
});
