// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { proxy, subscribe } from 'valtio/vanilla';
import { Container } from '../framework/container';
import { ApplicationScope } from '../framework/react';
import { StageBase } from '../framework/page';
import { MenuState, Stage, type Layer } from './stage';
import { UiServiceProvider } from './providers';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function makeStage() {
  const menu = proxy(new MenuState());
  return proxy(new Stage(menu));
}

const Named = (props: { label?: string }) => createElement('p', null, props.label ?? 'none');

describe('stage push and pop', () => {
  type Step = [op: string, ...args: unknown[]];
  it.each<[string, Step[], [Layer, string][]]>([
    ['a second screen becomes current', [['pushScreen', 'screen-a'], ['pushScreen', 'screen-b']], [['screen', 'screen-a'], ['screen', 'screen-b']]],
    ['popScreen removes every screen', [['pushScreen', 'screen-a'], ['pushScreen', 'screen-b'], ['popScreen']], []],
    ['pushBase twice keeps one base in the first place', [['pushBase', 'menu'], ['pushScreen', 's'], ['pushBase', 'other']], [['base', 'other'], ['screen', 's']]],
    ['closing one of two stacked modals removes both', [['pushModal', 'm1'], ['pushModal', 'm2'], ['pushSheet', 's'], ['popModal']], [['sheet', 's']]],
    ['layers share one list in push order', [['pushSheet', 'a'], ['pushEffect', 'b'], ['pushScreen', 'c']], [['sheet', 'a'], ['effect', 'b'], ['screen', 'c']]],
  ])('%s', (_case, steps, expected) => {
    const stage = makeStage();
    for (const [op, ...args] of steps) (stage as unknown as Record<string, (...a: unknown[]) => unknown>)[op](...args);
    expect(stage.stack.state.map((entry) => [entry.layer, entry.component])).toEqual(expected);
  });

  it.each([
    ['pushScreen', {}, { overlay: false, ontop: false }],
    ['pushSheet', {}, { overlay: true, ontop: false }],
    ['pushModal', {}, { overlay: true, ontop: true }],
    ['pushModal', { ontop: false }, { overlay: true, ontop: false }],
    ['pushEffect', {}, { loop: false, overlay: false, ontop: false }],
    ['pushSheet', { variant: 'editor', extra: 1 }, { overlay: true, ontop: false, variant: 'editor', extra: 1 }],
  ])('%s with %j gives %j', (op, options, expected) => {
    const stage = makeStage();
    (stage as unknown as Record<string, (...a: unknown[]) => unknown>)[op]('key', options);
    const { layer: _l, component: _c, _key, ...rest } = stage.stack.state[0];
    void _l;
    void _c;
    expect(typeof _key).toBe('number');
    expect(rest).toEqual(expected);
  });

  it('pushing a screen clears the title; sheets and modals leave it', () => {
    const stage = makeStage();
    stage.setTitle('Notebook').pushSheet('s').pushModal('m');
    expect(stage.title).toBe('Notebook');
    stage.pushScreen('screen-notebook');
    expect(stage.title).toBeNull();
  });

  it('answers null for an empty layer and the current entry with its element otherwise', () => {
    const stage = makeStage();
    stage.register('modal-confirm', Named);
    expect(stage.getCurrentModal()).toBeNull();
    expect(stage.getCurrentScreenName()).toBeNull();
    stage.pushModal('modal-confirm', { props: { label: 'Sure?' } });
    const first = stage.getCurrentModal()!;
    expect(first.component).toBe('modal-confirm');
    expect(first.resolved.props).toEqual({ label: 'Sure?' });
    // The element stays the same while the entry is current.
    expect(stage.getCurrentModal()!.resolved).toBe(first.resolved);
    stage.pushModal('modal-confirm', { props: { label: 'Again' } });
    expect(stage.getCurrentModal()!.resolved).not.toBe(first.resolved);
  });

  it('fails for a key never registered; registering again replaces the component', () => {
    const stage = makeStage();
    stage.pushScreen('screen-nowhere');
    expect(() => stage.getCurrentScreen()).toThrow('Could not resolve component: screen-nowhere');
    const element = createElement('span', { title: 'ready-made' });
    stage.register('screen-nowhere', Named).register('screen-nowhere', element);
    stage.pushScreen('screen-nowhere', { props: { id: 'x' } });
    expect(stage.getCurrentScreen()!.resolved.props).toEqual({ title: 'ready-made', id: 'x' });
  });

  it('keeps props by reference and unwatched; updateSheet merges only into the named current sheet', async () => {
    const stage = makeStage();
    const props = { noteId: 1 };
    stage.pushSheet('sheet-note', { props });
    let changes = 0;
    const stop = subscribe(stage, () => changes++);
    props.noteId = 2;
    stage.updateSheet('sheet-explorer', { verses: [] });
    stage.updateSheet('sheet-note', { edit: true });
    await new Promise((done) => setTimeout(done, 0));
    expect(stage.stack.sheet()!.props).toBe(props);
    expect(props).toEqual({ noteId: 2, edit: true });
    expect(changes).toBe(0);
    stop();
  });

  it('carries the shared fields and the menu state', () => {
    const stage = makeStage();
    stage.setAppId('01app').openMenu();
    expect(stage.appId).toBe('01app');
    expect(stage.menu.isOpen()).toBe(true);
    stage.closeMenu();
    expect(stage.menu.isOpen()).toBe(false);
    expect(stage.showFooter).toBe(true);
  });
});

describe('stage in a page', () => {
  it('renders the base and re-renders the layers when the stack changes', async () => {
    const container = new Container();
    const provider = new UiServiceProvider();
    provider.register(container);
    provider.boot(container);
    const stage = container.make<Stage>('stage');
    stage.register('screen-a', Named);
    const host = document.createElement('div');
    document.body.appendChild(host);
    const root = createRoot(host);
    await act(async () => root.render(createElement(ApplicationScope, { container }, createElement(StageBase))));
    expect(host.querySelector('#base')).not.toBeNull();
    await act(async () => void stage.pushScreen('screen-a', { props: { label: 'first' } }));
    expect(host.textContent).toContain('first');
    await act(async () => void stage.popScreen());
    expect(host.textContent).not.toContain('first');
    await act(async () => root.unmount());
  });
});
