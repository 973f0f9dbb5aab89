import { useReactiveService } from '../../framework/react';
import type { WindowTitle } from '../title';

/** The in-page caption: the window's title, and its subtitle after a dash; all of it drags the window. */
export function TitleBar() {
  const title = useReactiveService<WindowTitle>('title');
  const main = title.title && title.title.trim() !== '' ? title.title : title.appName;
  const subtitle = title.subtitle && title.subtitle.trim() !== '' ? title.subtitle : null;
  return (
    <div
      id="title-bar"
      data-drag-region=""
      className="relative z-30 flex min-h-[30px] w-full shrink-0 select-none items-center justify-center gap-1 bg-light-gray px-4 text-[13px] text-default dark:bg-darker-gray"
      style={{ height: 'var(--title-bar-height)' }}
    >
      <span data-drag-region="" className="truncate font-extrabold">
        {main}
      </span>
      {subtitle ? (
        <>
          <span data-drag-region="">-</span>
          <span data-drag-region="" className="truncate font-semibold italic">
            {subtitle}
          </span>
        </>
      ) : null}
    </div>
  );
}
