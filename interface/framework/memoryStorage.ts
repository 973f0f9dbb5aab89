// Storage kept in memory, for tests of stores that persist: values are copied in and out, as the
// page's storage does by way of JSON.
import type { StorageDriver } from './storage';

export class MemoryDriver implements StorageDriver {
  data = new Map<string, unknown>();
  async get(key: string, fallback: unknown = null) {
    return this.data.has(key) ? structuredClone(this.data.get(key)) : fallback;
  }
  async put(key: string, value: unknown) {
    this.data.set(key, structuredClone(value));
    return true;
  }
  async forget(key: string) {
    return this.data.delete(key);
  }
  async flush() {
    this.data.clear();
    return true;
  }
  async keys() {
    return [...this.data.keys()];
  }
}
