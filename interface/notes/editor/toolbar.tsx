// The note editor's toolbar parts: buttons that keep the editor's selection, dropdowns, the link
// popover and the highlight palette. Every action gives the editor the focus first.
import { useCallback, useRef, useState, type ReactElement, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { useEditorState } from '@tiptap/react';
import { openExternal } from '../../framework/opener';
import { ArrowRightIcon, HighlighterIcon, ShareIcon, TrashIcon } from '../../assets/icons';
import { ChevronIcon } from '../../shell/views/icons';
import { defaultHighlight, HIGHLIGHT_COLORS, isOpenableAddress, linkAddress, type PaletteColor } from './extensions';
import { useFloatingPosition, usePressOutside } from './placement';

/** Opens a web or mail address outside the application; anything else is not opened. */
export function openAddress(address: string): void {
  if (!isOpenableAddress(address)) return;
  void openExternal(address).catch((error) => console.error('Failed to open the link.', error));
}

const keepSelection = (event: { preventDefault(): void }) => event.preventDefault();

export interface ToolbarButtonProps {
  active?: boolean;
  disabled?: boolean;
  icon?: ReactNode;
  label: string;
  className?: string;
  onClick?: () => void;
  buttonRef?: React.Ref<HTMLButtonElement>;
  expanded?: boolean;
  children?: ReactNode;
}

export function ToolbarButton({ active = false, disabled = false, icon, label, className = '', onClick, buttonRef, expanded, children }: ToolbarButtonProps) {
  return (
    <button
      ref={buttonRef}
      type="button"
      aria-label={label}
      // An open popup hangs right under its button, where the native tooltip would cover it.
      title={expanded ? undefined : label}
      aria-pressed={expanded === undefined ? active : undefined}
      aria-expanded={expanded}
      disabled={disabled}
      onMouseDown={keepSelection}
      onClick={() => {
        if (!disabled) onClick?.();
      }}
      className={`flex h-8 min-w-8 shrink-0 items-center justify-center gap-0.5 rounded-md px-1.5 transition-colors ${
        active ? 'bg-orange text-white' : 'text-dark hover:bg-mid-gray dark:text-light dark:hover:bg-dark-gray'
      } ${disabled ? 'pointer-events-none opacity-40' : ''} ${className}`}
    >
      {icon ?? <span className="text-xs font-bold uppercase">{label}</span>}
      {children}
    </button>
  );
}

export function ToolbarSeparator() {
  return <span aria-hidden="true" className="mx-1 h-5 w-px shrink-0 bg-mid-gray dark:bg-dark-gray" />;
}

export interface ToolbarOptionProps {
  label: string;
  onClick: () => void;
  active?: boolean;
  icon?: ReactNode;
}

/** One entry of a dropdown; the dropdown draws it. */
export function ToolbarOption(_props: ToolbarOptionProps): null {
  return null;
}

function Popup({ popupRef, style, children, label }: { popupRef: React.Ref<HTMLDivElement>; style: React.CSSProperties; children: ReactNode; label: string }) {
  return (
    <div
      ref={popupRef}
      role="dialog"
      aria-label={label}
      style={style}
      className="overflow-auto rounded-xl border border-mid-gray bg-white p-1 text-dark shadow-xl dark:border-dark-gray dark:bg-darker-gray dark:text-light"
    >
      {children}
    </div>
  );
}

export function ToolbarDropdown({ active = false, icon, label, children }: { active?: boolean; icon: ReactNode; label: string; children: ReactElement<ToolbarOptionProps>[] }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const style = useFloatingPosition(button, list, open, { x: -8, y: 8, minWidth: 160, zIndex: 100 });
  usePressOutside([button, list], open, close);
  const options = children.map((child) => child.props);
  const withIcons = options.some((option) => option.icon);
  return (
    <>
      <ToolbarButton buttonRef={button} active={active} icon={icon} label={label} expanded={open} onClick={() => setOpen((was) => !was)}>
        <ChevronIcon className={`size-3 transition-transform ${open ? 'rotate-90' : '-rotate-90'}`} />
      </ToolbarButton>
      {open ? (
        <Popup popupRef={list} style={style} label={label}>
          <div role="menu">
            {options.map((option) => (
              <button
                key={option.label}
                type="button"
                role="menuitem"
                onMouseDown={keepSelection}
                onClick={() => {
                  option.onClick();
                  close();
                }}
                className={`flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm hover:bg-light-gray dark:hover:bg-dark ${
                  option.active ? 'font-bold text-orange' : ''
                }`}
              >
                {withIcons ? <span className="flex size-4 items-center justify-center">{option.icon}</span> : null}
                {option.label}
              </button>
            ))}
          </div>
        </Popup>
      ) : null}
    </>
  );
}

export function LinkPopover({ editor, icon }: { editor: Editor; icon: ReactNode }) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState('');
  const button = useRef<HTMLButtonElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const style = useFloatingPosition(button, popup, open, { y: 8, minWidth: 320, zIndex: 100 });
  usePressOutside([button, popup], open, close);
  const { inLink, href } = useEditorState({
    editor,
    selector: ({ editor: e }) => ({ inLink: e.isActive('link'), href: (e.getAttributes('link').href as string | undefined) ?? '' }),
  });

  const toggle = () => {
    if (open) return close();
    setValue(href);
    setOpen(true);
    requestAnimationFrame(() => field.current?.focus());
  };
  const unlink = () => editor.chain().focus().extendMarkRange('link').unsetLink().run();
  const apply = () => {
    const typed = value.trim();
    if (typed === '') {
      unlink();
    } else {
      const address = linkAddress(typed);
      const { empty } = editor.state.selection;
      if (!empty || inLink) editor.chain().focus().extendMarkRange('link').setLink({ href: address }).run();
      else editor.chain().focus().insertContent({ type: 'text', text: typed, marks: [{ type: 'link', attrs: { href: address } }] }).run();
    }
    close();
  };
  const openIt = () => {
    const typed = value.trim() || href;
    if (typed) openAddress(linkAddress(typed));
  };

  return (
    <>
      <ToolbarButton buttonRef={button} active={inLink} icon={icon} label="Link" expanded={open} onClick={toggle} />
      {open ? (
        <Popup popupRef={popup} style={style} label="Link">
          <div className="flex items-center gap-1 p-1">
            <input
              ref={field}
              type="url"
              value={value}
              placeholder="Paste a link..."
              autoCapitalize="off"
              aria-label="Link address"
              onChange={(event) => setValue(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter') {
                  event.preventDefault();
                  apply();
                } else if (event.key === 'Escape') {
                  event.preventDefault();
                  event.stopPropagation();
                  close();
                }
              }}
              className="min-w-0 flex-1 rounded-lg bg-light-gray px-3 py-2 text-sm text-dark outline-none placeholder:text-dark-gray dark:bg-dark dark:text-light"
            />
            <ToolbarButton label="Apply link" icon={<ArrowRightIcon className="size-4" title="" />} onClick={apply} />
            <ToolbarButton label="Open link" icon={<ShareIcon className="size-4 fill-current" title="" />} disabled={value.trim() === '' && !inLink} onClick={openIt} />
            <ToolbarButton
              label="Remove link"
              icon={<TrashIcon className="size-4" title="" />}
              disabled={!inLink}
              onClick={() => {
                unlink();
                setValue('');
                close();
              }}
            />
          </div>
        </Popup>
      ) : null}
    </>
  );
}

