// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { proxy } from 'valtio/vanilla';
import { LocalStorageDriver, StorageRepository } from '../framework/storage';
import { applyRecord, defaultPreferences, Preferences, withLocal, type PreferencesState } from './Preferences';

const bridge = vi.hoisted(() => ({
  invoke: vi.fn(async (..._args: unknown[]) => null as unknown),
  emit: vi.fn(async (..._args: unknown[]) => {}),
}));
vi.mock('../framework/bridge', async (original) => ({
  ...(await original<typeof import('../framework/bridge')>()),
  invoke: bridge.invoke,
  emit: bridge.emit,
}));

/** A system colour-scheme query whose answer the test flips. */
function stubScheme(dark: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (text: string) => {
    expect(text).toBe('(prefers-color-scheme: dark)');
    return query;
  });
  return {
    listeners,
    flip(next: boolean) {
      query.matches = next;
      for (const listener of [...listeners]) listener({ matches: next });
    },
  };
}

const platform = (local = false) => ({ version: async () => '3.8.2', systemVersion: async () => '1', isLocal: () => local });
const storage = () => new StorageRepository(new LocalStorageDriver());

function make(options: { label?: string; native?: boolean; local?: boolean; services?: (name: string) => unknown } = {}) {
  const { local, ...rest } = options;
  return proxy(new Preferences(storage(), platform(local), { label: 'main', native: false, ...rest }));
}

function store(key: string, value: unknown) {
  localStorage.setItem(key, JSON.stringify(value));
}

function stored(key: string) {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

const html = () => document.documentElement.dataset;
const flushed = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  localStorage.clear();
  stubScheme(false);
  bridge.invoke.mockClear();
  bridge.emit.mockClear();
});
afterEach(() => {
  vi.unstubAllGlobals();
  for (const key of Object.keys(html())) delete html()[key];
});

describe('applying a record', () => {
  const base = defaultPreferences();
  it.each<[string, unknown, boolean, (state: PreferencesState) => unknown, unknown]>([
    ['an interleaved layout mode becomes unified with interleaved columns', { layout: { mode: 'interleaved', column: 'single' } }, false, (s) => s.layout, { margin: '', mode: 'unified', column: 'interleaved', unified: 'primary' }],
    ['the local API mode becomes live outside a local build', { api: { mode: 'local' } }, false, (s) => s.api.mode, 'live'],
    ['the local API mode stays in a local build', { api: { mode: 'local' } }, true, (s) => s.api.mode, 'local'],
    ['a record without highlights keeps the current ones', { theme: 'dark' }, false, (s) => s.highlights, { color: 'blue', active: false, expanded: false }],
    ['members missing from a group keep their values', { text: { size: 'xl' } }, false, (s) => s.text, { type: 'classic', size: 'xl', paragraph: false, spacing: '' }],
    ['theme and focus are taken', { theme: 'light', focus: true }, false, (s) => [s.theme, s.focus], ['light', true]],
    ['a record that is not an object changes nothing', 'garbage', false, (s) => s, base],
    ['a group that is not an object is ignored', { layout: 'split' }, false, (s) => s.layout, base.layout],
  ])('%s', (_name, record, local, pick, expected) => {
    expect(pick(applyRecord(base, record, local))).toEqual(expected);
  });

  it('takes a window part over the layout fields, "primary" when the part names no Bible', () => {
    const record = { ...defaultPreferences(), layout: { margin: 'm', column: 'single' as const, mode: 'unified' as const, unified: 'secondary' as const } };
    const merged = withLocal(record, { mode: 'split', column: 'multiple', paragraph: true });
    expect(merged.layout).toEqual({ margin: 'm', column: 'multiple', mode: 'split', unified: 'primary' });
    expect(merged.text.paragraph).toBe(true);
    expect(record.layout.mode).toBe('unified'); // a copy, not the record itself
  });
});

