// The preferences sheet "sheet-preferences": a grid of round buttons that each show a choice and
// step to the next one; the developer row behind a long press on the title; the quick toggles of
// the side menu; and the voice preference sheet "sheet-select-voice".
import { useContext, useEffect, useRef, useState, type ComponentType, type ReactNode } from 'react';
import {
  ColumnInterleavedIcon,
  ColumnMultipleIcon,
  ColumnSingleIcon,
  ConfettiIcon,
  DeveloperIcon,
  FocusIcon,
  FontClassicIcon,
  FontModernIcon,
  FontSizeIcon,
  LayoutSplitIcon,
  LayoutStackedIcon,
  LayoutUnifiedIcon,
  ParagraphIcon,
  PlusIcon,
  StudyIcon,
  ThemeAutoIcon,
  ThemeDarkIcon,
  ThemeLightIcon,
  TrashIcon,
} from '../assets/icons';
import type { BibleStore } from '../bible/BibleStore';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { SelectVoiceSheet } from '../reader/pickers';
import { headline } from '../framework/words';
import type { StorageRepository } from '../framework/storage';
import type { Stage } from '../shell/stage';
import { reloadAfterClearing } from './cacheCleared';
import type { LayoutManager } from './LayoutManager';
import { Preferences, type LayoutColumn, type LayoutMode, type Theme, type WindowLayout } from './Preferences';

type Icon = ComponentType<{ className?: string }>;

const THEME_ICONS: Record<Theme, Icon> = { light: ThemeLightIcon, dark: ThemeDarkIcon, auto: ThemeAutoIcon };
const MODE_ICONS: Record<LayoutMode, Icon> = { unified: LayoutUnifiedIcon, stacked: LayoutStackedIcon, split: LayoutSplitIcon };
const COLUMN_ICONS: Record<LayoutColumn, Icon> = { single: ColumnSingleIcon, multiple: ColumnMultipleIcon, interleaved: ColumnInterleavedIcon };
const HIGHLIGHT_CYCLE = ['blue', 'green', 'yellow', 'red'] as const;
const HIGHLIGHT_FILL: Record<string, string> = { blue: 'bg-blue', green: 'bg-green', yellow: 'bg-yellow', red: 'bg-red', orange: 'bg-orange' };
const API_LABELS: Record<string, string> = { live: 'Live', preview: 'Preview', local: 'Local' };
export const HOLD_MS = 400;

/** The item after `current` in `list`, wrapping; the first when `current` is not in it. */
export function nextOf<T>(list: readonly T[], current: T): T {
  const index = list.indexOf(current);
  return list[index === -1 ? 0 : (index + 1) % list.length];
}

export const nextHighlight = (color: string) => nextOf(HIGHLIGHT_CYCLE as readonly string[], color);

/** Whether a column of "interleaved" can be offered: two distinct translations, or a unified layout alone. */
export function canInterleave(mode: LayoutMode, primary: string | null, secondary: string | null): boolean {
  return (secondary !== null && secondary !== primary) || (mode === 'unified' && secondary === null);
}

export interface PreferenceButtonProps<V = unknown> {
  value?: V;
  icon: ReactNode;
  label?: string;
  action: (value: V) => unknown;
  active?: boolean;
  disabled?: boolean;
  className?: string;
}

export function PreferenceButton<V>({ value, icon, label = '', action, active = false, disabled = false, className = '' }: PreferenceButtonProps<V>) {
  // Dark marks on the orange: white on it falls short of a readable contrast.
  const ground = active
    ? 'bg-orange text-dark [&_svg]:fill-dark hover:bg-orange/75'
    : `bg-darker-gray text-white [&_svg]:fill-white ${disabled ? '' : 'hover:bg-orange hover:text-dark hover:[&_svg]:fill-dark'}`;
  return (
    <div className="flex w-1/3 flex-col items-center pb-16" data-preference={label}>
      <button
        type="button"
        aria-label={headline(label) || undefined}
        aria-pressed={active}
        disabled={disabled}
        onClick={() => !disabled && action(value as V)}
        className={`group flex size-12 items-center justify-center rounded-full disabled:opacity-50 [&_svg]:size-6 ${ground} ${className}`}
      >
        {icon}
      </button>
      <span data-label="" className="mt-1 whitespace-nowrap text-xs text-default">{headline(label)}</span>
    </div>
  );
}

export interface PreferencesSheetProps {
  title?: string;
  minimized?: boolean;
}

/**
 * The sheet, about this window's layout; in the tray popover (which binds "working") about the
 * working Bible window's, which it shows and changes there.
 */
