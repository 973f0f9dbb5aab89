// Every call the data layer makes to the native host goes through here, so the argument shapes of
// the host's file, path, SQL and HTTP operations live in one place.
import type { HostBridge } from './ports';

/** The folder that every relative path below is resolved against. */
const APP_DATA = 'AppData';

export interface HostHttpResponse {
  status: number;
  statusText: string;
  headers: Record<string, string>;
  body: string;
}

export type SqlRow = Record<string, unknown>;

export interface HostOps {
  exists(path: string): Promise<boolean>;
  mkdirAll(path: string): Promise<void>;
  /** Opens a file for writing, creating or truncating it; answers the resource id. */
  openForWrite(path: string): Promise<number>;
  write(rid: number, chunk: Uint8Array): Promise<void>;
  close(rid: number): Promise<void>;
  remove(path: string): Promise<void>;
  appDataDir(): Promise<string>;
  join(...parts: string[]): Promise<string>;
  /** Opens a database; answers the address later calls name it by. */
  sqlLoad(address: string): Promise<string>;
  sqlSelect(address: string, query: string, values: unknown[]): Promise<SqlRow[]>;
  sqlClose(address: string): Promise<void>;
  httpFetch(request: {
    method: string;
    url: string;
    headers?: Record<string, string>;
    timeoutMs?: number;
  }): Promise<HostHttpResponse>;
  processOfflineBible(path: string, language: string): Promise<string>;
}

export function createHostOps(bridge: HostBridge): HostOps {
  const call = (command: string, args?: Record<string, unknown>) => bridge.invoke(command, args);
  return {
    exists: async (path) => (await call('plugin:fs|exists', { path, baseDir: APP_DATA })) === true,
    mkdirAll: async (path) => {
      await call('plugin:fs|mkdir', { path, baseDir: APP_DATA, recursive: true });
    },
    openForWrite: async (path) =>
      (await call('plugin:fs|open', {
        path,
        baseDir: APP_DATA,
        write: true,
        create: true,
        truncate: true,
      })) as number,
    write: async (rid, chunk) => {
      // The host takes the bytes as they are (as a request body, not as text in a message).
      await call('plugin:fs|write', { rid, data: chunk });
    },
    close: async (rid) => {
      // A file's id is a host resource like any other: the resources module closes it.
      await call('plugin:resources|close', { rid });
    },
    remove: async (path) => {
      await call('plugin:fs|remove', { path, baseDir: APP_DATA });
    },
    appDataDir: async () => (await call('plugin:path|resolve_directory', { directory: APP_DATA })) as string,
    join: async (...paths) => (await call('plugin:path|join', { paths })) as string,
    sqlLoad: async (db) => (await call('plugin:sql|load', { db })) as string,
    sqlSelect: async (db, query, values) =>
      (await call('plugin:sql|select', { db, query, values })) as SqlRow[],
    sqlClose: async (db) => {
      await call('plugin:sql|close', { db });
    },
    httpFetch: async ({ method, url, headers = {}, timeoutMs }) =>
      (await call('plugin:http|fetch', {
        method,
        url,
        headers,
        ...(timeoutMs === undefined ? {} : { timeoutMs }),
      })) as HostHttpResponse,
    processOfflineBible: async (path, language) =>
      (await call('process_offline_bible', { path, language })) as string,
  };
}
