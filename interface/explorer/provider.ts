// The explorer service "explorer" and its sheet "sheet-explorer".
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { Stage } from '../shell/stage';
import { loadOnce, onDemand } from '../framework/onDemand';

export class ExplorerServiceProvider extends ServiceProvider {
  // Only the sheet asks the explorer: the service's code loads with it, or when first asked for.
  override register(container: Container): void {
    container.later(
      ['explorer'],
      loadOnce(() =>
        import('./explorer').then(({ ExplorerService }) => {
          if (!container.bound('explorer')) container.singleton('explorer', () => new ExplorerService());
        }),
      ),
    );
  }

  override boot(container: Container): void {
    if (!container.bound('stage')) return;
    const sheet = () => container.ready('explorer').then(() => import('./ExplorerSheet')).then((m) => m.ExplorerSheet);
    container.make<Stage>('stage').register('sheet-explorer', onDemand(sheet, 'ExplorerSheet'));
  }
}