describe('loading', () => {
  const global = { state: { ...defaultPreferences(), theme: 'dark', text: { type: 'modern', size: 'large', paragraph: false, spacing: '' } }, version: 0 };

  it('applies the stored record with its own window part, writing nothing', async () => {
    store('preferences', global);
    store('preferences:bible-k1', { mode: 'stacked', column: 'multiple', paragraph: false, unified: 'secondary' });
    store('preferences:main', { mode: 'split', column: 'single', paragraph: true, unified: 'primary' });
    const before = JSON.stringify({ ...localStorage });
    const preferences = make({ label: 'bible-k1' });
    expect(preferences.isLoaded()).toBe(false);
    const ready = preferences.ready();
    await preferences.load();
    expect(await ready).toMatchObject({ theme: 'dark', layout: { mode: 'stacked', column: 'multiple', unified: 'secondary' } });
    expect(preferences.local).toEqual({ mode: 'stacked', column: 'multiple', paragraph: false, unified: 'secondary' });
    expect(JSON.stringify({ ...localStorage })).toBe(before);
    expect([html().theme, html().fontSize, html().fontStyle]).toEqual(['dark', 'large', 'modern']);
  });

  it("starts a window without a part of its own from the main window's part", async () => {
    store('preferences', global);
    store('preferences:main', { mode: 'split', column: 'interleaved', paragraph: true });
    const preferences = make({ label: 'bible-k2' });
    await preferences.load();
    expect(preferences.local).toEqual({ mode: 'split', column: 'interleaved', paragraph: true, unified: 'primary' });
  });

  it('normalises older shapes on load: interleaved mode, local API mode, a capitalised voice', async () => {
    store('preferences', { state: { layout: { mode: 'interleaved' }, api: { mode: 'local' }, audio: { voice: 'Narrator Two' } }, version: 0 });
    const preferences = make();
    await preferences.load();
    expect([preferences.layoutMode, preferences.layoutColumn, preferences.apiMode, preferences.voice]).toEqual(['unified', 'interleaved', 'live', 'narrator_two']);
    expect(preferences.apiModeOptions).toEqual(['live', 'preview']);
    expect(make({ local: true }).apiModeOptions).toEqual(['live', 'preview', 'local']);
  });

  it.each([['not JSON', '{oops'], ['no state member', '{"theme":"dark"}'], ['a list', '[1,2]']])(
    'keeps the defaults when the stored record has %s',
    async (_name, text) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      localStorage.setItem('preferences', text);
      const preferences = make();
      expect(await preferences.load()).toEqual(defaultPreferences());
      vi.mocked(console.error).mockRestore();
    },
  );
});

describe('changes before the stored preferences are loaded', () => {
  it('neither overwrite the stored record nor lose the change', async () => {
    store('preferences', { state: { ...defaultPreferences(), theme: 'dark', text: { type: 'modern', size: 'xl', paragraph: false, spacing: '' }, highlights: { color: 'red', active: true, expanded: false } }, version: 0 });
    store('preferences:main', { mode: 'stacked', column: 'single', paragraph: false, unified: 'primary' });
    const preferences = make({ native: true });
    preferences.setFocus(true).setLayoutColumn('multiple');
    await flushed();
    // Nothing written, nothing broadcast yet.
    expect(stored('preferences').state.theme).toBe('dark');
    expect(stored('preferences:main').column).toBe('single');
    expect(bridge.emit).not.toHaveBeenCalled();

    await preferences.load();
    const state = stored('preferences').state;
    expect(state).toMatchObject({ theme: 'dark', focus: true, text: { type: 'modern', size: 'xl' }, highlights: { color: 'red', active: true } });
    expect(stored('preferences:main')).toEqual({ mode: 'stacked', column: 'multiple', paragraph: false, unified: 'primary' });
    expect(bridge.emit).toHaveBeenCalledWith('preferences:sync', expect.objectContaining({ focus: true, theme: 'dark' }));
  });

  it('drop a change that was set back to the stored value', async () => {
    store('preferences', { state: { ...defaultPreferences(), text: { ...defaultPreferences().text, size: 'large' } }, version: 0 });
    const preferences = make();
    preferences.changeTheme('dark').changeTheme('auto');
    const write = vi.spyOn(preferences.driver, 'put');
    await preferences.load();
    expect(write).not.toHaveBeenCalled();
    expect(preferences.state.text.size).toBe('large');
  });

  it('take a broadcast record without writing it', async () => {
    store('preferences', { state: defaultPreferences(), version: 0 });
    const preferences = make();
    await preferences.hydrate({ ...defaultPreferences(), theme: 'light' });
    expect(preferences.theme).toBe('light');
    expect(stored('preferences').state.theme).toBe('auto');
  });
});

