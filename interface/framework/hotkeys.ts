// Keyboard shortcuts of a view: "left", "shift+right", "mod+k". Keys are matched by their physical
// position (KeyboardEvent.code), modifiers exactly, and never while typing in a field. Small and
// synchronous, so a shortcut works from the first key press after the view shows.
import { useLayoutEffect, useRef } from 'react';

export interface Hotkey {
  alt: boolean;
  ctrl: boolean;
  shift: boolean;
  meta: boolean;
  /** Ctrl, or Command on macOS. */
  mod: boolean;
  keys: string[];
}

export interface HotkeyOptions {
  /** Also while the focus is in a text field. */
  enableOnFormTags?: boolean;
}

type Callback = (event: KeyboardEvent, hotkey: Hotkey) => void;

const ALIASES: Record<string, string> = { esc: 'escape', return: 'enter', left: 'arrowleft', right: 'arrowright', up: 'arrowup', down: 'arrowdown' };
const MODIFIERS = ['shift', 'alt', 'meta', 'mod', 'ctrl', 'control'];
const FORM_TAGS = ['input', 'textarea', 'select'];
const FORM_ROLES = ['searchbox', 'slider', 'spinbutton', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'option', 'radio', 'textbox'];

/** A key name or an event's code, as shortcuts name keys: "KeyK" → "k", "ArrowLeft" → "arrowleft". */
export function keyName(code: string): string {
  const trimmed = code.trim();
  const lower = (ALIASES[trimmed.toLowerCase()] ?? trimmed).toLowerCase();
  if (/^(shift|alt|meta|os|control)(left|right)$/.test(lower)) return lower.startsWith('control') ? 'ctrl' : lower.startsWith('os') ? 'meta' : lower.replace(/(left|right)$/, '');
  return lower.replace(/key|digit|numpad/, '');
}

export function parseHotkey(text: string): Hotkey {
  const parts = text.toLowerCase().split('+').map(keyName);
  return {
    alt: parts.includes('alt'),
    ctrl: parts.includes('ctrl') || parts.includes('control'),
    shift: parts.includes('shift'),
    meta: parts.includes('meta'),
    mod: parts.includes('mod'),
    keys: parts.filter((part) => !MODIFIERS.includes(part)),
  };
}

const isMacOS = () => typeof navigator !== 'undefined' && /mac/i.test(navigator.userAgent) && !/iphone|ipad|ipod/i.test(navigator.userAgent);

export function matches(event: KeyboardEvent, hotkey: Hotkey): boolean {
  if (event.code === undefined || !hotkey.keys.includes(keyName(event.code))) return false;
  if (hotkey.alt !== event.altKey || hotkey.shift !== event.shiftKey) return false;
  if (hotkey.mod) {
    if (isMacOS() ? !event.metaKey : !event.ctrlKey) return false;
  } else if (hotkey.meta !== event.metaKey || hotkey.ctrl !== event.ctrlKey) return false;
  // AltGr types characters; it is no shortcut unless one asks for Alt or Ctrl.
  const altGraph = typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
  return !(altGraph && !hotkey.alt && !hotkey.ctrl && !hotkey.mod);
}

function typing(event: KeyboardEvent): boolean {
  const target = event.target as HTMLElement | null;
  if (!target) return false;
  const tag = target.tagName?.toLowerCase() ?? '';
  const role = target.getAttribute?.('role') ?? '';
  return FORM_TAGS.includes(tag) || FORM_ROLES.includes(role) || !!target.isContentEditable;
}

/** Calls the latest `callback` on a key down matching one of `keys` (comma-separated, or a list). */
export function useHotkeys(keys: string | readonly string[], callback: Callback, options: HotkeyOptions = {}): void {
  const latest = useRef(callback);
  latest.current = callback;
  const list = (typeof keys === 'string' ? keys.split(',') : [...keys]).join(',');
  const onFields = !!options.enableOnFormTags;
  useLayoutEffect(() => {
    const hotkeys = list.split(',').map(parseHotkey);
    const onKeyDown = (event: KeyboardEvent) => {
      if (!onFields && typing(event)) return;
      const hotkey = hotkeys.find((candidate) => matches(event, candidate));
      if (hotkey) latest.current(event, hotkey);
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [list, onFields]);
}
