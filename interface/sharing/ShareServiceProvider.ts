// Registers the share service "share" and the two share views. A received link (the route "link")
// becomes the received-share modal in `open.ts`, loaded with the first such link.
import { proxy } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { optional } from '../framework/container';
import type { Stage } from '../shell/stage';
import { ShareService } from './share';
import { onDemand } from '../framework/onDemand';

// The share views load when first shown.
const ShareModal = onDemand(() => import('./ShareViews').then((m) => m.ShareModal), 'ShareModal');
const ShareSheet = onDemand(() => import('./ShareViews').then((m) => m.ShareSheet), 'ShareSheet');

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
