export * from './stage';
export * from './router';
export * from './title';
export * from './toasts';
export * from './remote';
export * from './sheets';
export { SheetContainer } from './SheetContainer';
export { ScreenLayer, SheetLayer, ModalLayer, EffectLayer, ModalContainer, MainMenu } from './layers';
export { RoutePatternServiceProvider, UiServiceProvider } from './providers';
