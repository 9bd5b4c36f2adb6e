// The web page's client (the vellora.js this build serves) against scripted
// browsers: which answer of each address and which permission state give
// which code, and what its client sends. Real browsers are the package test's.
//   node client_script_test.mjs VELLORA_JS LOOPBACK_HOST_NAME
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const [scriptFile, loopbackHost] = process.argv.slice(2);
const script = readFileSync(scriptFile, 'utf8');
const https = `https://printer.${loopbackHost}:5789`;
const http = 'http://127.0.0.1:5789';

// A browser: `answers` maps a URL to a Response, 'refused' (fails at once)
// or 'held' (waits until aborted); `permissions` maps a permission name to
// its state (names absent are unknown to the browser).
function browser({ answers = {}, permissions = null, location = { protocol: 'https:', port: '' } }) {
  const requests = [];
  const fetch = (url, init = {}) => {
    requests.push({ url, init });
    const answer = answers[url] ?? 'refused';
    if (answer === 'refused') return Promise.reject(new TypeError('Failed to fetch'));
    if (answer === 'held') {
      return new Promise((_, reject) => init.signal.addEventListener('abort', () => reject(new DOMException('abandon'))));
    }
    return Promise.resolve(answer.clone());
  };
  const navigator = permissions && {
    permissions: {
      query: ({ name }) => (name in permissions ? Promise.resolve({ state: permissions[name] })
        : Promise.reject(new TypeError(`${name} inconnu`))),
    },
  };
  const window = { location, navigator, fetch, setTimeout, clearTimeout, AbortController, URL: {
    createObjectURL: (blob) => `blob:https://orvanta.app/${blob.size}`,
  } };
  Object.assign(window, { window, globalThis: window, Promise, Error, JSON, String, TypeError, DOMException });
  vm.runInNewContext(script, window);
  return { Vellora: window.Vellora, requests };
}

const health = () => new Response('{"status": "ok", "version": "1.0.0"}', { headers: { 'Content-Type': 'application/json' } });

test('each situation gives its code', async () => {
  const cases = [
    { what: 'HTTPS answers', answers: { [`${https}/health`]: health() }, code: 'ok', base: https },
    { what: 'HTTP only (no certificate)', answers: { [`${http}/health`]: health() }, code: 'ok', base: http },
    { what: 'Chrome refuses at once, prompt', permissions: { 'local-network-access': 'prompt' }, code: 'blocked_by_browser' },
    { what: 'permission denied', permissions: { 'loopback-network': 'denied' }, code: 'blocked_by_browser' },
    { what: 'Firefox: nothing listens', permissions: { 'loopback-network': 'prompt' }, code: 'not_running' },
    { what: 'Firefox: the prompt holds the request',
      answers: { [`${https}/health`]: 'held', [`${http}/health`]: 'held' },
      permissions: { 'loopback-network': 'prompt' }, code: 'blocked_by_browser' },
    { what: 'policy granted, nothing listens', permissions: { 'local-network-access': 'granted' }, code: 'not_running' },
    { what: 'no permission API, nothing listens', code: 'not_running' },
    { what: 'a page of Vellora itself, its certificate refused',
      answers: { '/health': health() }, location: { protocol: 'https:', port: '5789' }, code: 'untrusted_certificate' },
    { what: 'another page on that port is no proof', location: { protocol: 'https:', port: '5789' }, code: 'not_running' },
    { what: 'HTTP answers, but not Vellora', answers: { [`${http}/health`]: new Response('{"status": "?"}') },
      code: 'not_running' },
  ];
  for (const c of cases) {
    const { Vellora } = browser(c);
    const found = await Vellora.connect({ port: 5789, timeoutMs: 50 });
    assert.equal(found.code, c.code, c.what);
    assert.equal(found.message, Vellora.messages[c.code], c.what);
    assert.equal(found.client?.baseUrl, c.base, c.what);
  }
});

test('the client sends the key and JSON, and turns errors into the API message', async () => {
  const printed = new Response('{"status": "success", "message": "Donnees imprimees sur Caisse"}');
  const refused = new Response('{"status": "error", "message": "Clé API invalide ou manquante"}', { status: 401 });
  const png = new Response(new Uint8Array([137, 80, 78, 71]), { headers: { 'Content-Type': 'image/png' } });
  const { Vellora, requests } = browser({ answers: {
    [`${https}/health`]: health(), [`${https}/print`]: printed, [`${https}/preview`]: png, [`${https}/printers`]: refused,
  } });
  const { client } = await Vellora.connect({ apiKey: 'k-7f3a', timeoutMs: 50 });
  const job = { type: 'raw', text: 'Crème brûlée\n' };
  assert.equal((await client.print(job)).status, 'success');
  const post = requests.find((r) => r.url === `${https}/print`);
  assert.equal(post.init.method, 'POST');
  // (Objects of the script's own realm, compared as JSON.)
  assert.equal(JSON.stringify(post.init.headers), '{"X-API-Key":"k-7f3a","Content-Type":"application/json"}');
  assert.deepEqual(JSON.parse(post.init.body), job);
  assert.equal(await client.preview(job), 'blob:https://orvanta.app/4');
  await assert.rejects(client.printers(), (e) => e.message === 'Clé API invalide ou manquante' && e.status === 401);
  const probe = requests.find((r) => r.url === `${https}/health`);
  assert.equal(probe.init.headers, undefined, 'the probe needs no key and no preflight');
});
