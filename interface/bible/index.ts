// The Bible model's public surface, for the providers and views that use it.
export * from './ports';
export * from './verses';
export * from './books';
export * from './requests';
export * from './Bible';
export * from './BibleStore';
export * from './languages';
export * from './routes';
