// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { HostEvent } from '../framework/bridge';
import { AUDIO_REQUEST_EVENT, AUDIO_STATE_EVENT, AudioStateBroadcaster, forwardAudio, type AudioEvents } from './forwarding';
import { fakeBible, makePlayer, settle } from './testing';

/** Events between windows of one test: each window's sends are recorded and delivered to all. */
function bus() {
  const handlers: [string, (e: HostEvent) => void][] = [];
  const sent: { from: string; event: string; payload: unknown }[] = [];
  const windowEvents = (label: string): AudioEvents => ({
    emit: async (event, payload = null) => {
      sent.push({ from: label, event, payload });
      for (const [name, handler] of handlers) if (name === event) handler({ event, payload, source: label });
    },
    listen: async (event, handler) => {
      const entry: [string, (e: HostEvent) => void] = [event, handler];
      handlers.push(entry);
      return () => handlers.splice(handlers.indexOf(entry), 1);
    },
  });
  return { sent, windowEvents };
}

describe('a window other than main', () => {
  it('sends the playing operations to main and keeps its own state until main reports', async () => {
    const calls: unknown[] = [];
    (window as { __SWK_HOST__?: unknown }).__SWK_HOST__ = {
      label: 'panel-x',
      os: { name: 'linux' },
      invoke: async (command: string, args: unknown) => void calls.push([command, args]),
      listen: async () => () => {},
    };
    try {
      const { audio, element } = makePlayer();
      forwardAudio(audio);
      expect(audio.toggle()).toBe(audio);
      audio.seek(12);
      audio.loadClips({ entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' }, [{ src: 'https://a.test/1.mp3', end: null }]);
      await settle();
      expect(calls).toEqual([
        ['plugin:event|emit_to', { target: 'main', event: 'tray:invoke', payload: { target: 'audio', method: 'toggle', args: [] } }],
        ['plugin:event|emit_to', { target: 'main', event: 'tray:invoke', payload: { target: 'audio', method: 'seek', args: [12] } }],
        ['plugin:event|emit_to', { target: 'main', event: 'tray:invoke', payload: { target: 'audio', method: 'loadClips', args: [{ entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' }, [{ src: 'https://a.test/1.mp3', end: null }]] } }],
      ]);
      expect([audio.playing, audio.time, element.src, audio.enabled]).toEqual([false, 0, '', false]);
      expect(audio.isLoaded(fakeBible())).toBe(false);
    } finally {
      delete (window as { __SWK_HOST__?: unknown }).__SWK_HOST__;
    }
  });

  it('mirrors what main broadcasts, keeping its loaded model while main plays the same key', async () => {
    const { sent, windowEvents } = bus();
    const main = makePlayer();
    const stopBroadcast = new AudioStateBroadcaster(main.audio, windowEvents('main')).start();

    const panel = makePlayer();
    forwardAudio(panel.audio, windowEvents('panel-x'));
    const stopMirror = (panel.audio as unknown as { start(): () => void }).start();
    await settle();
    expect(sent.filter((m) => m.event === AUDIO_REQUEST_EVENT).map((m) => m.from)).toEqual(['panel-x']);

    const john = fakeBible();
    panel.audio.playable = john;
    main.audio.loadClips({ entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' }, [{ src: 'https://a.test/1.mp3', end: null }], true);
    main.element.metadata(90);
    await settle();
    expect([panel.audio.enabled, panel.audio.playing, panel.audio.duration, panel.audio.title, panel.audio.playable]).toEqual([true, true, 90, 'John 3', john]);

    main.audio.loadClips({ entity: 'bible', key: 'bible:eng:1:1', title: 'Genesis 1' }, [{ src: 'https://a.test/2.mp3', end: null }]);
    await settle();
    expect([panel.audio.activePlayable?.key, panel.audio.playable]).toEqual(['bible:eng:1:1', null]);

    // Only the main window's state counts.
    await windowEvents('panel-y').emit(AUDIO_STATE_EVENT, { title: 'forged', activePlayable: null });
    expect(panel.audio.title).toBe('Genesis 1');

    const before = sent.filter((m) => m.event === AUDIO_STATE_EVENT).length;
    stopMirror();
    stopBroadcast();
    main.audio.speed();
    await settle();
    expect(sent.filter((m) => m.event === AUDIO_STATE_EVENT).length).toBe(before);
  });
});
