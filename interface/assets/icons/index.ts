export * from './icons';
export * from './others';
export { iconsByKey, type IconKey } from './keys';
export { createIcon } from './icon';
export type { IconComponent, IconPaint, IconProps, IconFrame } from './icon';
