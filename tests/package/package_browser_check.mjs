// Browser checks of the installed package, in Debian's Chromium (headless,
// fresh profile, so the machine's managed policies are all that differs):
//   lna refused|allowed PLATFORM_WEB_DOMAIN API_URL
//     a page served as https://<domain>, marked public, fetches API_URL
//     (a loopback address): Local Network Access refuses it unless a managed
//     policy allows the platform's pages;
//   client CODE PLATFORM_WEB_DOMAIN PORT [SCRIPT]
//     the same public page loads the client (SCRIPT, default the installed
//     service's http://127.0.0.1:PORT/vellora.js, as a web application copies
//     it) and Vellora.connect({port: PORT}) must answer CODE within 5 s; with
//     "ok" the page then prints a receipt through the client;
//   trusted URL
//     URL (https://printer.<loopback host>:<port>/health, mapped to 127.0.0.1)
//     loads with no certificate error and answers {"status": "ok"};
//   home URL CODE
//     the home page at URL shows the diagnosis CODE for this browser.
// Every host name but the mapped ones resolves nowhere: nothing leaves the machine.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:https';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
if (!existsSync(join(repo, 'node_modules', 'playwright-core'))) {
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: repo, stdio: 'inherit' });
}
const { chromium } = await import(join(repo, 'node_modules', 'playwright-core', 'index.mjs'));

const root = mkdtempSync(join(tmpdir(), 'vellora-package-browser-'));
const launch = (args) =>
  chromium.launchPersistentContext(join(root, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: 60000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', ...args],
  });

// Serves a small page as https://<domain> on 127.0.0.1 and opens it in a
// browser that takes that address for a public one; gives the tab, the
// console messages and a close function.
async function publicPage(webDomain, pageScript = '') {
  const pageHost = webDomain;
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
    '-subj', `/CN=${pageHost}`, '-addext', `subjectAltName=DNS:${pageHost}`,
    '-keyout', join(root, 'page-key.pem'), '-out', join(root, 'page-cert.pem')], { stdio: 'ignore' });
  const server = createServer({ cert: readFileSync(join(root, 'page-cert.pem')), key: readFileSync(join(root, 'page-key.pem')) },
    (req, res) => {
      if (req.url === '/assets/vellora.js') {
        res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8' });
        return res.end(pageScript);
      }
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><title>Caisse</title>' +
        (pageScript ? '<script src="/assets/vellora.js"></script>' : '') + '</head><body></body></html>');
    });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const pagePort = server.address().port;
  // The page's own certificate is not what this check is about.
  const browser = await launch(['--ignore-certificate-errors',
    `--ip-address-space-overrides=127.0.0.1:${pagePort}=public`,
    `--host-resolver-rules=MAP ${pageHost}:443 127.0.0.1:${pagePort}, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1`]);
  const tab = await browser.newPage();
  const messages = [];
  tab.on('console', (m) => messages.push(m.text()));
  await tab.goto(`https://${pageHost}/`);
  return { tab, messages, close: async () => { await browser.close(); server.close(); } };
}

async function localNetworkAccess(expect, webDomain, apiUrl) {
  const { tab, messages, close } = await publicPage(webDomain);
  try {
    const result = await tab.evaluate(async (url) => {
      try {
        const res = await fetch(url);
        return { status: res.status, body: await res.json() };
      } catch (e) {
        return { error: String(e) };
      }
    }, apiUrl);
    const logText = messages.join('\n');
    if (expect === 'refused') {
      assert.equal(result.status, undefined, `la requête aurait dû être refusée : ${JSON.stringify(result)}`);
      assert.match(logText, /Permission was denied for this request to access the `loopback` address space/, logText);
    } else {
      assert.equal(result.status, 200, `${JSON.stringify(result)}\n${logText}`);
      assert.equal(result.body.status, 'ok');
    }
    console.log(`accès au réseau local ${expect === 'refused' ? 'refusé' : 'autorisé'} : ${JSON.stringify(result)}`);
  } finally {
    await close();
  }
}

// What the page prints: the only queue (id 0) feeds the fake printer.
const receipt = { type: 'raw', printer_id: 0, text: 'Crème brûlée 6,50 EUR\n' };

async function client(code, webDomain, port, scriptFile) {
  const script = scriptFile ? readFileSync(scriptFile, 'utf8')
    : await (await fetch(`http://127.0.0.1:${port}/vellora.js`)).text();
  const { tab, messages, close } = await publicPage(webDomain, script);
  try {
    const result = await tab.evaluate(async ({ port, receipt, print }) => {
      const started = performance.now();
      const found = await Vellora.connect({ port: Number(port) });
      const seconds = (performance.now() - started) / 1000;
      const answer = { code: found.code, message: found.message, seconds };
      if (print && found.client) {
        try {
          answer.printed = await found.client.print(receipt);
        } catch (e) {
          answer.printed = { error: String(e), status: e.status };
        }
      }
      return answer;
    }, { port, receipt, print: code === 'ok' });
    const logText = messages.join('\n');
    assert.equal(result.code, code, `${JSON.stringify(result)}\n${logText}`);
    assert.ok(result.seconds < 5, `réponse en ${result.seconds} s`);
    assert.ok(result.message && !/[a-z]_[a-z]/.test(result.message), result.message);
    if (code === 'ok') assert.equal(result.printed.status, 'success', JSON.stringify(result.printed));
    console.log(`vellora.js : ${JSON.stringify(result)}`);
  } finally {
    await close();
  }
}

async function trusted(url) {
  const host = new URL(url).hostname;
  const browser = await launch([`--host-resolver-rules=MAP ${host} 127.0.0.1, MAP * ~NOTFOUND`]);
  try {
    const tab = await browser.newPage();
    const res = await tab.goto(url); // a certificate error throws here (net::ERR_CERT_...)
    assert.equal(res.status(), 200);
    assert.equal(JSON.parse(await tab.textContent('body')).status, 'ok');
    console.log(`${url} chargé sans erreur de certificat`);
  } finally {
    await browser.close();
  }
}

// The home page at URL shows the diagnosis CODE of its own browser.
async function home(url, code) {
  const host = new URL(url).hostname;
  const browser = await launch([`--host-resolver-rules=MAP ${host} 127.0.0.1, MAP * ~NOTFOUND`]);
  try {
    const tab = await browser.newPage();
    await tab.goto(url);
    const line = tab.locator('#diagnostic[data-code]');
    await line.waitFor({ timeout: 5000 });
    assert.equal(await line.getAttribute('data-code'), code, await line.textContent());
    console.log(`page d'accueil : ${await line.textContent()}`);
  } finally {
    await browser.close();
  }
}

const [mode, ...args] = process.argv.slice(2);
try {
  if (mode === 'lna' && args.length === 3 && ['refused', 'allowed'].includes(args[0])) await localNetworkAccess(...args);
  else if (mode === 'client' && [3, 4].includes(args.length)) await client(...args);
  else if (mode === 'trusted' && args.length === 1) await trusted(args[0]);
  else if (mode === 'home' && args.length === 2) await home(...args);
  else {
    console.error('usage: package_browser_check.mjs lna refused|allowed PLATFORM_WEB_DOMAIN API_URL | ' +
      'client CODE PLATFORM_WEB_DOMAIN PORT [SCRIPT] | trusted URL | home URL CODE');
    process.exitCode = 2;
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
