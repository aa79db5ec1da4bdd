// Starts Debian's chromium through playwright-core and opens the settings page in it, recording
// what a test checks afterwards: console messages, page errors and every request's address.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.VT_CHROMIUM || '/usr/bin/chromium';
export const WEB_DIR = process.env.VT_WEB_DIR;
export const DATA_DIR = process.env.VT_TEST_DATA_DIR;
export const OUT_DIR = process.env.VT_OUTPUT_DIR;
export const haveChromium = existsSync(CHROMIUM);

export function launch() {
  return chromium.launch({
    executablePath: CHROMIUM,
    timeout: 30000,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'],
  });
}

// Opens `url` in a fresh context; `ready` waits until the first state is drawn.
export async function open(browser, url, { width = 1180, height = 860, ready = true } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  // Every text the toast shows, in order: one action can show two toasts in quick succession,
  // faster than a poll of the toast itself would see the first.
  await context.addInitScript(() => {
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.target.classList && r.target.classList.contains('toast')) {
          for (const n of r.addedNodes) if (n.nodeType === Node.TEXT_NODE) window.__toasts.push(n.data);
        }
      }
    }).observe(document, { subtree: true, childList: true });
  });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const seen = { console: [], errors: [], urls: [] };
  page.on('console', (m) => seen.console.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  page.on('request', (r) => seen.urls.push(r.url()));
  await page.goto(url);
  if (ready) await page.waitForFunction(() => typeof saved !== 'undefined' && saved !== null);
  return { context, page, seen };
}

// The draft and the saved settings as the page holds them.
export const draft = (page) => page.evaluate(() => S);
export const savedSettings = (page) => page.evaluate(() => saved);
export const barShown = (page) => page.locator('#savebar').isVisible();

// The program itself (`vistane --settings`) in a temporary data folder, over a simulated
// desktop in the same folder. Its page address comes from "settings-url.txt"; its settings are
// the folder's "settings.json", its content the folder's "store.json".
export const PROGRAM = process.env.VT_PROGRAM;

async function startServer(program, args) {
  const dir = mkdtempSync(join(tmpdir(), 'vt-page-'));
  const settingsFile = join(dir, 'settings.json');
  const child = spawn(program, args, {
    cwd: dir,
    env: { ...process.env, VISTANE_DATA_DIR: dir, VT_SIM_DESKTOP: join(dir, 'sim-desktop'),
      VT_NO_BROWSER: '1', VT_SETTINGS_PORT: '0',
      // A screen saver started by the page ends by itself, as if a key had been pressed.
      VT_SAVER_MS: '2000' },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const ended = new Promise((ok) => child.once('exit', ok));
  const urlFile = join(dir, 'local', 'settings-url.txt');
  for (let i = 0; i < 400 && !existsSync(urlFile) && child.exitCode === null; i++) {
    await new Promise((ok) => setTimeout(ok, 25));
  }
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const late = setTimeout(() => child.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(late);
    }
    rmSync(dir, { recursive: true, force: true });
  };
  if (!existsSync(urlFile)) {
    await stop();
    throw new Error(`${program} wrote no settings address`);
  }
  return {
    url: readFileSync(urlFile, 'utf8'),
    dir,
    settings: () => JSON.parse(readFileSync(settingsFile, 'utf8')),
    store: () => JSON.parse(readFileSync(join(dir, 'store.json'), 'utf8')),
    stop,
  };
}

export const startProgram = () => startServer(PROGRAM, ['--settings']);
