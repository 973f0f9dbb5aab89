import { describe, expect, it, vi } from 'vitest';
import type { HostOps, SqlRow } from './host';
import { createOfflineBibleStore, localDate } from './offline';
import { OfflineBibles } from './offlineBibles';
import { downloadFailureReason } from './download';
import {
  BOOKS_SQL,
  CHAPTER_SQL,
  SCHEDULE_DAY_SQL,
  SCHEDULE_ITEM_SQL,
  VERSE_SQL,
} from './offlineSql';

const deferred = <T = void>() => {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
};

/** The host's file and SQL operations over an in-memory folder. */
function fakeHost() {
  const files = new Map<string, string>(); // relative path -> content tag
  const open = new Set<string>();
  const log: string[] = [];
  const written: Record<number, Uint8Array[]> = {};
  let nextRid = 1;
  const host: HostOps & { files: typeof files; open: typeof open; log: string[]; written: typeof written } = {
    files,
    open,
    log,
    written,
    exists: vi.fn(async (path: string) => (log.push(`exists ${path}`), files.has(path))),
    mkdirAll: vi.fn(async (path: string) => void log.push(`mkdir ${path}`)),
    openForWrite: vi.fn(async (path: string) => {
      log.push(`open ${path}`);
      files.set(path, 'written');
      written[nextRid] = [];
      return nextRid++;
    }),
    write: vi.fn(async (rid: number, chunk: Uint8Array) => void written[rid]!.push(chunk.slice())),
    close: vi.fn(async (rid: number) => void log.push(`close ${rid}`)),
    remove: vi.fn(async (path: string) => {
      log.push(`remove ${path}`);
      if (!files.delete(path)) throw `No such file: ${path}`;
    }),
    appDataDir: vi.fn(async () => '/data'),
    join: vi.fn(async (...parts: string[]) => parts.join('/')),
    sqlLoad: vi.fn(async (address: string) => {
      log.push(`load ${address}`);
      open.add(address);
      return address;
    }),
    sqlSelect: vi.fn(async (address: string, query: string, values: unknown[]): Promise<SqlRow[]> => {
      if (!open.has(address)) throw `database ${address} is not open`;
      const path = address.replace('sqlite:/data/', '');
      return [{ content: files.get(path), query, values }];
    }),
    sqlClose: vi.fn(async (address: string) => {
      log.push(`sqlclose ${address}`);
      open.delete(address);
    }),
    httpFetch: vi.fn(),
    processOfflineBible: vi.fn(async (path: string, language: string) => {
      log.push(`install ${path} ${language}`);
      files.delete(path);
      files.set(`bibles/${language}.sqlite`, 'installed');
      return `Installed ${language}`;
    }),
  };
  return host;
}

const ENG = 'sqlite:/data/bibles/eng.sqlite';

