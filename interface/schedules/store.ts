// The plans' store "schedules" and the Daily Word task's offer, loaded once the window's first
// chapter is on screen.
import type { Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import { isNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';
import { offerDailyWord, type DailyWordStage } from './dailyWord';
import { ScheduleStore } from './ScheduleStore';


export function bootScheduleStore(container: Container): () => void {
  container.reactive(ScheduleStore, (c: Container) => new ScheduleStore(c.make(StorageRepository)));
  container.alias('schedules', ScheduleStore);
  const store = container.make<ScheduleStore>(ScheduleStore);
  store.watch();
  store.load().catch((error) => console.error('Failed to load the schedules.', error));
  // On the desktop the window layer's storage sync reloads the store in every window but the tray.
  if (typeof window === 'undefined' || (isNativeDesktop && AppWindow.current.id !== 'tray')) return () => {};
  // Another window saved: take its plans, keeping ours that it lacks.
  const onStorage = (event: StorageEvent) => {
    if (event.key === ScheduleStore.getKey()) store.load().catch((error) => console.error('Failed to load the schedules.', error));
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}

export type DailyWordPopover = ((tab: string) => Promise<boolean>) | null;

export function offerDailyWordIn(container: Container, popover: DailyWordPopover): Promise<boolean> {
  return offerDailyWord({
    storage: container.make(StorageRepository),
    isNewInstall: async () => (container.bound('user') ? !!(await container.make('user').isNewInstall()) : false),
    primaryLanguage: () => (container.bound('bible') ? (container.make('bible').primary?.()?.state?.language ?? null) : null),
    store: container.make<ScheduleStore>(ScheduleStore),
    stage: container.make('stage') as DailyWordStage,
    popover,
  });
}
