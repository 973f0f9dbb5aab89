/**
 * Providers of subsystems that are not built yet. Each holds its place in the provider lists, so
 * the order of registration and boot is fixed from the start; each moves to its own subsystem's
 * folder, with its services, when that subsystem is built.
 */
import { ServiceProvider } from '../application';

export class AudioServiceProvider extends ServiceProvider {}
