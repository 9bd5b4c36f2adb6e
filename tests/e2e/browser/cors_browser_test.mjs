// A real browser against the real Vellora program. A page served over HTTPS
// from an allowed origin (a subdomain of PLATFORM_WEB_DOMAIN) posts JSON to
// the API and reads the answer; the same page from a refused origin is
// blocked by the browser. Chromium maps every host name to 127.0.0.1 (and
// refuses all others), so nothing leaves this machine.
//   node cors_browser_test.mjs VELLORA_BINARY PLATFORM_WEB_DOMAIN LOOPBACK_HOST_NAME
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createServer as createHttpsServer } from 'node:https';
import { createServer as createNetServer } from 'node:net';
import { mkdtempSync, mkdirSync, copyFileSync, writeFileSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { request } from 'node:https';

const [binary, webDomain, loopbackHost] = process.argv.slice(2);
if (!binary || !webDomain || !loopbackHost) {
  console.error('usage: node cors_browser_test.mjs VELLORA_BINARY PLATFORM_WEB_DOMAIN LOOPBACK_HOST_NAME');
  process.exit(2);
}

// playwright-core comes from the repository's package-lock.json.
const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
if (!existsSync(join(repo, 'node_modules', 'playwright-core'))) {
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: repo, stdio: 'inherit' });
}
const { chromium } = await import(join(repo, 'node_modules', 'playwright-core', 'index.mjs'));

const allowedHost = `app.${webDomain}`;
const refusedHost = `app.${webDomain}.evil.test`;
const apiHost = `printer.${loopbackHost}`;
const root = mkdtempSync(join(tmpdir(), 'vellora-browser-'));

// A port free at this moment; another program may take it before Vellora
// binds it, which startVellora notices.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = createNetServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// True once Vellora's own log says it listens on the port.
async function logsListening(data, port, child) {
  const line = `Serveur à l'écoute sur https://127.0.0.1:${port}`;
  const logs = join(data, 'Vellora', 'logs');
  for (const deadline = Date.now() + 20000; Date.now() < deadline && child.exitCode === null;) {
    if (existsSync(logs) && readdirSync(logs).some((f) => readFileSync(join(logs, f), 'utf8').includes(line))) {
      return true;
    }
    await sleep(100);
  }
  return false;
}

// Starts Vellora on a free port. When the port was taken in between, the
// program cannot listen and ends: try again on another port.
async function startVellora(program, data, env, ca) {
  for (let attempt = 1; attempt <= 3; ++attempt) {
    const port = await freePort();
    writeFileSync(join(data, 'Vellora', 'printer_config.json'), JSON.stringify({ host: '127.0.0.1', port }));
    const child = spawn(join(program, 'Vellora'), [], { env, stdio: 'ignore' });
    if (await logsListening(data, port, child)) {
      await waitForHealth(port, ca);
      return { child, port };
    }
    child.kill('SIGKILL');
  }
  throw new Error('Vellora did not listen on any of three free ports');
}

function waitForHealth(port, ca) {
  const deadline = Date.now() + 20000;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const req = request({ host: '127.0.0.1', port, path: '/health', ca, servername: apiHost, timeout: 1000 }, (res) => {
        res.resume();
        if (res.statusCode === 200) resolve();
        else retry();
      });
      req.on('error', retry);
      req.on('timeout', () => req.destroy());
      req.end();
    };
    const retry = () => (Date.now() > deadline ? reject(new Error('Vellora did not answer /health')) : setTimeout(attempt, 100));
    attempt();
  });
}

const page = (apiUrl) => `<!DOCTYPE html>
<html lang="fr"><head><meta charset="UTF-8"><title>Caisse</title></head>
<body><script>
window.callApi = async () => {
  try {
    const res = await fetch(${JSON.stringify(apiUrl)} + '/print', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ type: 'raw', text: 'Café du matin' }),
    });
    return { reached: true, status: res.status, body: await res.json() };
  } catch (e) {
    return { reached: false, error: String(e) };
  }
};
</script></body></html>`;

let vellora;
let pageServer;
let browser;
let pagePort;

before(async () => {
  const caroot = join(root, 'caroot');
  const program = join(root, 'program');
  const data = join(root, 'data');
  mkdirSync(caroot);
  mkdirSync(program);
  mkdirSync(join(data, 'Vellora'), { recursive: true });
  execFileSync('mkcert', ['-cert-file', join(program, 'cert.pem'), '-key-file', join(program, 'key.pem'),
    apiHost, allowedHost, refusedHost, 'localhost', '127.0.0.1'], { env: { ...process.env, CAROOT: caroot }, stdio: 'ignore' });
  copyFileSync(binary, join(program, 'Vellora'));
  execFileSync('chmod', ['+x', join(program, 'Vellora')]);

  const env = { ...process.env, PROGRAMDATA: data, LOCALAPPDATA: join(root, 'local'), TEMP: join(root, 'temp'),
    // No printer is ever reached: the spooler client finds no server.
    CUPS_SERVER: join(root, 'no-cups.sock') };
  const started = await startVellora(program, data, env, readFileSync(join(caroot, 'rootCA.pem')));
  vellora = started.child;
  const apiPort = started.port;

  const cert = { cert: readFileSync(join(program, 'cert.pem')), key: readFileSync(join(program, 'key.pem')) };
  const html = page(`https://${apiHost}:${apiPort}`);
  pageServer = createHttpsServer(cert, (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise((resolve) => pageServer.listen(0, '127.0.0.1', resolve));
  pagePort = pageServer.address().port;

  // A fresh profile in the temp folder.
  browser = await chromium.launchPersistentContext(join(root, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--ignore-certificate-errors', '--disable-dev-shm-usage',
      // Pages keep their port-less origins; everything else resolves nowhere.
      `--host-resolver-rules=MAP ${allowedHost}:443 127.0.0.1:${pagePort}, MAP ${refusedHost}:443 127.0.0.1:${pagePort}, ` +
        `MAP ${apiHost} 127.0.0.1, MAP * ~NOTFOUND`,
    ],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (pageServer) pageServer.close();
  if (vellora) vellora.kill('SIGTERM');
  rmSync(root, { recursive: true, force: true });
});

async function callFrom(host) {
  const tab = await browser.newPage();
  const console = [];
  tab.on('console', (message) => console.push(message.text()));
  try {
    await tab.goto(`https://${host}/`);
    assert.equal(await tab.evaluate(() => window.location.origin), `https://${host}`);
    const result = await tab.evaluate(() => window.callApi());
    return { ...result, console: console.join('\n') };
  } finally {
    await tab.close();
  }
}

test('a page from an allowed origin posts JSON and reads the answer', async () => {
  const result = await callFrom(allowedHost);
  assert.equal(result.reached, true, result.error);
  assert.equal(result.body.status, 'error');
  assert.equal(result.status, 400);
  assert.equal(result.body.message, "Aucune imprimante par défaut configurée et aucun ID d'imprimante spécifié");
});

test('the same page from a refused origin is blocked by the browser', async () => {
  const result = await callFrom(refusedHost);
  assert.equal(result.reached, false);
  assert.match(result.error, /TypeError/);
  // Blocked for its origin, not for want of a network path: the allowed page used the same one.
  assert.match(result.console, /blocked by CORS policy/);
});
