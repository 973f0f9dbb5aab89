// Registers the share service "share" and the two share views, and turns a received link (the
// route "link") into the received-share modal.
import { proxy, ref } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { optional } from '../framework/container';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { AppWindow } from '../windows/AppWindow';
import { ShareService, type LinkActions, type ResolvedLink, type ShareModalProps } from './share';
import { onDemand } from '../framework/onDemand';

// The share views load when first shown.
const ShareModal = onDemand(() => import('./ShareViews').then((m) => m.ShareModal), 'ShareModal');
const ShareSheet = onDemand(() => import('./ShareViews').then((m) => m.ShareSheet), 'ShareSheet');

interface LibraryLookup {
  get(id: string, iso3: string, includes?: string[], expands?: string[]): Promise<{ id?: string; title?: string; description?: string; language?: string; iso3?: string } | null>;
}

export class ShareServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton(ShareService, (c: Container) =>
      proxy(
        new ShareService((name, props) => {
          const stage = optional<Stage>(c, 'stage');
          if (stage?.registry.components.has(name)) stage.pushSheet(name, { props });
        }),
      ),
    );
    container.alias('share', ShareService);
    container.tag('share', 'reactive');
  }

  override boot(container: Container): void {
    if (!container.bound('stage')) return;
    container.make<Stage>('stage').register('share-modal', ShareModal).register('share-sheet', ShareSheet);
  }
}

/** The props of the received-share modal for a resolved link, or null when it names nothing. */
export async function modalFor(container: Container, link: ResolvedLink, hash: string, idx: string | number): Promise<ShareModalProps | null> {
  const share = container.make<ShareService>('share');
  const router = container.make<Router>('router');
  const actions: LinkActions = {
    read: () => share.read(hash, idx),
    aim: (window) => {
      if (window) AppWindow.current.next(window);
    },
    push: (route, bindings) => router.push(route, bindings as never),
  };
  const { scheduleModal, versesModal } = await import('./links');
  if (link.type === 'schedule') return scheduleModal(link.data, actions);
  if (link.type === 'resource') {
    const id = link.data.id;
    if (!id) return null;
    const library = optional<LibraryLookup>(container, 'library');
    if (!library) return null;
    const resource = await library.get(id, link.data.iso3 ?? 'eng', ['resource.meta', 'resource.links', 'resource.languages'], ['resource.attachment']);
    if (!resource) return null;
    const language = resource.language ?? resource.iso3 ?? link.data.iso3 ?? 'eng';
    return {
      type: 'resource',
      title: resource.title ?? '',
      content: resource.description ?? '',
      route: 'resource',
      action: async (window) => {
        await actions.read();
        actions.aim(window);
        actions.push('resource', { ulid: resource.id ?? id, search: { iso3: language } });
      },
    };
  }
  return versesModal(link.data, actions);
}

/** The route "link": resolves a received link and shows it over the Bible screen where Bibles show. */
export async function openLink(container: Container, hash: string, idx: string | number = 0): Promise<void> {
  const stage = container.make<Stage>('stage');
  try {
    if (AppWindow.current.kind === 'bible') {
      stage.popScreen();
      stage.pushScreen('screen-bible');
    }
    await optional<{ ensureRegistered(): Promise<unknown> }>(container, 'user')?.ensureRegistered();
    const link = await container.make<ShareService>('share').click(hash, idx, ['reference.set.verses'], ['link', 'link.reference', 'item.schedule']);
    const props = await modalFor(container, link, hash, idx);
    if (props) stage.pushModal('share-modal', { props: { ...props, action: ref(props.action) } });
    if (stage.getCurrentModal()?.component === 'share-modal' && stage.getCurrentSheet()?.component === 'sheet-daily-word') stage.popSheet();
  } catch (error) {
    console.error('Failed to resolve shared link.', error);
  }
}
