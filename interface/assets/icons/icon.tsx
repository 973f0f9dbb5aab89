import type { ReactElement, ReactNode, Ref, SVGProps } from 'react';

/**
 * Props every pictogram accepts. `title` and `titleId` give the drawing an
 * accessible name; everything else (class names, style, handlers, a ref)
 * lands on the root `<svg>` unchanged.
 */
export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'ref'> {
  title?: string;
  titleId?: string;
  ref?: Ref<SVGSVGElement>;
}

export type IconComponent = ((props: IconProps) => ReactElement) & {
  displayName: string;
  /** How the drawing is coloured: by the text colour, or by a fill class. */
  paint: IconPaint;
  viewBox: string;
};

/**
 * "text": the drawing fills (and strokes) with `currentColor`, so a text
 * colour class tints it. "fill": the drawing sets no fill at all and takes
 * it from a fill class on the root (or inherits it; black by default).
 * "image": fixed raster artwork (the logo and mark); colour classes do nothing.
 */
export type IconPaint = 'text' | 'fill' | 'image';

export interface IconFrame {
  viewBox: string;
  paint: IconPaint;
  /** A fixed intrinsic size; class names still override it. */
  width?: number;
  height?: number;
  /** Used when the caller gives no `title` at all; an empty title removes it. */
  defaultTitle?: string;
}

/**
 * Builds an icon component around a drawing. Size is never fixed by the
 * component (unless its frame gives an intrinsic size): callers size icons
 * with classes such as "size-6".
 */
export function createIcon(name: string, frame: IconFrame, drawing: ReactNode): IconComponent {
  function Icon({ title = frame.defaultTitle, titleId, ...rest }: IconProps): ReactElement {
    const named = typeof title === 'string' && title !== '';
    return (
      <svg
        xmlns="http://www.w3.org/2000/svg"
        viewBox={frame.viewBox}
        width={frame.width}
        height={frame.height}
        fill={frame.paint === 'text' ? 'currentColor' : undefined}
        role={named ? 'img' : undefined}
        aria-hidden={named ? undefined : true}
        aria-labelledby={titleId}
        {...rest}
      >
        {named ? <title id={titleId}>{title}</title> : null}
        {drawing}
      </svg>
    );
  }
  Icon.displayName = name;
  Icon.paint = frame.paint;
  Icon.viewBox = frame.viewBox;
  return Icon;
}
