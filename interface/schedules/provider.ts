// Wires reading plans and the Daily Word into a window: the store "schedules", the plan screen,
// picker, completion modal and Daily Word sheet, the route "schedule" and the Daily Word task.
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { Scheduler } from '../framework/scheduler';
import { StorageRepository } from '../framework/storage';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { isNativeDesktop } from '../sharing/platform';
import { AppWindow } from '../windows/AppWindow';
import { onDemand } from '../framework/onDemand';
import { withMotion } from '../framework/motion';
import { isSunday, offerDailyWord, showDailyWord, type DailyWordStage } from './dailyWord';
import { ScheduleStore } from './ScheduleStore';
import type { ScheduleType } from './requests';

// The plan screen, its picker and modal and the Daily Word sheet load when first shown.
const DailyWordSheet = onDemand(withMotion(() => import('./DailyWordSheet').then((m) => m.DailyWordSheet)), 'DailyWordSheet');
const ScheduleScreen = onDemand(withMotion(() => import('./ScheduleScreen').then((m) => m.ScheduleScreen)), 'ScheduleScreen');
const SelectScheduleSheet = onDemand(withMotion(() => import('./ScheduleScreen').then((m) => m.SelectScheduleSheet)), 'SelectScheduleSheet');
const ScheduleCompletedModal = onDemand(withMotion(() => import('./ScheduleScreen').then((m) => m.ScheduleCompletedModal)), 'ScheduleCompletedModal');

export const SCHEDULE_ROUTE_PATTERNS = { type: /devotional|reading/, permalink: /[a-zA-Z0-9-]+/ } as const;

export class SchedulesServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];

  /** The tray's copy runs without the scheduled task. */
  constructor(readonly withTask = true) {
    super();
  }

  override register(container: Container): void {
    container.reactive(ScheduleStore, (c: Container) => new ScheduleStore(c.make(StorageRepository)));
    container.alias('schedules', ScheduleStore);
  }

  override boot(container: Container): void {
    const store = container.make<ScheduleStore>(ScheduleStore);
    store.watch();
    store.load().catch((error) => console.error('Failed to load the schedules.', error));
    // On the desktop the window layer's storage sync reloads the store in every window but the tray.
    if (typeof window !== 'undefined' && (!isNativeDesktop || AppWindow.current.id === 'tray')) {
      // Another window saved: take its plans, keeping ours that it lacks.
      const onStorage = (event: StorageEvent) => {
        if (event.key === ScheduleStore.getKey()) store.load().catch((error) => console.error('Failed to load the schedules.', error));
      };
      window.addEventListener('storage', onStorage);
      this.stops.push(() => window.removeEventListener('storage', onStorage));
    }

    if (container.bound('stage')) {
      const stage = container.make<Stage>('stage');
      stage.register('sheet-select-schedule', SelectScheduleSheet);
      stage.register('screen-schedule', ScheduleScreen);
      stage.register('modal-schedule-completed', ScheduleCompletedModal);
      stage.register('sheet-daily-word', DailyWordSheet);
      if (container.bound('router')) this.addRoutes(container.make<Router>('router'), stage, store);
    }
    if (this.withTask) this.schedule(container);
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  private addRoutes(router: Router, stage: Stage, store: ScheduleStore): void {
    for (const [name, expression] of Object.entries(SCHEDULE_ROUTE_PATTERNS)) router.pattern(name, expression);
    router.route('schedule', '/:type/:permalink?/:ulid?', (bindings) => {
      const type = bindings.type as ScheduleType;
      const permalink = (bindings.permalink as string | null | undefined) ?? null;
      stage.popScreen();
      if (permalink && !store.has(permalink)) store.add(type, permalink);
      stage.pushScreen('screen-schedule', { props: { type, permalink, id: bindings.id ?? null, date: bindings.date ?? null } });
    });
  }

  /** The Daily Word task: the main window offers it once a day, never on a Sunday. */
  schedule(container: Container): void {
    if (!container.bound('scheduler') || !container.bound('stage')) return;
    const isMain = AppWindow.current.isMain;
    container
      .make<Scheduler>('scheduler')
      .task('daily-word', () => {
        void offerDailyWord({
          storage: container.make(StorageRepository),
          isNewInstall: async () => (container.bound('user') ? !!(await container.make('user').isNewInstall()) : false),
          primaryLanguage: () => (container.bound('bible') ? (container.make('bible').primary?.()?.state?.language ?? null) : null),
          store: container.make<ScheduleStore>(ScheduleStore),
          stage: container.make<Stage>('stage') as unknown as DailyWordStage,
          popover: this.popover(container),
        }).catch((error) => console.error('Failed to offer the Daily Word.', error));
      })
      .immediately()
      .when(isMain)
      .unless(() => isSunday());
  }

  showDailyWord(container: Container): Promise<boolean> {
    return showDailyWord(container.make<Stage>('stage') as unknown as DailyWordStage, this.popover(container));
  }

  private popover(container: Container): ((tab: string) => Promise<boolean>) | null {
    if (!isNativeDesktop || !container.bound('window')) return null;
    const windows = container.make('window') as { popover?: (tab: string) => Promise<boolean> | boolean };
    return typeof windows.popover === 'function' ? async (tab) => !!(await windows.popover!(tab)) : null;
  }
}
