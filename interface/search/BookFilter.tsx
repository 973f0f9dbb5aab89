// A multi-select field that picks book groups and single books by typing, with a scored,
// keyboard-driven suggestion menu placed under the field.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { m } from '../framework/motion';
import { headline } from '../framework/words';
import { XMarkIcon } from '../shell/views/icons';
import { normaliseOptions, stepHighlight, suggest } from './suggestions';

export interface BookFilterProps {
  options: readonly unknown[];
  value: unknown;
  onChange: (value: string[]) => void;
  placeholder?: string;
}

const MENU_ROW = 40;
const MENU_MAX = 5 * MENU_ROW;

interface Placement {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
}

/** Fixed, 4 px under the field and as wide, never taller than the room below it less 12 px. */
export function menuPlacement(field: { bottom: number; left: number; width: number }, viewportHeight: number): Placement {
  return {
    top: field.bottom + 4,
    left: field.left,
    width: field.width,
    maxHeight: Math.max(0, Math.min(MENU_MAX, viewportHeight - field.bottom - 4 - 12)),
  };
}

export function BookFilter({ options, value, onChange, placeholder = 'Type to search...' }: BookFilterProps) {
  const chosen = useMemo(() => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []), [value]);
  const all = useMemo(() => normaliseOptions(options, headline), [options]);
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const field = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const menu = useRef<HTMLUListElement>(null);

  const list = useMemo(() => suggest(all, chosen, query), [all, chosen, query]);
  const labelOf = (v: string) => all.find((o) => o.value === v)?.label ?? headline(v);

  const place = () => {
    const rect = field.current?.getBoundingClientRect();
    if (rect) setPlacement(menuPlacement(rect, window.innerHeight));
  };

  useLayoutEffect(() => {
    if (open) place();
  }, [open, list.length, chosen.length]);

  useEffect(() => {
    if (!open) return;
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (field.current?.contains(target) || menu.current?.contains(target)) return;
      setOpen(false);
      setHighlight(null);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
      document.removeEventListener('pointerdown', outside, true);
    };
  }, [open]);

  useEffect(() => {
    if (highlight === null) return;
    menu.current?.querySelector(`[data-index="${highlight}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [highlight]);

  const choose = (index: number | null) => {
    const option = index === null ? undefined : list[index];
    if (!option || option.disabled) return;
    onChange([...chosen, option.value]);
    setQuery('');
    setOpen(false);
    setHighlight(null);
    input.current?.focus();
  };

  const remove = (v: string) => {
    onChange(chosen.filter((c) => c !== v));
    input.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const ctrlOnly = event.ctrlKey && !event.metaKey && !event.altKey;
    const down = event.key === 'ArrowDown' || (ctrlOnly && event.key.toLowerCase() === 'n');
    const up = event.key === 'ArrowUp' || (ctrlOnly && event.key.toLowerCase() === 'p');
    if (down || up) {
      event.preventDefault();
      if (list.length === 0) return;
      setOpen(true);
      setHighlight(stepHighlight(list, highlight, down ? 1 : -1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (highlight !== null) choose(highlight);
      else choose(stepHighlight(list, null, 1));
    } else if (event.key === 'Escape') {
      setOpen(false);
      setHighlight(null);
    } else if (event.key === 'Backspace' && query === '' && chosen.length > 0) {
      onChange(chosen.slice(0, -1));
    }
  };

  return (
    <div ref={field} data-book-filter="" className="flex min-h-10 flex-wrap items-center gap-1 rounded-xl bg-light-gray px-2 py-1 dark:bg-darker-gray">
      {chosen.map((v) => (
        <span key={v} data-pill={v} className="flex items-center gap-1 rounded-full bg-orange py-0.5 pl-2.5 pr-1 text-xs font-bold text-white">
          <button type="button" onClick={() => remove(v)}>{labelOf(v)}</button>
          <button type="button" aria-label={`Remove ${labelOf(v)}`} onClick={() => remove(v)}>
            <XMarkIcon className="size-3.5" />
          </button>
        </span>
      ))}
      <input
        ref={input}
        type="text"
        value={query}
        placeholder={chosen.length === 0 ? placeholder : undefined}
        aria-label="Search Within"
        className="min-w-[6rem] flex-1 bg-transparent py-1 text-sm text-default outline-none placeholder:text-dark-gray dark:placeholder:text-mid-gray"
        onChange={(event) => {
          setQuery(event.target.value);
          setHighlight(null);
          setOpen(true);
        }}
        onFocus={() => setOpen(true)}
        onKeyDown={onKeyDown}
      />
      {/* In the page's body: a transformed or clipping ancestor would move or cut a fixed menu. */}
      {open && list.length > 0 && placement ? createPortal(
        <m.ul
          ref={menu}
          role="listbox"
          data-pill-select-menu=""
          initial={{ opacity: 0, y: -4 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ duration: 0.14 }}
          className="fixed z-60 overflow-y-auto rounded-xl bg-default shadow-lg ring-1 ring-mid-gray dark:ring-darker-gray"
          style={{ top: placement.top, left: placement.left, width: placement.width, maxHeight: placement.maxHeight }}
        >
          {list.map((option, index) => (
            <li
              key={option.id}
              role="option"
              data-index={index}
              aria-selected={highlight === index}
              aria-disabled={option.disabled || undefined}
              className={`flex h-10 items-center px-3 text-sm ${option.disabled ? 'cursor-default text-dark-gray opacity-50' : 'cursor-pointer text-default'} ${highlight === index ? 'bg-light-gray dark:bg-darker-gray' : ''}`}
              onPointerEnter={() => setHighlight(index)}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => choose(index)}
            >
              {option.label}
            </li>
          ))}
        </m.ul>,
        document.body,
      ) : null}
    </div>
  );
}