describe('setters', () => {
  type Case = [string, (p: Preferences) => unknown, (s: PreferencesState) => unknown, unknown, Partial<PreferencesState>?];
  it.each<Case>([
    ['changeTheme', (p) => p.changeTheme('dark'), (s) => s.theme, 'dark'],
    ['textStyle', (p) => p.textStyle('modern'), (s) => s.text.type, 'modern'],
    ['textSize', (p) => p.textSize('xl'), (s) => s.text.size, 'xl'],
    ['increaseText steps up', (p) => p.increaseText(), (s) => s.text.size, 'large'],
    ['increaseText wraps after the largest', (p) => p.increaseText(), (s) => s.text.size, 'small', { text: { ...defaultPreferences().text, size: '2xl' } }],
    ['decreaseText steps down', (p) => p.decreaseText(), (s) => s.text.size, 'small'],
    ['decreaseText stops at the smallest', (p) => p.decreaseText(), (s) => s.text.size, 'small', { text: { ...defaultPreferences().text, size: 'small' } }],
    ['an unknown size counts as before the first', (p) => p.increaseText(), (s) => s.text.size, 'small', { text: { ...defaultPreferences().text, size: 'huge' as never } }],
    ['margin', (p) => p.margin('wide'), (s) => s.layout.margin, 'wide'],
    ['spacing', (p) => p.spacing('loose'), (s) => s.text.spacing, 'loose'],
    ['paragraph', (p) => p.paragraph(true), (s) => s.text.paragraph, true],
    ['toggleParagraph on leaves interleaving', (p) => p.toggleParagraph(), (s) => [s.text.paragraph, s.layout.column], [true, 'single'], { layout: { ...defaultPreferences().layout, column: 'interleaved' } }],
    ['toggleParagraph off', (p) => p.toggleParagraph(), (s) => [s.text.paragraph, s.layout.column], [false, 'multiple'], { text: { ...defaultPreferences().text, paragraph: true }, layout: { ...defaultPreferences().layout, column: 'multiple' } }],
    ['toggleInterleave on turns paragraphs off', (p) => p.toggleInterleave(), (s) => [s.text.paragraph, s.layout.column], [false, 'interleaved'], { text: { ...defaultPreferences().text, paragraph: true } }],
    ['toggleInterleave off', (p) => p.toggleInterleave(), (s) => s.layout.column, 'single', { layout: { ...defaultPreferences().layout, column: 'interleaved' } }],
    ['setLayoutColumn', (p) => p.setLayoutColumn('multiple'), (s) => s.layout.column, 'multiple'],
    ['setLayoutColumn to interleaved turns paragraphs off', (p) => p.setLayoutColumn('interleaved'), (s) => [s.text.paragraph, s.layout.column], [false, 'interleaved'], { text: { ...defaultPreferences().text, paragraph: true } }],
    ['setLayoutMode', (p) => p.setLayoutMode('split'), (s) => s.layout.mode, 'split'],
    ['setUnifiedBible', (p) => p.setUnifiedBible('secondary'), (s) => s.layout.unified, 'secondary'],
    ['setFocus', (p) => p.setFocus(true), (s) => s.focus, true],
    ['setDefaultHighlightColor', (p) => p.setDefaultHighlightColor('green'), (s) => s.highlights.color, 'green'],
    ['setAlwaysShowSchedulePopups', (p) => p.setAlwaysShowSchedulePopups(true), (s) => s.schedules.alwaysShowPopup, true],
    ['setApiMode', (p) => p.setApiMode('preview'), (s) => s.api.mode, 'preview'],
    ['setApiMode with "local" outside a local build', (p) => p.setApiMode('local'), (s) => s.api.mode, 'live', { api: { mode: 'preview' } }],
    ['voice is stored as given', (p) => (p.voice = 'Narrator Three'), (s) => s.audio.voice, 'Narrator Three'],
  ])('%s: changes the field, writes the record and the window part', async (_name, act, pick, expected, start) => {
    if (start) store('preferences', { state: { ...defaultPreferences(), ...start }, version: 0 });
    const preferences = make();
    await preferences.load();
    act(preferences);
    await flushed();
    expect(pick(preferences.state)).toEqual(expected);
    const written = stored('preferences');
    expect(written.version).toBe(0);
    expect(pick(written.state)).toEqual(expected);
    expect(stored('preferences:main')).toEqual(preferences.local);
  });

  it('reads its choices back', async () => {
    const preferences = make();
    await preferences.load();
    preferences.setLayoutMode('stacked').setFocus(true).textSize('xl');
    preferences.voice = 'Narrator Three';
    expect([preferences.isStackedMode, preferences.isSplitMode, preferences.isUnifiedMode]).toEqual([true, false, false]);
    expect([preferences.isFocusMode, preferences.isStudyMode]).toEqual([true, false]);
    expect(preferences.fontSize).toBe('Extra Large');
    expect(preferences.voice).toBe('narrator_three');
    expect([preferences.isLive, preferences.isPreview, preferences.isLocalApi]).toEqual([true, false, false]);
  });

  it('changeTheme to the current theme writes nothing', async () => {
    const preferences = make();
    await preferences.load();
    const write = vi.spyOn(preferences.driver, 'put');
    preferences.changeTheme('auto');
    expect(write).not.toHaveBeenCalled();
  });

  it('reloads the account data after an API mode change, in order, and stops silently on failure', async () => {
    const order: string[] = [];
    const step = (name: string, fail = false) => vi.fn(async () => {
      order.push(name);
      if (fail) throw new Error(name);
    });
    const services: Record<string, object> = {
      markings: { clearLocalAccountData: step('clear'), sync: step('markings.sync') },
      user: { ensureRegistered: step('register') },
      languages: { refresh: step('languages.refresh') },
      notes: { refresh: step('notes.refresh') },
    };
    const preferences = make({ services: (name) => services[name] });
    await preferences.load();
    preferences.setApiMode('preview');
    expect(preferences.apiMode).toBe('preview');
    await vi.waitFor(() => expect(order).toHaveLength(5));
    expect(order.slice(0, 2)).toEqual(['clear', 'register']);
    expect((services.notes as { refresh: ReturnType<typeof vi.fn> }).refresh).toHaveBeenCalledWith(1);

    order.length = 0;
    (services.user as { ensureRegistered: unknown }).ensureRegistered = step('register', true);
    const rejections = vi.fn();
    process.on('unhandledRejection', rejections);
    preferences.setApiMode('live');
    await flushed();
    await flushed();
    process.off('unhandledRejection', rejections);
    expect(order).toEqual(['clear', 'register']);
    expect(rejections).not.toHaveBeenCalled();
  });
});

