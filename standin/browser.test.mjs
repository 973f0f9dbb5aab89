// A real browser page on another origin talks to the stand-in the way the interface does:
// preflighted requests with the API's headers, a signature made with Web Crypto, the download's
// version header read from script.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { startStandin } from './server.mjs';

const CHROMIUM = '/usr/bin/chromium';

let standin;
let page;
let browser;
let pageServer;

before(async () => {
  if (!existsSync(CHROMIUM)) return;
  standin = await startStandin({ port: 0 });
  pageServer = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>t</title>');
  });
  await new Promise((r) => pageServer.listen(0, '127.0.0.1', r));
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${pageServer.address().port}/`);
});

after(async () => {
  await browser?.close();
  await new Promise((r) => (pageServer ? pageServer.close(r) : r()));
  await standin?.close();
});

test('a cross-origin page registers, signs, reads and downloads', { skip: !existsSync(CHROMIUM) && 'no Chromium' }, async () => {
  const result = await page.evaluate(async (api) => {
    const hex = (buf) => [...new Uint8Array(buf)].map((b) => b.toString(16).padStart(2, '0')).join('');
    const enc = new TextEncoder();
    const appId = '01ARZ3NDEKTSV4RRFFQ69G5FAV';
    const reg = await fetch(`${api}/register`, {
      method: 'POST',
      headers: { 'X-Translation': 'eng', 'X-App-Id': appId, 'X-App-Version': '3.8.2', 'Content-Type': 'application/json' },
      body: JSON.stringify({ app_id: appId, system: 'linux', version: '3.8.2', platform: 'web', device: 'desktop' }),
    });
    const { data } = await reg.json();
    const sign = async (method, path, body = '') => {
      const ts = String(Math.floor(Date.now() / 1000));
      const digest = hex(await crypto.subtle.digest('SHA-256', enc.encode(body)));
      const key = await crypto.subtle.importKey('raw', enc.encode(data.token), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
      const mac = hex(await crypto.subtle.sign('HMAC', key, enc.encode([data.app_id, ts, method, path, digest].join('.'))));
      return { 'X-App-Id': data.app_id, 'X-App-Timestamp': ts, Authorization: `Bearer ${mac}` };
    };
    const common = { 'X-Translation': 'eng', 'X-Voice': 'eng-narrator-1', 'X-App-Version': '3.8.2' };
    const chapter = await fetch(`${api}/bible/43/3?include%5B%5D=meta&include%5B%5D=links`, {
      headers: { ...common, ...(await sign('GET', '/bible/43/3')) },
    });
    const languages = await fetch(`${api}/bible?expand%5B%5D=bible.language`, {
      method: 'OPTIONS', headers: { ...common, ...(await sign('OPTIONS', '/bible')) },
    });
    const download = await fetch(`${api}/bible/download`, {
      headers: { ...common, 'Cache-Control': 'no-cache', ...(await sign('GET', '/bible/download')) },
    });
    const size = (await download.arrayBuffer()).byteLength;
    const forged = await fetch(`${api}/bible/1/1`, { headers: { ...common, ...(await sign('GET', '/bible/1/2')) } });
    return {
      register: reg.status,
      chapter: [chapter.status, (await chapter.json()).meta.book.canonical],
      languages: [languages.status, (await languages.json()).data.length],
      download: [download.status, download.headers.get('X-Version'), size > 1_000_000],
      forged: forged.status,
    };
  }, standin.url);

  assert.deepEqual(result, {
    register: 200,
    chapter: [200, 'John'],
    languages: [200, 3],
    download: [200, '2022-12-28', true],
    forged: 401,
  });
  const log = standin.log();
  const byRoute = (route) => log.filter((e) => e.route === route);
  assert.ok(byRoute('preflight').length >= 3, 'the API headers make the browser ask first');
  assert.ok(byRoute('preflight').every((e) => e.status === 204));
  assert.deepEqual(byRoute('POST /register').map((e) => e.signed), [false]);
  assert.deepEqual(['GET /bible/chapter', 'OPTIONS /bible', 'GET /bible/download'].map((r) => byRoute(r)[0].auth), ['valid', 'valid', 'valid']);
});
