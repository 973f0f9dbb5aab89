// @vitest-environment jsdom
// The popover's tabs on the tray's own stage and router, which stand in for the working window's:
// every control that opens a sheet there reaches that window, and the preferences' layout buttons
// act on the working Bible window and show its choices.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { proxy } from 'valtio/vanilla';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Container } from '../../framework/container';
import { ApplicationScope } from '../../framework/react';
import { StorageRepository } from '../../framework/storage';
import { MemoryStorage } from '../../bible/test-fakes';
import { LayoutManager } from '../../windows/LayoutManager';
import { Preferences } from '../../windows/Preferences';
import { PreferencesSheet } from '../../windows/PreferencesSheet';
import { AudioWidget } from '../../audio/AudioWidget';
import { DailyWordSheet } from '../../schedules/DailyWordSheet';
import { today } from '../../schedules/days';
import { TrayForwarding } from './TrayForwardingProvider';
import { WorkingWindow } from './WorkingWindow';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Sent = [string, string, unknown];

let root: Root | null = null;

beforeAll(() => import('../../schedules/Calendar'));

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

/** A tray-like container: the forwarding stage and router, preferences, layout and the working window. */
async function tray(stored: Record<string, unknown> = {}, working = 'main') {
  const sent: Sent[] = [];
  const commands: string[] = [];
  const bridge = {
    label: () => 'tray',
    emitTo: async (target: string, event: string, payload: unknown) => void sent.push([target, event, payload]),
    emit: async () => {},
    invoke: async (command: string) => void commands.push(command),
    listen: async () => () => {},
  };
  const forwarding = new TrayForwarding(bridge as never);
  const container = new Container();
  container.instance('stage', forwarding.stage());
  container.instance('router', forwarding.router());
  const preferences = new Preferences(new StorageRepository(new MemoryStorage(stored) as never), { isLocal: () => false } as never, { label: 'tray', native: false });
  await preferences.load();
  container.reactive(Preferences, () => preferences);
  container.alias('preferences', Preferences);
  // The tray's own layout mode (the main window's) is not the working window's.
  const layout = proxy(new LayoutManager({ layoutMode: 'split' }, { native: false, phone: false }));
  layout.size = { width: 1000, height: 700, density: 1, landscape: true };
  container.instance('layout', layout);
  // The main window answers which window is the working one.
  container.instance('window', { invoke: async (label: string, service: string, method: string) => (label === 'main' && service === 'window' && method === 'focused' ? working : null) });
  container.reactive(WorkingWindow, (c: Container) => new WorkingWindow(c, bridge as never));
  container.alias('working', WorkingWindow);
  container.tag('working', 'reactive');
  container.instance('audio', proxy({ activePlayable: null, enabled: true, duration: 0, time: 0, remaining: 0, rate: 1, playing: false, src: null, title: null }));
  container.instance('schedules', proxy({ date: today(), setLanguage() {}, active: () => [], reading: () => [], devotional: () => [], completed: () => false }));
  await container.make<WorkingWindow>('working').refresh();
  return { container, sent, commands };
}

async function render(container: Container, view: React.ReactNode) {
  const host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root!.render(<ApplicationScope container={container}>{view}</ApplicationScope>));
  await act(async () => void (await new Promise((r) => setTimeout(r, 80))));
  return (selector: string) => {
    const element = host.querySelector<HTMLElement>(selector);
    if (!element) throw new Error(`nothing matches ${selector}: ${host.innerHTML.slice(0, 400)}`);
    return element;
  };
}

const click = (element: HTMLElement) => act(async () => void element.click());
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 80))));
const run = (...args: unknown[]): Sent => ['main', 'tray:invoke', { target: 'window', method: 'run', args }];

describe('the tray popover on its forwarding stage', () => {
  it('every control that opens a sheet opens it in the working window and hides the popover', async () => {
    const { container, sent, commands } = await tray({ 'preferences:main': { mode: 'unified', column: 'multiple', paragraph: false } });
    const $ = await render(
      container,
      <>
        <PreferencesSheet />
        <AudioWidget />
      </>,
    );
    await click($('[data-preference="Primary"] button'));
    await click($('[data-preference="multiple"] button'));
    await click($('[data-audio-picker]'));
    await settle();
    expect(sent.filter(([, event, payload]) => event === 'tray:invoke' && (payload as { method: string }).method === 'run')).toEqual([
      run('stage', 'pushSheet', 'sheet-translation', { props: { mode: 'primary', title: 'Select Language' } }),
      // Interleaving with no second translation asks for one.
      run('stage', 'pushSheet', 'sheet-translation', { props: { mode: 'secondary', title: 'Select Language' } }),
      run('stage', 'pushSheet', 'sheet-voices'),
    ]);
    expect(commands.filter((c) => c === 'plugin:window|hide')).toHaveLength(3);
  });

  it("the Daily Word's start cards open the plan picker in the working window after the popover closed", async () => {
    const { container, sent } = await tray();
    let after: (() => unknown) | null = null;
    const $ = await render(container, <DailyWordSheet close={() => after?.()} setOnClose={(fn) => (after = fn)} />);
    await click($('[data-start-card="reading"]'));
    await settle();
    expect(sent).toContainEqual(run('stage', 'pushSheet', 'sheet-select-schedule', { props: { type: 'reading', date: today() } }));
  });

  it("the layout buttons show the working Bible window's choices and send their changes there", async () => {
    const stored = {
      'preferences:main': { mode: 'split', column: 'single', paragraph: false, unified: 'primary' },
      'preferences:bible-7': { mode: 'unified', column: 'multiple', paragraph: true, unified: 'primary' },
    };
    const { container, sent } = await tray(stored, 'bible-7');
    const $ = await render(container, <PreferencesSheet />);
    expect([$('[data-preference="unified"]'), $('[data-preference="multiple"]')].length).toBe(2);
    expect($('[data-preference="Paragraph"] button').getAttribute('aria-pressed')).toBe('true');
    await click($('[data-preference="unified"] button'));
    await click($('[data-preference="Paragraph"] button'));
    // At 1000 px that window's unified layout has room for several columns (the main window's
    // split one would not): the step goes on to interleaving.
    await click($('[data-preference="multiple"] button'));
    const calls = sent.filter(([, , payload]) => (payload as { target: string }).target === 'preferences');
    expect(calls).toEqual([
      ['bible-7', 'tray:invoke', { target: 'preferences', method: 'setLayoutMode', args: ['stacked'] }],
      ['bible-7', 'tray:invoke', { target: 'preferences', method: 'toggleParagraph', args: [] }],
      ['bible-7', 'tray:invoke', { target: 'preferences', method: 'setLayoutColumn', args: ['interleaved'] }],
    ]);
  });

  it('a working window that shows no Bible leaves the preferences about the main window', async () => {
    const { container } = await tray({ 'preferences:main': { mode: 'stacked', column: 'multiple', paragraph: false } }, 'library');
    const working = container.make<WorkingWindow>('working');
    expect([working.label, working.local.mode, working.local.column]).toEqual(['main', 'stacked', 'multiple']);
  });
});