describe('offline databases', () => {
  it('a query without a language fails and leaves no entry', async () => {
    const store = createOfflineBibleStore(fakeHost());
    await expect(store.runOfflineQuery(CHAPTER_SQL, [1, 1], '')).rejects.toThrow(
      'Offline query has no language to resolve a database.',
    );
    expect(store.offlineConnections.size).toBe(0);
  });

  it('concurrent queries open the database once and reuse it', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    const rows = await Promise.all([
      store.runOfflineQuery(CHAPTER_SQL, [1, 1], 'eng'),
      store.runOfflineQuery(VERSE_SQL, [1, 1, 1], 'eng'),
    ]);
    await store.runOfflineQuery(CHAPTER_SQL, null, 'eng');
    expect(host.sqlLoad).toHaveBeenCalledTimes(1);
    expect(host.sqlLoad).toHaveBeenCalledWith(ENG);
    expect(rows[1]).toEqual([{ content: 'v1', query: VERSE_SQL, values: [1, 1, 1] }]);
    expect(vi.mocked(host.sqlSelect).mock.calls[2]![2]).toEqual([]);
  });

  it('a missing database fails before anything is opened, and opens once downloaded', async () => {
    const host = fakeHost();
    const store = createOfflineBibleStore(host);
    await expect(store.runOfflineQuery(CHAPTER_SQL, [], 'eng')).rejects.toThrow('No downloaded bible for eng.');
    expect(host.sqlLoad).not.toHaveBeenCalled();
    expect(store.offlineConnections.has('eng')).toBe(false);
    host.files.set('bibles/eng.sqlite', 'v1');
    await expect(store.runOfflineQuery(CHAPTER_SQL, [], 'eng')).resolves.toHaveLength(1);
  });

  it('a failing select drops the entry so the next query opens afresh', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    host.open.clear(); // closed by another window's swap
    await expect(store.runOfflineQuery(CHAPTER_SQL, [], 'eng')).rejects.toBe(`database ${ENG} is not open`);
    expect(store.offlineConnections.has('eng')).toBe(false);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    expect(host.sqlLoad).toHaveBeenCalledTimes(2);
  });

  it("a query failing after a swap took its place leaves the swap's reopening standing", async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    vi.mocked(host.sqlSelect).mockRejectedValueOnce('select failed');
    const query = store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    const swap = store.swapOfflineBible('eng', async () => {});
    const reopening = store.offlineConnections.get('eng');
    await expect(query).rejects.toBe('select failed');
    await swap;
    expect(store.offlineConnections.get('eng')).toBe(reopening);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    expect(host.sqlLoad).toHaveBeenCalledTimes(2); // the first opening and the reopening, no third
  });

  it('a query during a swap waits for the action and the reopening and reads the new database', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');

    const gate = deferred();
    const swap = store.swapOfflineBible('eng', async () => {
      await gate.promise;
      host.files.set('bibles/eng.sqlite', 'v2');
    });
    const query = store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    await Promise.resolve();
    expect(host.open.has(ENG)).toBe(false); // closed for the action
    gate.resolve();
    await swap;
    expect((await query)[0]!.content).toBe('v2');
    expect(host.log.filter((l) => l.startsWith('load') || l.startsWith('sqlclose'))).toEqual([
      `load ${ENG}`,
      `sqlclose ${ENG}`,
      `load ${ENG}`,
    ]);
  });

  it.each([
    ['no entry: closes nothing', () => {}],
    ['a failed opening: ignored', async (store: ReturnType<typeof createOfflineBibleStore>) => {
      store.offlineConnections.set('eng', Promise.reject(new Error('broken')));
    }],
  ])('a swap with %s runs the action and leaves a reopening', async (_, prepare) => {
    const host = fakeHost();
    const store = createOfflineBibleStore(host);
    await prepare(store);
    const action = vi.fn(async () => void host.files.set('bibles/eng.sqlite', 'new'));
    await store.swapOfflineBible('eng', action);
    expect(action).toHaveBeenCalledOnce();
    expect(host.sqlClose).not.toHaveBeenCalled();
    expect((await store.offlineConnections.get('eng'))!.address).toBe(ENG);
  });

  it('a failing action fails the swap and the language is reopened all the same', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    host.sqlClose = vi.fn(async () => Promise.reject('close failed')); // ignored as well
    await expect(store.swapOfflineBible('eng', async () => Promise.reject('install failed'))).rejects.toBe(
      'install failed',
    );
    await expect(store.runOfflineQuery(CHAPTER_SQL, [], 'eng')).resolves.toHaveLength(1);
    expect(host.sqlLoad).toHaveBeenCalledTimes(2);
  });

  it('swaps of one language queue: the second action waits for the first and its reopening', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    const store = createOfflineBibleStore(host);
    const firstGate = deferred();
    const first = store.swapOfflineBible('eng', async () => {
      host.log.push('first start');
      await firstGate.promise;
      host.log.push('first end');
    });
    const second = store.swapOfflineBible('eng', async () => void host.log.push('second'));
    await new Promise((r) => setTimeout(r, 5));
    expect(host.log).not.toContain('second');
    firstGate.resolve();
    await Promise.all([first, second]);
    await store.offlineConnections.get('eng'); // a swap settles before its reopening
    const order = host.log.filter((l) => !l.startsWith('exists'));
    expect(order).toEqual(['first start', 'first end', `load ${ENG}`, `sqlclose ${ENG}`, 'second', `load ${ENG}`]);
  });

  it("a swap leaves another language's open database open", async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'e');
    host.files.set('bibles/spa.sqlite', 's');
    const store = createOfflineBibleStore(host);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'spa');
    await store.swapOfflineBible('eng', async () => {});
    await store.runOfflineQuery(CHAPTER_SQL, [], 'spa');
    expect(vi.mocked(host.sqlLoad).mock.calls.filter(([a]) => a.includes('spa'))).toHaveLength(1);
  });
});

