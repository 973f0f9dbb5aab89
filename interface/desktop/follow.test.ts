import { proxy } from 'valtio/vanilla';
import { describe, expect, it, vi } from 'vitest';
import { vx } from '../bible/verses';
import { AppWindow } from '../windows/AppWindow';
import { RemoteCall } from '../shell/remote';
import { Container } from '../framework/container';
import { FollowService } from './FollowService';
import { WindowServiceProvider } from './WindowServiceProvider';
import { StatusBar } from './StatusBar';
import { FakeHost } from './testing';

/** A Bible of the store, reduced to what following reads: language, place and selection. */
function fakeBible(book = 43, chapter = 3) {
  const selection = proxy({ current: new Set<string>() });
  return {
    state: { language: 'eng' },
    selection,
    book: () => book,
    chapter: () => chapter,
    selections: () => selection.current,
  };
}

async function followSetup() {
  const host = new FakeHost();
  const bible = fakeBible();
  const listeners = new Set<() => void>();
  const store = { bible: () => bible, subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)) };
  const services: Record<string, FollowService> = {};
  for (const label of ['main', 'panel-explorer-1', 'panel-explorer-2']) {
    const manager = await host.boot(label, (c) => {
      if (label === 'main') c.instance('bible', store);
    });
    const app = manager.container.make(AppWindow);
    services[label] = proxy(new FollowService(manager.container, manager.bridge, app));
    manager.container.instance('follow', services[label]);
  }
  return { host, bible, services };
}

describe('following a Bible window', () => {
  it('publishes the selected verses of the current chapter in order, else verse 1', async () => {
    const { bible, services } = await followSetup();
    const main = services.main;
    expect(main.current()?.vxs).toEqual([vx(43, 3, 1)]);
    bible.selection.current = new Set([vx(43, 3, 5), vx(43, 4, 1), vx(43, 3, 3)]);
    expect(main.current()).toEqual({ window: 'main', language: 'eng', vxs: [vx(43, 3, 3), vx(43, 3, 5)] });
    // Text being dragged in a pane wins over the tapped verses.
    main.drag('secondary', [vx(43, 3, 16)]);
    expect(main.current()?.vxs).toEqual([vx(43, 3, 16)]);
    // Selecting from a panel replaces only this chapter's verses.
    main.select([vx(43, 3, 7)]);
    expect([...bible.selection.current].sort()).toEqual([vx(43, 3, 7), vx(43, 4, 1)]);
  });

  it('keeps one follower: a second panel makes the first unfollow; a closing window ends following', async () => {
    const { host, bible, services } = await followSetup();
    await services.main.broadcast();
    await services['panel-explorer-1'].follow('main');
    // Each step crosses windows through several hops; wait for its outcome, not for a fixed time.
    await vi.waitFor(() => {
      expect([services['panel-explorer-1'].window, services['panel-explorer-1'].vxs]).toEqual(['main', [vx(43, 3, 1)]]);
      expect(services.main.followers).toEqual(['panel-explorer-1']);
    });

    await services['panel-explorer-2'].follow('main');
    await vi.waitFor(() => {
      expect(services.main.followers).toEqual(['panel-explorer-2']);
      expect(services['panel-explorer-1'].window).toBeNull();
    });

    bible.selection.current = new Set([vx(43, 3, 9)]);
    await vi.waitFor(() => expect(services['panel-explorer-2'].vxs).toEqual([vx(43, 3, 9)]));

    await host.windows.get('main')!.manager!.app.requestClose();
    await vi.waitFor(() => expect([services['panel-explorer-2'].window, services['panel-explorer-2'].vxs]).toEqual([null, [vx(43, 3, 9)]]));
  });

  it('publishes only when the context text changed, unless forced', async () => {
    const { host, services } = await followSetup();
    const sent = vi.spyOn(host.windows.get('main')!.manager!.bridge, 'emit');
    services.main.publish();
    services.main.publish();
    services.main.publish(true);
    expect(sent.mock.calls.filter(([event]) => event === FollowService.CHANNEL)).toHaveLength(2);
  });
});

describe('status bar', () => {
  it('keeps a newer entry from an old remover, holds unknown keys unseen, puts icons right', () => {
    const bar = proxy(new StatusBar());
    const first = bar.put('follow', { icon: 'follow', label: 'Sync an Explorer' });
    bar.put('follow', { icon: 'follow', label: 'Sync an Explorer', active: true });
    first();
    expect(bar.right).toMatchObject([{ active: true }]);

    const other = new StatusBar();
    other.put('elsewhere', { text: 'hidden' });
    expect([other.visible, other.ordered()]).toEqual([true, []]);

    other.put('popout', { icon: 'popout', label: 'Open in New Window' });
    other.put('reference', { text: 'John 3:16', icon: 'follow' });
    other.put('pin', { icon: 'pin', label: 'Pin panel' });
    expect([other.left, other.right.map((e) => e.icon)]).toEqual([[], ['follow', 'pin', 'popout']]);
  });
});

