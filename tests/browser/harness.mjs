// Starts Debian's chromium through playwright-core and opens the settings page in it, recording
// what a test checks afterwards: console messages, page errors and every request's address.
import { existsSync } from 'node:fs';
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
