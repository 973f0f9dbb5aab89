import type { StorageDriver } from './storage';

/** Web storage in memory for tests: JSON text in and out, as the page's storage keeps it. */
export class MemoryDriver implements StorageDriver {
  data = new Map<string, string>();
  async get(key: string, fallback: unknown = null) {
    const text = this.data.get(key);
    return text === undefined ? fallback : JSON.parse(text);
  }
  async put(key: string, value: unknown) {
    this.data.set(key, JSON.stringify(value));
    return true;
  }
  async forget(key: string) {
    this.data.delete(key);
    return true;
  }
  async flush() {
    this.data.clear();
    return true;
  }
  async keys() {
    return [...this.data.keys()];
  }
}
