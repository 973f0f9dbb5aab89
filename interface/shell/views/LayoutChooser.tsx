import { useState, type ReactNode } from 'react';
import { m } from '../../framework/motion';
import { useReactiveService } from '../../framework/react';
import type { LayoutManager } from '../../windows/LayoutManager';
import type { Preferences } from '../../windows/Preferences';
import { columnIcons, layoutIcons, FocusIcon, ParagraphIcon, StudyIcon } from '../../assets/icons/icons';
import type { Stage } from '../stage';
import { useBiblePair } from './bibles';
import { LayoutPrimaryIcon, LayoutSecondaryIcon, XMarkIcon } from './icons';
import { applyLayout, canInterleave, chooserLayouts, currentLayout, nextColumn, nextIn, type ChooserLayout } from './layouts';
import { pushKnown } from './services';

const SPRING = { type: 'spring', stiffness: 200, damping: 22, mass: 0.8 } as const;

const LAYOUT_ICONS: Record<ChooserLayout, (props: { className?: string }) => ReactNode> = {
  primary: LayoutPrimaryIcon,
  secondary: LayoutSecondaryIcon,
  stacked: layoutIcons.stacked,
  split: layoutIcons.split,
};

function Round({ label, children, onClick, disabled, on }: { label: string; children: ReactNode; onClick: () => void; disabled?: boolean; on?: boolean }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      className={`flex size-12 shrink-0 items-center justify-center rounded-full disabled:opacity-40 ${on ? 'text-orange' : 'text-default'}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** The header's control for the window's layout, columns, paragraph and focus mode. */
export function LayoutChooser({ onOpen, onClose }: { onOpen?: () => unknown; onClose?: () => unknown }) {
  const preferences = useReactiveService<Preferences>('preferences');
  const layout = useReactiveService<LayoutManager>('layout');
  const stage = useReactiveService<Stage>('stage');
  const bibles = useBiblePair();
  const [open, setOpen] = useState(false);

  const mode = preferences.layout.mode;
  const column = preferences.layout.column;
  const hasSecondary = bibles.secondary !== null;
  const current = currentLayout(mode, preferences.layout.unified, hasSecondary);
  const columns = layout.columnOptions(canInterleave(mode, hasSecondary, bibles.distinct));
  const LayoutIcon = LAYOUT_ICONS[current];
  const ColumnIcon = columnIcons[column];
  const askSecondary = () => pushKnown(stage, 'sheet', 'sheet-translation', { props: { mode: 'secondary' } });

  const cycleLayout = () => {
    const next = nextIn(chooserLayouts(layout.modes), current);
    if (next) applyLayout(next, preferences, hasSecondary, askSecondary);
  };
  const cycleColumn = () => {
    const next = nextColumn(columns, column);
    if (!next) return;
    if (next === 'interleaved') {
      preferences.paragraph(false);
      if (!hasSecondary) askSecondary();
    }
    preferences.setLayoutColumn(next);
  };
  const toggle = (flag: boolean) => {
    setOpen(flag);
    (flag ? onOpen : onClose)?.();
  };

  if (!open) {
    return (
      <button type="button" data-layout-chooser="closed" aria-label="Layout" className="relative flex size-12 items-center justify-center rounded-full bg-light-gray text-default dark:bg-darker-gray" onClick={() => toggle(true)}>
        <LayoutIcon className="size-6" />
        <span className="absolute -bottom-0.5 -right-0.5 flex size-5 items-center justify-center rounded-full bg-orange text-dark">
          <ColumnIcon className="size-3" />
        </span>
      </button>
    );
  }
  return (
    <m.div
      data-layout-chooser="open"
      className="flex items-center overflow-hidden rounded-full bg-light-gray dark:bg-darker-gray"
      initial={{ width: 48 }}
      animate={{ width: 'auto' }}
      transition={SPRING}
    >
      <Round label="Layout" onClick={cycleLayout}>
        <LayoutIcon className="size-6" />
      </Round>
      <Round label="Columns" onClick={cycleColumn} disabled={columns.length < 2}>
        <ColumnIcon className="size-5" />
      </Round>
      <Round label="Paragraphs" onClick={() => preferences.toggleParagraph()} on={preferences.text.paragraph}>
        <ParagraphIcon className="size-6" />
      </Round>
      <Round label={preferences.focus ? 'Focus' : 'Study'} onClick={() => preferences.setFocus(!preferences.focus)}>
        {preferences.focus ? <FocusIcon className="size-6" /> : <StudyIcon className="size-5 fill-current" />}
      </Round>
      <Round label="Close" onClick={() => toggle(false)}>
        <XMarkIcon className="size-5" />
      </Round>
    </m.div>
  );
}