export function PreferencesSheet(props: PreferencesSheetProps) {
  const container = useContext(ApplicationContext)!;
  return container.bound('working') ? <WorkingWindowPreferences {...props} /> : <OwnPreferences {...props} />;
}

function OwnPreferences(props: PreferencesSheetProps) {
  const container = useContext(ApplicationContext)!;
  const preferences = useReactiveService<Preferences>('preferences');
  const bible = container.bound('bible') ? container.make<BibleStore>('bible') : null;
  const secondary = bible?.useSecondary() ?? null;
  const live = () => container.make<Preferences>('preferences');
  const own: WindowLayout = {
    local: { mode: preferences.layout.mode, column: preferences.layout.column, paragraph: preferences.text.paragraph, unified: preferences.layout.unified },
    secondary: secondary?.state.language ?? null,
    setLayoutMode: (mode) => live().setLayoutMode(mode),
    setLayoutColumn: (column) => live().setLayoutColumn(column),
    toggleParagraph: () => live().toggleParagraph(),
  };
  return <PreferencesGrid {...props} target={own} />;
}

function WorkingWindowPreferences(props: PreferencesSheetProps) {
  const container = useContext(ApplicationContext)!;
  const working = useReactiveService<WindowLayout>('working');
  const live = () => container.make<WindowLayout>('working');
  const target: WindowLayout = {
    local: working.local,
    secondary: working.secondary,
    setLayoutMode: (mode) => live().setLayoutMode(mode),
    setLayoutColumn: (column) => live().setLayoutColumn(column),
    toggleParagraph: () => live().toggleParagraph(),
  };
  return <PreferencesGrid {...props} target={target} />;
}

function PreferencesGrid({ title = 'Preferences', minimized = false, target }: PreferencesSheetProps & { target: WindowLayout }) {
  const container = useContext(ApplicationContext)!;
  const preferences = useReactiveService<Preferences>('preferences');
  const layout = useReactiveService<LayoutManager>('layout');
  const bible = container.bound('bible') ? container.make<BibleStore>('bible') : null;
  const primary = bible?.usePrimary() ?? null;
  const primaryCode = primary?.state.language ?? null;
  const secondaryCode = target.secondary;
  const [developer, setDeveloper] = useState(() => preferences.apiMode !== 'live' || preferences.alwaysShowSchedulePopups);
  const hold = useRef<ReturnType<typeof setTimeout> | null>(null);

  if (minimized) return null;
  const live = () => container.make<Preferences>('preferences');
  const stage = () => container.make<Stage>('stage');
  const openTranslation = (mode: 'primary' | 'secondary') => {
    const s = stage();
    if (s.registry.components.has('sheet-translation')) s.pushSheet('sheet-translation', { props: { mode, title: 'Select Language' } });
  };

  const { mode, column, paragraph } = target.local;
  const interleavable = canInterleave(mode, primaryCode, secondaryCode);
  const columns = layout.columnOptions(interleavable, mode);
  const nextColumn = () => {
    if (columns.length < 2) return;
    const next = nextOf(columns, column);
    // Interleaving turns paragraph layout off where the column is set.
    if (next === 'interleaved' && secondaryCode === null) openTranslation('secondary');
    target.setLayoutColumn(next);
  };
  const startHold = () => {
    if (hold.current !== null) clearTimeout(hold.current);
    hold.current = setTimeout(() => {
      hold.current = null;
      setDeveloper((shown) => !shown);
    }, HOLD_MS);
  };
  const endHold = () => {
    if (hold.current !== null) clearTimeout(hold.current);
    hold.current = null;
  };
  const clearCache = async () => {
    const cleared = await container.make<StorageRepository>('storage').clear();
    if (cleared) reloadAfterClearing();
  };

  const ModeIcon = MODE_ICONS[mode] ?? LayoutUnifiedIcon;
  const ColumnIcon = COLUMN_ICONS[column] ?? ColumnSingleIcon;
  const showSecondary = mode !== 'unified' || column === 'interleaved';
  const code = (text: string) => <span className="text-sm font-bold uppercase">{text}</span>;

  return (
    <div className="sheet" data-sheet="sheet-preferences">
      <div
        className="title select-none"
        onMouseDown={startHold}
        onTouchStart={startHold}
        onMouseUp={endHold}
        onMouseLeave={endHold}
        onTouchEnd={endHold}
        onTouchCancel={endHold}
      >
        {title}
      </div>
      <div className="relative min-h-0 flex-1">
        <div className="pointer-events-none absolute inset-x-0 top-0 z-10 h-10 bg-linear-to-b from-(--sheet-surface) to-transparent" />
        <div className="hide-scrollbar flex h-full flex-wrap content-start overflow-y-auto pt-4">
          {Preferences.themes.map((theme) => {
            const ThemeIcon = THEME_ICONS[theme];
            return <PreferenceButton key={theme} value={theme} icon={<ThemeIcon />} label={theme} active={preferences.theme === theme} action={(t: Theme) => live().changeTheme(t)} />;
          })}
          <PreferenceButton icon={<ModeIcon />} label={mode} action={() => target.setLayoutMode(nextOf(layout.modes, mode))} />
          <PreferenceButton icon={<ColumnIcon />} label={column} disabled={columns.length < 2} action={nextColumn} />
          <PreferenceButton
            icon={preferences.isFocusMode ? <FocusIcon /> : <StudyIcon />}
            label={preferences.isFocusMode ? 'Focus' : 'Study'}
            active={preferences.isFocusMode}
            action={() => live().setFocus(!live().isFocusMode)}
          />
          <PreferenceButton
            icon={preferences.fontStyle === 'classic' ? <FontClassicIcon /> : <FontModernIcon />}
            label={preferences.fontStyle}
            action={() => live().textStyle(live().fontStyle === 'modern' ? 'classic' : 'modern')}
          />
          <PreferenceButton icon={<FontSizeIcon />} label={preferences.fontSize} action={() => live().increaseText()} />
          <PreferenceButton
            icon={<span className={`size-6 rounded-full border-2 border-white ${HIGHLIGHT_FILL[preferences.defaultHighlightColor] ?? 'bg-blue'}`} />}
            label="Highlighter"
            action={() => live().setDefaultHighlightColor(nextHighlight(live().defaultHighlightColor))}
          />
          <PreferenceButton icon={<ParagraphIcon />} label="Paragraph" active={paragraph} action={() => target.toggleParagraph()} />
          <PreferenceButton icon={code(primaryCode ?? 'eng')} label="Primary" action={() => openTranslation('primary')} />
          {showSecondary ? <PreferenceButton icon={secondaryCode ? code(secondaryCode) : <PlusIcon />} label="Secondary" action={() => openTranslation('secondary')} /> : null}
          {developer ? (
            <>
              <PreferenceButton
                icon={<DeveloperIcon />}
                label={API_LABELS[preferences.apiMode] ?? preferences.apiMode}
                active={preferences.apiMode === 'live'}
                action={() => live().setApiMode(nextOf(live().apiModeOptions, live().apiMode))}
              />
              <PreferenceButton icon={<TrashIcon />} label="Cache" action={() => void clearCache()} />
              <PreferenceButton
                icon={<ConfettiIcon />}
                label={preferences.alwaysShowSchedulePopups ? 'Always' : 'Default'}
                active={preferences.alwaysShowSchedulePopups}
                action={() => live().setAlwaysShowSchedulePopups(!live().alwaysShowSchedulePopups)}
              />
            </>
          ) : null}
          <div className="h-24 w-full" />
        </div>
        <div className="pointer-events-none absolute inset-x-0 bottom-0 h-20 bg-linear-to-t from-(--sheet-surface) to-transparent" />
      </div>
    </div>
  );
}