describe('the page and the other windows', () => {
  it('sets the root attributes and follows the system scheme while automatic, without writing', async () => {
    const scheme = stubScheme(false);
    const preferences = make();
    await preferences.load();
    expect([html().theme, html().fontSize, html().fontStyle]).toEqual(['light', 'normal', 'classic']);
    const write = vi.spyOn(preferences.driver, 'put');
    scheme.flip(true);
    expect(html().theme).toBe('dark');
    expect(write).not.toHaveBeenCalled();

    preferences.changeTheme('light');
    expect(html().theme).toBe('light');
    expect(scheme.listeners.size).toBe(0);
    scheme.flip(false);
    scheme.flip(true);
    expect(html().theme).toBe('light');
    expect(preferences.isLightTheme).toBe(true);
    preferences.textSize('2xl').textStyle('modern');
    expect([html().fontSize, html().fontStyle]).toEqual(['2xl', 'modern']);

    preferences.changeTheme('auto');
    expect(scheme.listeners.size).toBe(1);
    expect(html().theme).toBe('dark');
    expect(preferences.getInitialTheme()).toBe('dark');
    expect(preferences.isDarkTheme).toBe(true);
  });

  it('inside the host sets the application theme and broadcasts every change', async () => {
    const preferences = make({ native: true });
    await preferences.load();
    expect(bridge.invoke).toHaveBeenLastCalledWith('plugin:app|set_app_theme', { theme: null });
    bridge.invoke.mockRejectedValueOnce('command plugin:app|set_app_theme not found');
    preferences.changeTheme('dark');
    await flushed();
    expect(bridge.invoke).toHaveBeenLastCalledWith('plugin:app|set_app_theme', { theme: 'dark' });
    expect(bridge.emit).toHaveBeenLastCalledWith('preferences:sync', preferences.state);
  });

  it('does not broadcast on the plain web', async () => {
    const preferences = make({ native: false });
    await preferences.load();
    preferences.changeTheme('dark');
    await flushed();
    expect(bridge.emit).not.toHaveBeenCalled();
    expect(bridge.invoke).not.toHaveBeenCalled();
  });

  it("takes another window's record but keeps its own layout, and stores the result", async () => {
    store('preferences:bible-k3', { mode: 'split', column: 'multiple', paragraph: false, unified: 'primary' });
    const preferences = make({ label: 'bible-k3' });
    await preferences.load();
    const other = { ...defaultPreferences(), theme: 'dark' as const, layout: { margin: '', column: 'interleaved' as const, mode: 'unified' as const, unified: 'secondary' as const } };
    await preferences.hydrate(other);
    expect(preferences.theme).toBe('dark');
    expect(preferences.local).toEqual({ mode: 'split', column: 'multiple', paragraph: false, unified: 'primary' });
    expect(stored('preferences').state).toMatchObject({ theme: 'dark', layout: { mode: 'split', column: 'multiple' } });
    expect(html().theme).toBe('dark');
    expect(await preferences.localOf('bible-k3')).toEqual(preferences.local);
    expect(await preferences.localOf('bible-none')).toEqual(preferences.local);
    store('preferences:panel-x', { mode: 'stacked', column: 'single', paragraph: true, unified: 'primary' });
    expect((await preferences.localOf('panel-x')).mode).toBe('stacked');
  });
});
