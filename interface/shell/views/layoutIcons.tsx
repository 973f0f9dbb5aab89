// The layout chooser's pictograms by layout and by column, shown by the chooser in the header and
// by its open bar.
import type { ReactNode } from 'react';
import type { LayoutColumn } from '../../windows/Preferences';
import { columnIcons, layoutIcons } from '../../assets/icons/icons';
import { LayoutPrimaryIcon, LayoutSecondaryIcon } from './icons';
import type { ChooserLayout } from './chooserLayout';

const LAYOUT_ICONS: Record<ChooserLayout, (props: { className?: string }) => ReactNode> = {
  primary: LayoutPrimaryIcon,
  secondary: LayoutSecondaryIcon,
  stacked: layoutIcons.stacked,
  split: layoutIcons.split,
};

export function LayoutIconOf({ layout, className }: { layout: ChooserLayout; className?: string }) {
  const Icon = LAYOUT_ICONS[layout];
  return <Icon className={className} />;
}

export function ColumnIconOf({ column, className }: { column: LayoutColumn; className?: string }) {
  const Icon = columnIcons[column];
  return <Icon className={className} />;
}
