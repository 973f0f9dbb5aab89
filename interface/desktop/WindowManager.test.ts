import { describe, expect, it } from 'vitest';
import { isAppAddress, isRestorableLabel, tileRect, WindowManager } from './WindowManager';
import { FakeHost } from './testing';

async function twoWindows() {
  const host = new FakeHost();
  const main = await host.boot('main');
  const other = await host.boot('bible-abc');
  return { host, main, other };
}

describe('answered calls between windows', () => {
  it('answer the value, or fail with the callee error, a refusal, or a missing window', async () => {
    const { host, main } = await twoWindows();
    host.windows.get('bible-abc')!.container.instance('router', {
      push: (route: string) => ({ pushed: route }),
      match: () => {
        throw new Error('No such address.');
      },
    });
    expect(await main.invoke('bible-abc', 'router', 'push', 'bible')).toEqual({ pushed: 'bible' });
    const cases: [string, string, string, RegExp][] = [
      ['bible-abc', 'router', 'match', /^No such address\.$/],
      ['bible-abc', 'router', 'resolve', /not on the list of remote calls/],
      ['bible-abc', 'window', 'quit', /not on the list of remote calls/],
      ['bible-gone', 'router', 'push', /Window bible-gone doesn't exist\./],
    ];
    for (const [target, service, method, error] of cases) {
      await expect(main.invoke(target, service, method)).rejects.toThrow(error);
    }
  });

  it('fail when the callee closes before answering or never answers', async () => {
    const { host, main } = await twoWindows();
    main.callTimeout = 80;
    const other = host.windows.get('bible-abc')!;
    let release: () => void = () => {};
    other.container.instance('router', { push: () => new Promise<void>((resolve) => (release = resolve)) });
    await expect(main.invoke('bible-abc', 'router', 'push', 'x')).rejects.toThrow("Window bible-abc didn't answer router.push.");
    main.callTimeout = 5000;
    const closing = main.invoke('bible-abc', 'router', 'push', 'x');
    await new Promise((r) => setTimeout(r, 10));
    await host.command('main', 'plugin:window|destroy', { target: 'bible-abc' });
    await expect(closing).rejects.toThrow('Window bible-abc closed before answering router.push.');
    release();
  });

  it('ignore results they did not ask for and results from another window', async () => {
    const { host, main } = await twoWindows();
    const third = await host.boot('bible-def');
    host.windows.get('bible-abc')!.container.instance('router', { push: () => new Promise((r) => setTimeout(() => r('real'), 30)) });
    const pending = main.invoke('bible-abc', 'router', 'push', 'x');
    await new Promise((r) => setTimeout(r, 5));
    // The call's own id answered by a third window is not taken, nor another id by the callee.
    const [, , , call] = host.sent.find(([, to, event]) => to === 'bible-abc' && event === 'tray:invoke')!;
    const id = (call as { args: string[] }).args[0];
    await third.bridge.emit(WindowManager.RESULT, { id, value: 'forged' });
    await host.bridge('bible-abc').emit(WindowManager.RESULT, { id: 'other', value: 'stray' });
    expect(await pending).toBe('real');
  });

  it('send a result that is not JSON as null', async () => {
    const { host, main } = await twoWindows();
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    host.windows.get('bible-abc')!.container.instance('router', { push: () => loop });
    expect(await main.invoke('bible-abc', 'router', 'push')).toBeNull();
  });
});

describe('creating and restoring windows', () => {
  it('wait for the ready report; a window that never reports or fails leaves nothing behind', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    await main.create('bible-ok', '/bible');
    expect(await host.storage.get('window:bible-ok')).toBe('/bible');

    main.startupTimeout = 60;
    host.onCreate = () => {};
    await host.storage.put('preferences:bible-slow', { mode: 'split' });
    await expect(main.create('bible-slow', '/bible')).rejects.toThrow("Window bible-slow didn't start.");
    expect(host.windows.has('bible-slow')).toBe(false);
    expect(await host.storage.keys()).toEqual(['window:bible-ok']);

    main.startupTimeout = 5000;
    host.onCreate = (label) => host.broadcast('host://window-create-failed', { label, error: 'web process crashed' }, null);
    await expect(main.create('bible-bad', '/bible')).rejects.toThrow('Window bible-bad failed: web process crashed');
    expect([host.windows.has('bible-bad'), await host.storage.has('window:bible-bad')]).toEqual([false, false]);

    // A refused creation keeps what belongs to the window that already holds the label.
    await expect(main.create('bible-ok', '/other')).rejects.toThrow('already exists');
    expect(host.windows.has('bible-ok')).toBe(true);
  });

  it('restore only labels and addresses of this application', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    const kept: [string, unknown, boolean][] = [
      ['bible-lx2k9', '/bible/john/3', true],
      ['panel-explorer-abc12', '/?panel=sheet-explorer&options=%7B%7D', true],
      ['library', '/library', true],
      ['resource-01hzxk5b2v3n4m5p6q7r8s9t0v', '/resource/01hzxk5b2v3n4m5p6q7r8s9t0v', true],
      ['main', '/bible', false],
      ['tray', '/tray.html', false],
      ['evil window', '/bible', false],
      ['bible-x', 'https://example.com/', false],
      ['bible-y', '//example.com/bible', false],
      ['bible-z', 'file:///etc/passwd', false],
      ['bible-w', 42, false],
    ];
    for (const [label, address] of kept) await host.storage.put(`window:${label}`, address);
    const created: string[] = [];
    host.onCreate = (label) => {
      created.push(label);
      return host.boot(label).then((m) => m.bridge.emit(WindowManager.READY, label));
    };
    await main.restore();
    expect(created.sort()).toEqual(kept.filter(([, , ok]) => ok).map(([label]) => label).sort());
    const panel = host.windows.get('main')!.calls.find(([c, a]) => c === 'plugin:webview|create_webview_window' && (a.options as { label: string }).label.startsWith('panel-'));
    expect(panel?.[1].options).toMatchObject({ width: 512, height: 640, minWidth: 512, minHeight: 600 });
    for (const [label, , ok] of kept) if (!ok && label !== 'main') expect(await host.storage.has(`window:${label}`)).toBe(false);
  });

  it('restore leaves alone a window that is being created meanwhile', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    // The moment between keeping the address and the host holding the window.
    await host.storage.put('window:bible-new', '/bible');
    main.creating.set('bible-new', Promise.resolve());
    await main.restore();
    const creations = host.windows.get('main')!.calls.filter(([c]) => c === 'plugin:webview|create_webview_window');
    expect(creations).toHaveLength(0);
  });

  it('tell labels and addresses apart', () => {
    expect(['notebook', 'schedule-plan-daily-bread', 'panel-note-42'].every(isRestorableLabel)).toBe(true);
    expect(['', 'main', 'tray', 'bible-', 'panel-', 'bible-ABC/..'].some(isRestorableLabel)).toBe(false);
    expect(['/', '/bible?x=1#v3'].every(isAppAddress)).toBe(true);
    expect(['', 'bible', '/\\evil', 'javascript:alert(1)', '/a\nb', null].some(isAppAddress)).toBe(false);
  });
});

