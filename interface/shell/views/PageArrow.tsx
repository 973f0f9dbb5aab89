import type { ButtonHTMLAttributes, CSSProperties } from 'react';
import { ChevronIcon } from './icons';

export interface PageArrowProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  scrolled?: boolean;
  direction?: 'left' | 'right';
  className?: string;
  style?: CSSProperties;
}

/** A half ellipse at the middle of the left or right edge that pages back or on. */
export function PageArrow({ scrolled = false, direction = 'left', className = '', style, ...button }: PageArrowProps) {
  const left = direction === 'left';
  // The button reaches 10 px past the edge, 10 px more while the page is scrolled.
  const out = scrolled ? 20 : 10;
  return (
    <button
      type="button"
      data-page-arrow={direction}
      {...button}
      className={`group absolute top-1/2 z-10 flex h-20 w-10 -translate-y-1/2 items-center bg-light-gray/70 text-dark-gray transition-all duration-300 hover:bg-light-gray hover:text-dark pointer-coarse:bg-light-gray pointer-coarse:text-dark dark:bg-darker-gray/70 dark:hover:bg-darker-gray dark:hover:text-light ${left ? 'justify-start pl-2' : 'justify-end pr-2'} ${className}`}
      style={{
        [left ? 'left' : 'right']: -out,
        clipPath: left ? 'ellipse(100% 50% at 0% 50%)' : 'ellipse(100% 50% at 100% 50%)',
        ...style,
      }}
    >
      <ChevronIcon className={`size-5 transition-opacity duration-300 ${scrolled ? 'opacity-0' : 'opacity-100'} ${left ? '' : 'rotate-180'}`} />
    </button>
  );
}
