// The explorer service "explorer" and its sheet "sheet-explorer".
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { Stage } from '../shell/stage';
import { ExplorerService } from './explorer';
import { onDemand } from '../framework/onDemand';

// The sheet loads when first shown.
const ExplorerSheet = onDemand(() => import('./ExplorerSheet').then((m) => m.ExplorerSheet), 'ExplorerSheet');

export class ExplorerServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton(ExplorerService, () => new ExplorerService());
    container.alias('explorer', ExplorerService);
  }

  override boot(container: Container): void {
    if (container.bound('stage')) container.make<Stage>('stage').register('sheet-explorer', ExplorerSheet);
  }
}
