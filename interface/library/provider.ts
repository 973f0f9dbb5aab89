// Wires the library into a window: the store "library", its screens and sheets, and the routes
// "library-category", "library", "radio" and "resource".
import type { ComponentType } from 'react';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { bootLater } from '../framework/later';
import { onDemand } from '../framework/onDemand';
import type { Bindings, Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { LibraryStore } from './LibraryStore';

/* eslint-disable @typescript-eslint/no-explicit-any */

/** Section slugs an address may name; "study" shows the whole library. */
export const LIBRARY_CATEGORY_PATTERN = /videos|video|books|book|study|courses|radio|collections|collection/;

export const RESOURCE_INCLUDES = ['resource.meta', 'resource.links', 'resource.languages'];

export class LibraryServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];

  private store: () => Promise<void> = () => Promise.resolve();

  // The store's code loads after the first chapter, or with the first screen or route that needs it.
  override register(container: Container): void {
    this.store = bootLater(container, ['library'], () => import('./store').then((m) => m.bootLibraryStore), 'the library', this.stops);
  }

  override boot(container: Container): void {
    const store = this.store;
    if (!container.bound('stage')) return;
    const stage = container.make<Stage>('stage');
    const withStore = <T>(load: () => Promise<T>) => () => store().then(load);
    const screen = (name: string, load: () => Promise<ComponentType<any>>) => stage.register(name, onDemand(withStore(load), name));
    screen('screen-library', () => import('./LibraryScreen').then((m) => m.LibraryScreen));
    screen('screen-radio', () => import('./RadioScreen').then((m) => m.RadioScreen));
    screen('screen-resource', () => import('./ResourceScreen').then((m) => m.ResourceScreen));
    screen('screen-video', () => import('./VideoScreen').then((m) => m.VideoScreen));
    screen('screen-pdf', () => import('./PdfScreen').then((m) => m.PdfScreen));
    screen('sheet-select-radio', () => import('./RadioScreen').then((m) => m.SelectRadioSheet));
    screen('sheet-select-language', () => import('./sheets').then((m) => m.SelectOptionSheet));
    screen('sheet-resource', () => import('./ResourceScreen').then((m) => m.ResourceSheet));
    if (!container.bound('router')) return;
    addLibraryRoutes(container.make<Router>('router'), stage, () => container.ready<LibraryStore>('library'));
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }
}

/** The language a "resource" route asks in: the pushed search, else the page address, else English. */
export function routeLanguage(bindings: Bindings, address: string = typeof window === 'undefined' ? '' : window.location.search): string {
  return bindings.search?.iso3 || new URLSearchParams(address).get('iso3') || 'eng';
}

export function addLibraryRoutes(router: Router, stage: Stage, library: () => Promise<LibraryStore>): void {
  router.pattern('category', LIBRARY_CATEGORY_PATTERN);
  router.route('library-category', '/library/:category', (bindings) => {
    stage.popScreen();
    stage.pushScreen('screen-library', { props: { category: bindings.category ?? null } });
  });
  router.route('library', '/library', () => {
    stage.popScreen();
    stage.pushScreen('screen-library');
  });
  router.route('radio', '/radio', () => {
    stage.popScreen();
    stage.pushScreen('screen-radio');
  });
  router.route('resource', '/library/:ulid', async (bindings) => {
    const id = String(bindings.ulid ?? '').toLowerCase();
    const store = await library();
    const resource = await store
      .get(id, routeLanguage(bindings), { expands: ['resource.attachment'], includes: RESOURCE_INCLUDES })
      .catch(() => null);
    stage.popScreen();
    stage.pushScreen('screen-library');
    if (!resource) return;
    void store.remember({ id: resource.id, iso3: resource.iso3, title: resource.title }).catch(() => {});
    stage.pushScreen('screen-resource', { props: { resource } });
  });
}
