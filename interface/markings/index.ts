// The markings' public surface, for the providers and views that wire it into a window.
export * from './ports';
export * from './Marking';
export * from './MarkingStore';
export * from './highlights';
export * from './drawing';
export * from './comments';
