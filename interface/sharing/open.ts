// A received link (the route "link"): resolved through the share host and shown as the
// received-share modal over the Bible screen.
import { ref } from 'valtio/vanilla';
import type { Container } from '../framework/container';
import { optional, optionalReady } from '../framework/container';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { AppWindow } from '../windows/AppWindow';
import type { LinkActions, ResolvedLink, ShareModalProps, ShareService } from './share';

interface LibraryLookup {
  get(id: string, iso3: string, options?: { includes?: string[]; expands?: string[] }): Promise<{ id?: string; title?: string; description?: string; language?: string; iso3?: string } | null>;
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
    // At a cold start the library's code may not have loaded yet: wait for it.
    const library = await optionalReady<LibraryLookup>(container, 'library');
    if (!library) return null;
    const resource = await library.get(id, link.data.iso3 ?? 'eng', { includes: ['resource.meta', 'resource.links', 'resource.languages'], expands: ['resource.attachment'] });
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
