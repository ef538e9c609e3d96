// What the viewer's tests share: the tool run as `vmrb view`, and headless
// Chromium driven over the DevTools protocol by puppeteer-core (from the
// page's own node_modules; it downloads no browser).
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, '..', '..');
export const tool = process.env.VMRB_TOOL || join(root, 'build', 'release', 'bin', 'vmrb');
export const examples = join(root, 'examples');

/// The Chromium to drive: $VMRB_CHROMIUM, else the first of the usual
/// names on PATH; null when there is none.
export function findChromium() {
  if (process.env.VMRB_CHROMIUM) return process.env.VMRB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch { /* not here */ }
    }
  }
  return null;
}

export function loadPuppeteer() {
  try {
    return createRequire(join(root, 'web', 'package.json'))('puppeteer-core');
  } catch {
    return null;
  }
}

/// Starts `vmrb view FILE ARGS --no-browser`; resolves once it printed its
/// link, to { child, url, port, token, origin, stderr() }.
export function startViewer(file, args = [], extraEnv = {}) {
  const child = spawn(tool, ['view', file, '--no-browser', ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '', ...extraEnv },
  });
  let out = '', err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`vmrb view printed no link in time: ${err}`)), 60000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(http:\/\/([^/]+):(\d+))\/\?token=([0-9a-f]+)\n/);
      if (!m) return;
      clearTimeout(timer);
      resolve({ child, exited, url: m[0].trim(), origin: m[1], port: Number(m[3]), token: m[4], stderr: () => err });
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`vmrb view ended with ${code} before printing a link: ${err}`)); });
  });
}

export function stopViewer(viewer) {
  if (viewer.child.exitCode === null && viewer.child.signalCode === null) viewer.child.kill('SIGINT');
  return viewer.exited;
}

/// Headless Chromium with software WebGL, as the machines here have no GPU.
export async function launchBrowser(width = 1200, height = 800) {
  const puppeteer = loadPuppeteer();
  const userDataDir = mkdtempSync(join(tmpdir(), 'vmrb-view-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--window-size=${width},${height}`];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, args, userDataDir, protocolTimeout: 300000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(userDataDir, { recursive: true, force: true }); };
  return browser;
}

/// Opens the viewer's link in a new page and waits until it has drawn.
export async function openPage(browser, viewer, width = 1200, height = 800) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(viewer.url);
  await page.waitForFunction(() => ['ready', 'complete', 'failed'].includes(document.body.dataset.state), { timeout: 120000 });
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state === 'failed') throw new Error(`the page failed: ${await page.$eval('#status', (e) => e.textContent)} ${problems}`);
  return page;
}

/// Why the browser tests cannot run here, or null when they can.
export function skipReason() {
  if (!findChromium()) return 'no Chromium on PATH (Debian package chromium; or set VMRB_CHROMIUM)';
  if (!loadPuppeteer()) return 'puppeteer-core is not installed (npm ci in web/)';
  return null;
}
