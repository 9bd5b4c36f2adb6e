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
//   firefox-client CODE PLATFORM_WEB_DOMAIN PORT PAGE_PORT SCRIPT
//     the client check in Debian's firefox-esr (remote protocol WebDriver
//     BiDi), the page at https://<domain>:PAGE_PORT taken for a public
//     address; its policies are whatever the machine gives it;
//   firefox-policies PLATFORM_WEB_DOMAIN [CERTIFICATE]
//     firefox-esr reports its enterprise policies active (what about:policies
//     shows), with SkipDomains naming the domain, and CERTIFICATE installed.
// Every host name but the mapped ones resolves nowhere (Firefox: to
// 127.0.0.1): nothing leaves the machine.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:https';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
function pageServer(pageHost, pageScript) {
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
    '-subj', `/CN=${pageHost}`, '-addext', `subjectAltName=DNS:${pageHost}`,
    '-keyout', join(root, 'page-key.pem'), '-out', join(root, 'page-cert.pem')], { stdio: 'ignore' });
  return createServer({ cert: readFileSync(join(root, 'page-cert.pem')), key: readFileSync(join(root, 'page-key.pem')) },
    (req, res) => {
      if (req.url === '/assets/vellora.js') {
        res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8' });
        return res.end(pageScript);
      }
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><title>Caisse</title>' +
        (pageScript ? '<script src="/assets/vellora.js"></script>' : '') + '</head><body></body></html>');
    });
}

async function publicPage(webDomain, pageScript = '') {
  const pageHost = webDomain;
  const server = pageServer(pageHost, pageScript);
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
      const answer = { code: found.code, message: found.message, permission: found.permission, seconds };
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

// Debian's firefox-esr, headless, in a fresh profile, driven through WebDriver
// BiDi. Every name resolves to 127.0.0.1 and its background services are
// off. systemAccess lets scripts run in its own windows (Services.*).
async function launchFirefox(prefs, systemAccess = false) {
  const { ws: WebSocket } = await import(join(repo, 'node_modules', 'playwright-core', 'lib', 'utilsBundle.js'));
  const profile = mkdtempSync(join(root, 'firefox-'));
  const all = {
    'network.dns.forceResolve': '127.0.0.1', 'network.trr.mode': 5, 'app.update.enabled': false,
    'app.update.auto': false, 'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false, 'browser.safebrowsing.downloads.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false, 'datareporting.healthreport.uploadEnabled': false,
    'toolkit.telemetry.enabled': false, 'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false, 'extensions.update.enabled': false,
    'browser.shell.checkDefaultBrowser': false, 'browser.startup.homepage_override.mstone': 'ignore',
    'services.settings.server': 'http://127.0.0.1:9/', 'browser.region.update.enabled': false,
    ...prefs,
  };
  writeFileSync(join(profile, 'user.js'),
    Object.entries(all).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n'));
  const firefox = spawn('firefox-esr', ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port', '0',
    ...(systemAccess ? ['--remote-allow-system-access'] : [])], { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    const address = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`firefox-esr sans protocole distant : ${text}`)), 60000);
      const read = (d) => {
        text += d;
        const m = text.match(/WebDriver BiDi listening on (ws:\/\/\S+)/);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      };
      firefox.stdout.on('data', read);
      firefox.stderr.on('data', read);
    });
    const socket = new WebSocket(`${address}/session`);
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    let last = 0;
    const pending = new Map();
    socket.on('message', (data) => {
      const m = JSON.parse(String(data));
      if (m.id && pending.has(m.id)) { pending.get(m.id)(m); pending.delete(m.id); }
    });
    const send = (method, params) => new Promise((resolve, reject) => {
      const id = ++last;
      pending.set(id, (m) => (m.type === 'success' ? resolve(m.result) : reject(new Error(`${method} : ${m.message}`))));
      socket.send(JSON.stringify({ id, method, params }));
    });
    await send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: !systemAccess } } });
    const tree = await send('browsingContext.getTree', systemAccess ? { 'moz:scope': 'chrome' } : {});
    const context = tree.contexts[0].context;
    const evaluate = async (expression) => {
      const r = await send('script.evaluate', { expression, target: { context }, awaitPromise: true });
      if (r.type !== 'success') throw new Error(JSON.stringify(r.exceptionDetails));
      return r.result.value;
    };
    const close = async () => { socket.close(); firefox.kill(); };
    return { send, context, evaluate, close };
  } catch (e) {
    firefox.kill();
    throw e;
  }
}

async function firefoxClient(code, webDomain, port, pagePort, scriptFile) {
  const server = await pageServer(webDomain, readFileSync(scriptFile, 'utf8'));
  await new Promise((resolve) => server.listen(Number(pagePort), '127.0.0.1', resolve));
  const firefox = await launchFirefox({ 'network.lna.address_space.public.override': `127.0.0.1:${pagePort}` });
  try {
    await firefox.send('browsingContext.navigate',
      { context: firefox.context, url: `https://${webDomain}:${pagePort}/`, wait: 'complete' });
    const result = JSON.parse(await firefox.evaluate(`(async () => {
      const started = performance.now();
      const found = await Vellora.connect({ port: ${Number(port)} });
      const answer = { code: found.code, message: found.message, permission: found.permission,
                       seconds: (performance.now() - started) / 1000 };
      if (found.client) {
        try { answer.printed = await found.client.print(${JSON.stringify(receipt)}); }
        catch (e) { answer.printed = { error: String(e), status: e.status }; }
      }
      return JSON.stringify(answer);
    })()`));
    assert.equal(result.code, code, JSON.stringify(result));
    assert.ok(result.seconds < 5, `réponse en ${result.seconds} s`);
    if (code === 'ok') assert.equal(result.printed.status, 'success', JSON.stringify(result.printed));
    console.log(`vellora.js dans Firefox : ${JSON.stringify(result)}`);
  } finally {
    await firefox.close();
    server.close();
  }
}

async function firefoxPolicies(webDomain, certificate) {
  const firefox = await launchFirefox({}, true);
  try {
    const seen = JSON.parse(await firefox.evaluate(
      'JSON.stringify({ status: Services.policies.status, active: Services.policies.ACTIVE, ' +
      'policies: Services.policies.getActivePolicies() })'));
    assert.equal(seen.status, seen.active, `politiques non actives : ${JSON.stringify(seen)}`);
    assert.deepEqual(seen.policies.LocalNetworkAccess, { SkipDomains: [webDomain] }, JSON.stringify(seen));
    if (certificate) assert.deepEqual(seen.policies.Certificates, { Install: [certificate] }, JSON.stringify(seen));
    console.log(`about:policies dans Firefox : actives, ${JSON.stringify(seen.policies)}`);
  } finally {
    await firefox.close();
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
  else if (mode === 'firefox-client' && args.length === 5) await firefoxClient(...args);
  else if (mode === 'firefox-policies' && [1, 2].includes(args.length)) await firefoxPolicies(...args);
  else {
    console.error('usage: package_browser_check.mjs lna refused|allowed PLATFORM_WEB_DOMAIN API_URL | ' +
      'client CODE PLATFORM_WEB_DOMAIN PORT [SCRIPT] | trusted URL | home URL CODE | ' +
      'firefox-client CODE PLATFORM_WEB_DOMAIN PORT PAGE_PORT SCRIPT | firefox-policies PLATFORM_WEB_DOMAIN [CERTIFICATE]');
    process.exitCode = 2;
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
