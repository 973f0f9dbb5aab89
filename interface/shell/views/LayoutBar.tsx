// The layout chooser's open bar: cycle the layout and the columns, toggle paragraphs and focus.
// It loads on the chooser's first pointer-over or focus, or after the first chapter.
import { type ReactNode } from 'react';
import { m } from '../../framework/motion';
import { useReactiveService } from '../../framework/react';
import type { LayoutManager } from '../../windows/LayoutManager';
import type { Preferences } from '../../windows/Preferences';
import { FocusIcon, ParagraphIcon, StudyIcon } from '../../assets/icons/others';
import type { Stage } from '../stage';
import { useBiblePair } from './bibles';
import { XMarkIcon } from './icons';
import { applyLayout, canInterleave, chooserLayouts, currentLayout, nextColumn, nextIn } from './layouts';
import { ColumnIconOf, LayoutIconOf } from './layoutIcons';
import { pushKnown } from './services';

const SPRING = { type: 'spring', stiffness: 200, damping: 22, mass: 0.8 } as const;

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

export function LayoutBar({ close }: { close: () => void }) {
  const preferences = useReactiveService<Preferences>('preferences');
  const layout = useReactiveService<LayoutManager>('layout');
  const stage = useReactiveService<Stage>('stage');
  const bibles = useBiblePair();

  const mode = preferences.layout.mode;
  const column = preferences.layout.column;
  const hasSecondary = bibles.secondary !== null;
  const current = currentLayout(mode, preferences.layout.unified, hasSecondary);
  const columns = layout.columnOptions(canInterleave(mode, hasSecondary, bibles.distinct));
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

  return (
    <m.div
      data-layout-chooser="open"
      className="flex items-center overflow-hidden rounded-full bg-light-gray dark:bg-darker-gray"
      initial={{ width: 48 }}
      animate={{ width: 'auto' }}
      transition={SPRING}
    >
      <Round label="Layout" onClick={cycleLayout}>
        <LayoutIconOf layout={current} className="size-6" />
      </Round>
      <Round label="Columns" onClick={cycleColumn} disabled={columns.length < 2}>
        <ColumnIconOf column={column} className="size-5" />
      </Round>
      <Round label="Paragraphs" onClick={() => preferences.toggleParagraph()} on={preferences.text.paragraph}>
        <ParagraphIcon className="size-6" />
      </Round>
      <Round label={preferences.focus ? 'Focus' : 'Study'} onClick={() => preferences.setFocus(!preferences.focus)}>
        {preferences.focus ? <FocusIcon className="size-6" /> : <StudyIcon className="size-5 fill-current" />}
      </Round>
      <Round label="Close" onClick={close}>
        <XMarkIcon className="size-5" />
      </Round>
    </m.div>
  );
}