function archive(chunks: string[], init: ResponseInit = { status: 200 }) {
  const encoder = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      controller.close();
    },
  });
  return new Response(body, init);
}

describe('downloads', () => {
  function setup(respond: () => Response | Promise<Response>, writeChunkBytes?: number) {
    const host = fakeHost();
    const store = createOfflineBibleStore(host);
    const fetchArchive = vi.fn(async () => respond());
    const clock = { now: () => new Date(2025, 0, 9, 23, 30).getTime() };
    return { host, store, fetchArchive, bibles: new OfflineBibles({ store, fetchArchive, clock, writeChunkBytes }) };
  }

  it('streams the body to the archive, installs it in a swap and answers the version', async () => {
    const { host, store, bibles } = setup(() =>
      archive(['tar-part-1', 'tar-part-2'], { status: 200, headers: { 'X-Version': '2024-05-01' } }),
    );
    host.files.set('bibles/eng.sqlite', 'old');
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    expect(await bibles.download('eng')).toBe('2024-05-01');
    await store.offlineConnections.get('eng');
    const decoder = new TextDecoder();
    expect(host.written[1]!.map((c) => decoder.decode(c))).toEqual(['tar-part-1tar-part-2']);
    expect(host.log.filter((l) => !l.startsWith('exists'))).toEqual([
      `load ${ENG}`,
      'mkdir downloads',
      'open downloads/eng.tar',
      'close 1',
      `sqlclose ${ENG}`,
      'install downloads/eng.tar eng',
      `load ${ENG}`,
    ]);
    expect((await store.runOfflineQuery(CHAPTER_SQL, [], 'eng'))[0]!.content).toBe('installed');
  });

  it('gathers the body into writes of the chunk size, in order, the last one smaller', async () => {
    const { host, bibles } = setup(() => archive(['abcde', 'fgh', 'ij', 'klmnopqrs', 't']), 8);
    await bibles.download('eng');
    expect(host.written[1]!.map((c) => new TextDecoder().decode(c))).toEqual(['abcdefgh', 'ijklmnopqrs', 't']);
  });

  it('a failing write stops the download, closes the file, installs nothing and reports the write', async () => {
    const { host, bibles } = setup(() => archive(['abcd', 'efgh', 'ijkl', 'mnop']), 4);
    host.write = vi.fn(async (_rid: number, chunk: Uint8Array) =>
      chunk[0] === 'e'.charCodeAt(0) ? Promise.reject('disk full') : undefined,
    );
    await expect(bibles.download('eng')).rejects.toBe('disk full');
    expect(host.close).toHaveBeenCalledWith(1);
    expect(host.processOfflineBible).not.toHaveBeenCalled();
    expect(host.log).toContain('remove downloads/eng.tar');
    expect(host.files.has('downloads/eng.tar')).toBe(false);
  });

  it.each([
    ['no header: the local date now', {}, '2025-01-09'],
    ['an empty header: the empty text', { 'X-Version': '' }, ''],
  ])('version with %s', async (_, headers, version) => {
    const { bibles } = setup(() => archive(['x'], { status: 200, headers }));
    expect(await bibles.download('eng')).toBe(version);
  });

  it.each([
    ['an error status', () => archive(['not found'], { status: 404 }), 'Download for eng failed with status 404'],
    ['no body', () => new Response(null, { status: 200 }), 'Download for eng failed with status 200'],
  ])('%s fails before anything is written', async (_, respond, message) => {
    const { host, bibles } = setup(respond);
    const failure = await bibles.download('eng').catch((e: Error) => e);
    expect((failure as Error).message).toBe(message);
    expect(host.log.filter((l) => !l.startsWith('exists'))).toEqual([]);
  });

  it('a failing install rejects with its text and the previous database is reopened', async () => {
    const { host, store, bibles } = setup(() => archive(['x']));
    host.files.set('bibles/eng.sqlite', 'old');
    host.processOfflineBible = vi.fn(async () => Promise.reject('Failed to extract archive'));
    await expect(bibles.download('eng')).rejects.toBe('Failed to extract archive');
    expect((await store.runOfflineQuery(CHAPTER_SQL, [], 'eng'))[0]!.content).toBe('old');
  });

  it('a body failing mid-stream closes the file, swaps nothing and reports the body error', async () => {
    let sentFirst = false;
    const { host, bibles } = setup(
      () =>
        new Response(
          new ReadableStream<Uint8Array>({
            pull(controller) {
              if (!sentFirst) {
                sentFirst = true;
                controller.enqueue(new Uint8Array([1, 2, 3]));
              } else controller.error(new TypeError('network lost'));
            },
          }),
        ),
    );
    await expect(bibles.download('eng')).rejects.toThrow('network lost');
    expect(host.close).toHaveBeenCalledWith(1);
    expect(host.processOfflineBible).not.toHaveBeenCalled();
    // The half-written archive goes with the failure.
    expect(host.log.slice(-2)).toEqual(['close 1', 'remove downloads/eng.tar']);
    expect(host.files.has('downloads/eng.tar')).toBe(false);
  });

  it('two downloads of one language in a window share one request and install', async () => {
    const gate = deferred<Response>();
    const { host, bibles, fetchArchive } = setup(() => gate.promise);
    const both = Promise.all([bibles.download('eng'), bibles.download('eng')]);
    gate.resolve(archive(['x'], { headers: { 'X-Version': 'v9' } }));
    expect(await both).toEqual(['v9', 'v9']);
    expect(fetchArchive).toHaveBeenCalledTimes(1);
    expect(host.processOfflineBible).toHaveBeenCalledTimes(1);
    // Once settled, a new download goes out again.
    gate.resolve(archive(['x']));
    await bibles.download('eng').catch(() => {});
    expect(fetchArchive).toHaveBeenCalledTimes(2);
  });
});

