// A sheet that picks one of a list of labelled options and hands the choice back when it closes.
import { useEffect, useRef, useState } from 'react';

export interface SelectOptionSheetProps<T extends { label: string }> {
  title?: string;
  items?: T[];
  callback?: (item: T) => unknown;
  minimized?: boolean;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
}

export function SelectOptionSheet<T extends { label: string }>({ title = '', items = [], callback, minimized = false, close, setOnClose, dirty = false, setDirty }: SelectOptionSheetProps<T>) {
  const [selected, setSelected] = useState<number | null>(null);
  const chosen = useRef<T | null>(null);

  useEffect(() => {
    if (!dirty) return;
    setOnClose?.(() => chosen.current && callback?.(chosen.current));
    return () => setOnClose?.(null);
  }, [callback, dirty, setOnClose]);

  if (minimized) return null;
  return (
    <div className="sheet px-4 pb-6 text-default" data-sheet="sheet-select-language">
      <div className="title mb-3 text-lg font-bold">{title}</div>
      <ul className="mb-4">
        {items.map((item, index) => (
          <li key={index}>
            <button
              type="button"
              aria-pressed={selected === index}
              onClick={() => {
                chosen.current = item;
                setSelected(index);
                setDirty?.(true);
              }}
              className={`w-full rounded-lg px-3 py-2 text-left ${selected === index ? 'bg-orange/15 font-semibold' : 'hover:bg-lighter-gray dark:hover:bg-darker-gray'}`}
            >
              {item.label}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" onClick={() => close?.()} className="w-full rounded-full bg-orange py-2 font-semibold text-white">
        Select
      </button>
    </div>
  );
}
