// What both viewer tests share: Chromium started on a new, empty profile,
// waiting for a page to be drawn, and the stage's pixels with its data-*
// attributes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is missing: run `npm ci` in tests/viewer (scripts/test.sh does)');
}

// A headless Chromium on a profile of its own (playwright-core passes it as
// --user-data-dir), which the caller removes after closing the browser.
export async function launchChromium(profilePrefix) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = browser.pages()[0] ?? await browser.newPage();
  return { browser, page, profile };
}

export async function openPage(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
}

export async function stagePixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('stage');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, pixels: Array.from(pixels), data: { ...canvas.dataset } };
  });
}