describe('quitting', () => {
  async function threeWindows() {
    const host = new FakeHost();
    const main = await host.boot('main');
    await host.boot('tray');
    const bible = await host.boot('bible-abc');
    main.mayCloseTimeout = 60;
    return { host, main, bible };
  }

  it('ends the program once every window agreed, a hung one after the bound', async () => {
    const { host, main } = await threeWindows();
    expect(await main.quit()).toBe(true);
    expect(host.quits).toBe(1);

    // A window that never answers (its page hangs) counts as agreeing.
    host.windows.get('bible-abc')!.listeners.clear();
    const started = Date.now();
    expect(await main.quit()).toBe(true);
    expect(Date.now() - started).toBeGreaterThanOrEqual(50);
    expect(host.quits).toBe(2);
  });

  it('keeps running when a window refuses; that window comes forward and nothing closes', async () => {
    const { host, main, bible } = await threeWindows();
    // Room for a busy machine: only the refusal may decide here.
    main.mayCloseTimeout = 5000;
    bible.app.guard(() => true);
    expect(await main.quit()).toBe(false);
    expect(host.quits).toBe(0);
    const asked = host.windows.get('bible-abc')!.calls.map(([command]) => command);
    expect(asked).toEqual(expect.arrayContaining(['plugin:window|unminimize', 'plugin:window|show', 'plugin:window|set_focus']));
    expect([...host.windows.keys()].sort()).toEqual(['bible-abc', 'main', 'tray']);
  });
});

describe('the working window', () => {
  it('follows focus reports of non-panel windows and falls back to main once it is gone', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    const bible = await host.boot('bible-abc');
    const panel = await host.boot('panel-explorer-1');
    await main.trackFocus();
    await bible.bridge.emitTo('main', WindowManager.FOCUSED, 'bible-abc');
    await panel.bridge.emitTo('main', WindowManager.FOCUSED, 'panel-explorer-1');
    // A window cannot report another one.
    await panel.bridge.emitTo('main', WindowManager.FOCUSED, 'main');
    await new Promise((r) => setTimeout(r, 5));
    expect(await main.focused()).toBe('bible-abc');
    await host.command('main', 'plugin:window|destroy', { target: 'bible-abc' });
    expect(await main.focused()).toBe('main');
  });

  it('shows a toast of an unfocused window in the working window', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    const shown: string[] = [];
    await host.boot('bible-abc', (c) => c.instance('toast', { success: (text: string) => shown.push(text) }));
    main.last = 'bible-abc';
    await main.toast('success', 'Copied');
    expect(shown).toEqual(['Copied']);
  });
});

describe('tiling', () => {
  it.each([
    ['right', { x: 0, y: 30, w: 1921, h: 1050 }, { x: 961, y: 30, width: 960, height: 1050 }],
    ['left', { x: 0, y: 30, w: 1921, h: 1050 }, { x: 0, y: 30, width: 960, height: 1050 }],
    ['right', { x: -1280, y: 0, w: 1280, h: 800 }, { x: -640, y: 0, width: 640, height: 800 }],
  ] as const)('%s half of %o', (side, w, expected) => {
    expect(tileRect({ position: { x: w.x, y: w.y }, size: { width: w.w, height: w.h } }, side)).toEqual(expected);
  });

  it('keeps the frame inside the half: the page gets what the frame leaves', () => {
    const area = { position: { x: 0, y: 30 }, size: { width: 1921, height: 1050 } };
    expect(tileRect(area, 'right', { width: 2, height: 45 })).toEqual({ x: 961, y: 30, width: 958, height: 1005 });
  });

  it('un-maximises, then sets the size and then the place in physical pixels', async () => {
    const host = new FakeHost();
    const main = await host.boot('main');
    host.windows.get('main')!.maximized = true;
    host.windows.get('main')!.frame = { width: 2, height: 45 };
    await main.tileRight();
    const calls = host.windows.get('main')!.calls.filter(([c]) => /unmaximize|set_size|set_position/.test(c));
    expect(calls.map(([c, a]) => [c, a.value ?? null])).toEqual([
      ['plugin:window|unmaximize', null],
      ['plugin:window|set_size', { Physical: { width: 958, height: 1005 } }],
      ['plugin:window|set_position', { Physical: { x: 961, y: 30 } }],
    ]);
  });
});
