// Wires reading plans and the Daily Word into a window: the store "schedules", the plan screen,
// picker, completion modal and Daily Word sheet, the route "schedule" and the Daily Word task.
// The store's code loads after the first chapter, or with the first screen or route that needs it.
import type { ComponentType } from 'react';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { Scheduler } from '../framework/scheduler';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { isNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';
import { onDemand } from '../framework/onDemand';
import { withMotion } from '../framework/motion';
import { bootLater, whenStarted } from '../framework/later';
import type { ScheduleStore } from './ScheduleStore';
import type { ScheduleType } from './requests';
import type { DailyWordStage } from './dailyWord';

/* eslint-disable @typescript-eslint/no-explicit-any */

export const SCHEDULE_ROUTE_PATTERNS = { type: /devotional|reading/, permalink: /[a-zA-Z0-9-]+/ } as const;

const loadStore = () => import('./store');

export class SchedulesServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];
  private store: () => Promise<void> = () => Promise.resolve();

  /** The tray's copy runs without the scheduled task. */
  constructor(readonly withTask = true) {
    super();
  }

  override register(container: Container): void {
    this.store = bootLater(container, ['schedules'], () => loadStore().then((m) => m.bootScheduleStore), 'the plans', this.stops);
  }

  override boot(container: Container): void {
    if (container.bound('stage')) {
      const stage = container.make<Stage>('stage');
      // The plan screen, its picker and modal and the Daily Word sheet load when first shown.
      const view = (name: string, load: () => Promise<ComponentType<any>>) =>
        stage.register(name, onDemand(withMotion(() => this.store().then(load)), name));
      view('sheet-select-schedule', () => import('./ScheduleScreen').then((m) => m.SelectScheduleSheet));
      view('screen-schedule', () => import('./ScheduleScreen').then((m) => m.ScheduleScreen));
      view('modal-schedule-completed', () => import('./ScheduleScreen').then((m) => m.ScheduleCompletedModal));
      view('sheet-daily-word', () => import('./DailyWordSheet').then((m) => m.DailyWordSheet));
      if (container.bound('router')) this.addRoutes(container.make<Router>('router'), stage, container);
    }
    if (this.withTask) this.schedule(container);
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  private addRoutes(router: Router, stage: Stage, container: Container): void {
    for (const [name, expression] of Object.entries(SCHEDULE_ROUTE_PATTERNS)) router.pattern(name, expression);
    router.route('schedule', '/:type/:permalink?/:ulid?', async (bindings) => {
      const type = bindings.type as ScheduleType;
      const permalink = (bindings.permalink as string | null | undefined) ?? null;
      const store = permalink ? await container.ready<ScheduleStore>('schedules') : null;
      stage.popScreen();
      if (store && permalink && !store.has(permalink)) store.add(type, permalink);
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
        void whenStarted()
          .then(this.store)
          .then(loadStore)
          // A reload or a closed window may have cleared the container while the start was awaited.
          .then((m) => (container.bound('stage') ? m.offerDailyWordIn(container, this.popover(container)) : false))
          .catch((error) => console.error('Failed to offer the Daily Word.', error));
      })
      .immediately()
      .when(isMain)
      .unless(() => new Date().getDay() === 0);
  }

  async showDailyWord(container: Container): Promise<boolean> {
    const { showDailyWord } = await import('./dailyWord');
    return showDailyWord(container.make<Stage>('stage') as unknown as DailyWordStage, this.popover(container));
  }

  private popover(container: Container): ((tab: string) => Promise<boolean>) | null {
    if (!isNativeDesktop || !container.bound('window')) return null;
    const windows = container.make('window') as { popover?: (tab: string) => Promise<boolean> | boolean };
    return typeof windows.popover === 'function' ? async (tab) => !!(await windows.popover!(tab)) : null;
  }
}
