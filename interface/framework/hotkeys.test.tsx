// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { matches, parseHotkey, useHotkeys, type HotkeyOptions } from './hotkeys';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const press = (code: string, modifiers: Partial<KeyboardEventInit> = {}, target: EventTarget = document.body) => {
  const event = new KeyboardEvent('keydown', { code, key: code, bubbles: true, cancelable: true, ...modifiers });
  target.dispatchEvent(event);
  return event;
};

describe('hotkeys', () => {
  it.each([
    ['left', 'ArrowLeft', {}, true],
    ['left', 'ArrowRight', {}, false],
    ['left', 'ArrowLeft', { shiftKey: true }, false],
    ['shift+left', 'ArrowLeft', { shiftKey: true }, true],
    ['shift+left', 'ArrowLeft', { shiftKey: true, altKey: true }, false],
    ['alt+arrowup', 'ArrowUp', { altKey: true }, true],
    ['mod+k', 'KeyK', { ctrlKey: true }, true],
    ['mod+k', 'KeyK', {}, false],
    ['ctrl+k', 'KeyK', { ctrlKey: true, metaKey: true }, false],
  ] as const)('%s on %s %o: %s', (hotkey, code, modifiers, expected) => {
    expect(matches(new KeyboardEvent('keydown', { code, ...modifiers }), parseHotkey(hotkey))).toBe(expected);
  });

  let root: Root | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
  });

  function Keys({ keys, callback, options }: { keys: string[]; callback: (key: string) => void; options?: HotkeyOptions }) {
    useHotkeys(keys, (event, hotkey) => callback(`${hotkey.shift ? 'shift+' : ''}${hotkey.keys[0]}:${event.code}`), options);
    return null;
  }

  it('answers from the first key press after mounting, with the latest callback, never while typing, and stops at unmount', async () => {
    const first = vi.fn();
    const latest = vi.fn();
    const host = document.createElement('div');
    root = createRoot(host);
    act(() => root!.render(<Keys keys={['left', 'shift+right']} callback={first} />));
    press('ArrowLeft');
    expect(first).toHaveBeenCalledWith('arrowleft:ArrowLeft');
    act(() => root!.render(<Keys keys={['left', 'shift+right']} callback={latest} />));
    press('ArrowRight', { shiftKey: true });
    expect(latest).toHaveBeenCalledWith('shift+arrowright:ArrowRight');

    const field = document.body.appendChild(document.createElement('input'));
    const editable = document.body.appendChild(document.createElement('div'));
    editable.setAttribute('role', 'textbox');
    press('ArrowLeft', {}, field);
    press('ArrowLeft', {}, editable);
    expect(latest).toHaveBeenCalledTimes(1);
    act(() => root!.render(<Keys keys={['left']} callback={latest} options={{ enableOnFormTags: true }} />));
    press('ArrowLeft', {}, field);
    expect(latest).toHaveBeenCalledTimes(2);

    act(() => root!.unmount());
    root = null;
    press('ArrowLeft');
    expect(latest).toHaveBeenCalledTimes(2);
    field.remove();
    editable.remove();
  });
});
