/*
 * A window for the data-layer browser tests, built only by those tests: it runs the same
 * application as index.html and lets the test send requests through the window's own request
 * road (preferences, stage, user service, executor, client) and ask the connectivity check.
 */
import { application } from '../../roots/mainRoot';
import { app } from '../../framework/facade';
import { ApiRequest, ConnectivityCheck, type ApiClient, type UserService } from '../../data';

class PathRequest extends ApiRequest<unknown> {
  static override readonly requestName = 'PathRequest';
  constructor(
    readonly method: 'GET' | 'OPTIONS',
    readonly path: string,
  ) {
    super();
  }
  async online(client: ApiClient) {
    return ApiRequest.readJson(await client[this.method](this.path));
  }
}

/** A chapter read with an SQL form, as the Bible model's chapter request has one. */
class ChapterProbe extends ApiRequest<unknown> {
  static override readonly requestName = 'ChapterProbe';
  constructor(
    readonly book: number,
    readonly chapter: number,
  ) {
    super();
  }
  async online(client: ApiClient) {
    return ApiRequest.readJson(await client.GET(`/bible/${this.book}/${this.chapter}`));
  }
  offline() {}
  toSql() {
    return 'SELECT * FROM verses WHERE book_id = ? AND chapter = ? ORDER BY id';
  }
  getBindings() {
    return [this.book, this.chapter];
  }
  fromRows(rows: Record<string, unknown>[]) {
    return { data: rows };
  }
}

application.run();
document.documentElement.dataset.app = 'running';

const settle = async (work: () => Promise<unknown>) => {
  try {
    return { value: await work() };
  } catch (error) {
    return { error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) };
  }
};

(window as unknown as { __SWK_DATA__: unknown }).__SWK_DATA__ = {
  request: (method: 'GET' | 'OPTIONS', path: string, language = 'eng') =>
    settle(() => new PathRequest(method, path).language(language).get()),
  chapter: (book: number, chapter: number, language = 'eng') =>
    settle(() => new ChapterProbe(book, chapter).language(language).get()),
  registered: () => settle(() => app.get<UserService>('user').ensureRegistered().then(() => true)),
  online: async () => {
    const check = new ConnectivityCheck();
    return { online: await check.online(), ip: check.getIpAddress() };
  },
};
