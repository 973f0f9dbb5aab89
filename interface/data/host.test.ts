import { describe, expect, it, vi } from 'vitest';
import { createHostOps } from './host';

describe('host operations', () => {
  it('send the argument shapes the host expects', async () => {
    const invoke = vi.fn(async (command: string) =>
      ({
        'plugin:fs|exists': true,
        'plugin:fs|open': 7,
        'plugin:path|resolve_directory': '/home/u/.local/share/app',
        'plugin:path|join': '/joined',
        'plugin:sql|load': 'sqlite:/x.sqlite',
        'plugin:sql|select': [{ id: 1 }],
        process_offline_bible: 'Installed eng',
      })[command] ?? null,
    );
    const host = createHostOps({ invoke, isHost: true });

    expect(await host.exists('bibles/eng.sqlite')).toBe(true);
    await host.mkdirAll('downloads');
    expect(await host.openForWrite('downloads/eng.tar')).toBe(7);
    await host.write(7, new Uint8Array([0, 255, 16]));
    await host.close(7);
    await host.remove('bibles/eng.sqlite-wal');
    await host.appDataDir();
    await host.join('/a', 'bibles', 'eng.sqlite');
    await host.sqlLoad('sqlite:/x.sqlite');
    expect(await host.sqlSelect('sqlite:/x.sqlite', 'SELECT 1', [1])).toEqual([{ id: 1 }]);
    await host.sqlClose('sqlite:/x.sqlite');
    await host.httpFetch({ method: 'GET', url: 'https://ip.example.test' });
    expect(await host.processOfflineBible('downloads/eng.tar', 'eng')).toBe('Installed eng');

    expect(invoke.mock.calls).toEqual([
      ['plugin:fs|exists', { path: 'bibles/eng.sqlite', baseDir: 'AppData' }],
      ['plugin:fs|mkdir', { path: 'downloads', baseDir: 'AppData', recursive: true }],
      ['plugin:fs|open', { path: 'downloads/eng.tar', baseDir: 'AppData', write: true, create: true, truncate: true }],
      ['plugin:fs|write', { rid: 7, data: new Uint8Array([0, 255, 16]) }],
      ['plugin:resources|close', { rid: 7 }],
      ['plugin:fs|remove', { path: 'bibles/eng.sqlite-wal', baseDir: 'AppData' }],
      ['plugin:path|resolve_directory', { directory: 'AppData' }],
      ['plugin:path|join', { paths: ['/a', 'bibles', 'eng.sqlite'] }],
      ['plugin:sql|load', { db: 'sqlite:/x.sqlite' }],
      ['plugin:sql|select', { db: 'sqlite:/x.sqlite', query: 'SELECT 1', values: [1] }],
      ['plugin:sql|close', { db: 'sqlite:/x.sqlite' }],
      ['plugin:http|fetch', { method: 'GET', url: 'https://ip.example.test', headers: {} }],
      ['process_offline_bible', { path: 'downloads/eng.tar', language: 'eng' }],
    ]);
  });
});