describe('download failures in words', () => {
  it.each([
    [new Error('Download for eng failed with status 500'), 'the service answered with error 500'],
    ['Failed to unpack archive: not a tar archive', 'what arrived was damaged'],
    ['failed to write /data/downloads/eng.tar: No space left on device', 'the disk is full'],
    [new TypeError('Load failed'), 'the connection was lost'],
  ])('%s reads "%s"', (error, reason) => {
    expect(downloadFailureReason(error)).toBe(reason);
  });
});

describe('has and remove', () => {
  it('remove deletes the database and its companions, ignoring missing files', async () => {
    const host = fakeHost();
    host.files.set('bibles/eng.sqlite', 'v1');
    host.files.set('bibles/eng.sqlite-wal', 'wal');
    const store = createOfflineBibleStore(host);
    const bibles = new OfflineBibles({ store });
    expect(await bibles.has('eng')).toBe(true);
    await store.runOfflineQuery(CHAPTER_SQL, [], 'eng');
    await bibles.remove('eng');
    expect(host.log.filter((l) => l.startsWith('remove') || l.startsWith('sqlclose'))).toEqual([
      `sqlclose ${ENG}`,
      'remove bibles/eng.sqlite',
      'remove bibles/eng.sqlite-shm',
      'remove bibles/eng.sqlite-wal',
    ]);
    expect(await OfflineBibles.has(host, 'eng')).toBe(false);
    await expect(store.runOfflineQuery(CHAPTER_SQL, [], 'eng')).rejects.toThrow('No downloaded bible for eng.');
    await expect(bibles.remove('spa')).resolves.toBeUndefined();
  });

  it('a failing file test in has passes through', async () => {
    const host = fakeHost();
    host.exists = vi.fn(async () => Promise.reject('forbidden path'));
    await expect(OfflineBibles.has(host, 'eng')).rejects.toBe('forbidden path');
  });

  it.each(['', 'en', 'engl', '../x', 'e/g', 'é12', 'en ', 'ENG\n'])(
    'language code %j touches no file and no host operation',
    async (code) => {
      const host = fakeHost();
      const store = createOfflineBibleStore(host);
      const fetchArchive = vi.fn();
      const bibles = new OfflineBibles({ store, fetchArchive });
      expect(await bibles.has(code)).toBe(false);
      await bibles.remove(code);
      await expect(bibles.download(code)).rejects.toThrow();
      if (code !== '') {
        await expect(store.runOfflineQuery(CHAPTER_SQL, [], code)).rejects.toThrow(`No downloaded bible for ${code}.`);
      }
      expect(fetchArchive).not.toHaveBeenCalled();
      expect(host.log).toEqual([]);
      expect(Object.values(host).filter((f) => vi.isMockFunction(f) && f.mock.calls.length > 0)).toEqual([]);
    },
  );

  it('accepts three ASCII letters or digits in any case', async () => {
    const host = fakeHost();
    host.files.set('bibles/Ab1.sqlite', 'x');
    expect(await OfflineBibles.has(host, 'Ab1')).toBe(true);
  });
});