/** Paragraph layout, focus or study, and the theme, beside the side menu's "Preferences". */
export function QuickToggles() {
  const preferences = useReactiveService<Preferences>('preferences');
  const ThemeIcon = THEME_ICONS[preferences.theme] ?? ThemeAutoIcon;
  const button = 'flex size-9 items-center justify-center rounded-full bg-white text-dark-gray fill-dark-gray dark:bg-dark [&_svg]:size-5 [&_svg]:fill-dark-gray';
  return (
    <div className="flex gap-2" data-quick-toggles="">
      <button type="button" aria-label="Paragraph" aria-pressed={preferences.isParagraphMode} className={button} onClick={() => preferences.toggleParagraph()}>
        <ParagraphIcon />
      </button>
      <button type="button" aria-label={preferences.isFocusMode ? 'Focus' : 'Study'} className={button} onClick={() => preferences.setFocus(!preferences.isFocusMode)}>
        {preferences.isFocusMode ? <FocusIcon /> : <StudyIcon />}
      </button>
      <button type="button" aria-label={`Theme ${preferences.theme}`} className={button} onClick={() => preferences.changeTheme(nextOf(Preferences.themes, preferences.theme) as Theme)}>
        <ThemeIcon />
      </button>
    </div>
  );
}

export interface VoicePreferenceSheetProps {
  minimized?: boolean;
  mode?: 'primary' | 'secondary';
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
}

export function VoicePreferenceSheet(props: VoicePreferenceSheetProps) {
  return <SelectVoiceSheet {...props} sheet="sheet-select-voice" chosenClass="bg-light-gray dark:bg-darker-gray" />;
}
