// Browser checks of the installed package, in Debian's Chromium (headless,
// fresh profile, so the machine's managed policies are all that differs):
//   lna refused|allowed PLATFORM_WEB_DOMAIN API_URL
//     a page served as https://<domain>, marked public, fetches API_URL
//     (a loopback address): Local Network Access refuses it unless a managed
//     policy allows the platform's pages;
//   trusted URL
//     URL (https://printer.<loopback host>:<port>/health, mapped to 127.0.0.1)
//     loads with no certificate error and answers {"status": "ok"}.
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

async function localNetworkAccess(expect, webDomain, apiUrl) {
  const pageHost = webDomain;
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
    '-subj', `/CN=${pageHost}`, '-addext', `subjectAltName=DNS:${pageHost}`,
    '-keyout', join(root, 'page-key.pem'), '-out', join(root, 'page-cert.pem')], { stdio: 'ignore' });
  const server = createServer({ cert: readFileSync(join(root, 'page-cert.pem')), key: readFileSync(join(root, 'page-key.pem')) },
    (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><title>Caisse</title></head><body></body></html>');
    });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const pagePort = server.address().port;
  // The page's own certificate is not what this check is about.
  const browser = await launch(['--ignore-certificate-errors',
    `--ip-address-space-overrides=127.0.0.1:${pagePort}=public`,
    `--host-resolver-rules=MAP ${pageHost}:443 127.0.0.1:${pagePort}, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1`]);
  try {
    const tab = await browser.newPage();
    const messages = [];
    tab.on('console', (m) => messages.push(m.text()));
    await tab.goto(`https://${pageHost}/`);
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
    await browser.close();
    server.close();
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

const [mode, ...args] = process.argv.slice(2);
try {
  if (mode === 'lna' && args.length === 3 && ['refused', 'allowed'].includes(args[0])) await localNetworkAccess(...args);
  else if (mode === 'trusted' && args.length === 1) await trusted(args[0]);
  else {
    console.error('usage: package_browser_check.mjs lna refused|allowed PLATFORM_WEB_DOMAIN API_URL | trusted URL');
    process.exitCode = 2;
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