describe('offline statements', () => {
  it('are the five statements every database answers', () => {
    expect([BOOKS_SQL, CHAPTER_SQL, VERSE_SQL, SCHEDULE_DAY_SQL, SCHEDULE_ITEM_SQL]).toEqual([
      'SELECT b.*, COUNT(DISTINCT v.chapter) AS chapters FROM books b LEFT JOIN verses v ON v.book_id = b.id GROUP BY b.id',
      'SELECT * FROM verses WHERE book_id = ? AND chapter = ?',
      'SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?',
      'SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?',
      'SELECT * FROM schedule_items WHERE id = ? LIMIT 1',
    ]);
  });

  it('local dates are zero-padded calendar dates', () => {
    expect(localDate(new Date(2024, 4, 1, 0, 5).getTime())).toBe('2024-05-01');
  });
});

describe('the store as the executor’s offline runner', () => {
  it('answers an offline-capable request from the language’s database', async () => {
    const { ApiExecutor } = await import('./ApiExecutor');
    const { ApiRequest } = await import('./ApiRequest');
    class Chapter extends ApiRequest<SqlRow[]> {
      static override readonly requestName: string = 'Chapter';
      async online(): Promise<SqlRow[]> {
        throw new Error('no network in this test');
      }
      offline() {}
      toSql() {
        return CHAPTER_SQL;
      }
      getBindings() {
        return [43, 3];
      }
      fromRows(rows: SqlRow[]) {
        return rows;
      }
    }
    const host = fakeHost();
    host.files.set('bibles/spa.sqlite', 'rv1909');
    const store = createOfflineBibleStore(host);
    const prefs = { ready: async () => {}, apiMode: 'live', voice: '' };
    const executor = new ApiExecutor(prefs, { url: { live: '' } }, async () => false, store.runOfflineQuery);
    await expect(executor.execute(new Chapter(), { language: 'spa' })).resolves.toEqual([
      { content: 'rv1909', query: CHAPTER_SQL, values: [43, 3] },
    ]);
    await expect(executor.execute(new Chapter(), { language: 'eng' })).rejects.toThrow('No downloaded bible for eng.');
  });
});