export interface HighlightPreferences {
  highlights?: { color?: string } | null;
  setDefaultHighlightColor?(color: string): unknown;
}

export function HighlightColorPicker({ editor, defaultColor, preferences }: { editor: Editor; defaultColor?: PaletteColor; preferences?: HighlightPreferences | null }) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);
  const palette = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const style = useFloatingPosition(anchor, palette, open, { x: -8, y: 8, minWidth: 180, zIndex: 100 });
  usePressOutside([anchor, palette], open, close);
  const fallback = defaultColor ?? defaultHighlight(preferences?.highlights?.color);
  const { highlighted, under, canToggle } = useEditorState({
    editor,
    selector: ({ editor: e }) => {
      const color = e.getAttributes('highlight').color as string | undefined;
      const current = HIGHLIGHT_COLORS.find((entry) => entry.value === color) ?? fallback;
      return {
        highlighted: e.isActive('highlight'),
        under: HIGHLIGHT_COLORS.find((entry) => entry.value === color)?.name ?? null,
        canToggle: e.isEditable && e.can().toggleHighlight({ color: current.value }),
      };
    },
  });
  const current = HIGHLIGHT_COLORS.find((entry) => entry.name === under) ?? fallback;
  const choose = (color: PaletteColor | null) => {
    if (color) {
      preferences?.setDefaultHighlightColor?.(color.name);
      editor.chain().focus().setHighlight({ color: color.value }).run();
    } else {
      editor.chain().focus().unsetHighlight().run();
    }
    close();
  };
  const toggle = () => setOpen((was) => !was);
  return (
    <div ref={anchor} className={`flex shrink-0 items-center rounded-md ${highlighted ? 'bg-orange' : ''}`}>
      <ToolbarButton
        label="Highlight"
        disabled={!canToggle}
        expanded={open}
        onClick={toggle}
        className={highlighted ? 'text-white hover:bg-transparent' : ''}
        icon={<HighlighterIcon className={`size-5 ${highlighted ? 'fill-white' : current.swatch}`} title="" />}
      />
      <ToolbarButton label="Highlight colours" disabled={!canToggle} expanded={open} onClick={toggle} className={`min-w-5 px-0.5 ${highlighted ? 'text-white' : ''}`} icon={<ChevronIcon className="size-3 -rotate-90" />} />
      {open ? (
        <Popup popupRef={palette} style={style} label="Highlight colours">
          {HIGHLIGHT_COLORS.map((color) => (
            <button
              key={color.name}
              type="button"
              onMouseDown={keepSelection}
              onClick={() => choose(color)}
              className={`flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm hover:bg-light-gray dark:hover:bg-dark ${under === color.name ? 'font-bold text-orange' : ''}`}
            >
              <span className={`size-4 rounded-full ${color.dot}`} />
              {color.label}
            </button>
          ))}
          <button type="button" onMouseDown={keepSelection} onClick={() => choose(null)} className="flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm hover:bg-light-gray dark:hover:bg-dark">
            <span className="relative size-4 overflow-hidden rounded-full border border-mid-gray bg-white">
              <span className="absolute top-1/2 left-[-2px] h-0.5 w-5 -rotate-45 bg-red" />
            </span>
            None
          </button>
        </Popup>
      ) : null}
    </div>
  );
}
