import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const STANDIN_DIR = path.dirname(fileURLToPath(import.meta.url));
export const REPO_ROOT = path.resolve(STANDIN_DIR, '..');

/** Where converted text and built archives are kept; SWK_STANDIN_CACHE moves it. */
export function defaultCacheDir() {
  return process.env.SWK_STANDIN_CACHE || path.join(REPO_ROOT, '.cache', 'standin');
}

/** The folders the SWORD library's modules and locale data may be installed under. */
export function swordRoots() {
  return [process.env.SWORD_PATH, '/usr/share/sword', '/usr/local/share/sword'].filter(Boolean);
}
