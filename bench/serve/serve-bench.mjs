// Times what a modder waits for: `sprtool view` writing the page of a large
// unit, a good and an effect; `sprtool serve`'s index of a folder of 100
// units; and the served page of the large unit, from the first request until
// Chromium shows it. A benchmark, not a test: it prints the times.
// Usage: node bench/serve/serve-bench.mjs SPRTOOL EXAMPLES_DIR
// (playwright-core from tests/viewer: run `npm ci` there first).
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [sprtool, examples] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!sprtool || !examples) throw new Error('usage: node serve-bench.mjs SPRTOOL EXAMPLES_DIR');
const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(path.join(here, '../../tests/viewer/package.json'))('playwright-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sprtool-serve-bench-'));
const seconds = (start) => ((performance.now() - start) / 1000).toFixed(3);
const build = (dir) => execFileSync(sprtool, ['build', '--quiet', dir], { stdio: 'ignore' });

// Three sprites: a 16-frame 128x128 unit (made from the example unit), a good, an effect.
const three = path.join(work, 'three');
fs.mkdirSync(three);
for (const name of ['gg01.txt', 'gx02.txt', '1', '2']) fs.cpSync(path.join(examples, name), path.join(three, name), { recursive: true });
execFileSync('python3', [path.join(here, 'make_big_unit.py'), examples, three, '40']);
build(three);
// A hundred units, each the example unit under its own number.
const hundred = path.join(work, 'hundred');
fs.mkdirSync(hundred);
const script = fs.readFileSync(path.join(examples, 'gu03.txt'), 'utf8');
for (let id = 0; id < 100; id++) {
  const name = `gu${String(id).padStart(2, '0')}`;
  fs.writeFileSync(path.join(hundred, `${name}.txt`), script.replaceAll('./3/', `./${id}/`));
  fs.mkdirSync(path.join(hundred, String(id)));
  for (const file of fs.readdirSync(path.join(examples, '3')))
    fs.copyFileSync(path.join(examples, '3', file), path.join(hundred, String(id), file.replace('gu03', name)));
}
build(hundred);

const viewTimes = [];
for (let run = 0; run < 3; run++) {
  const start = performance.now();
  execFileSync(sprtool, ['view', three, '-o', path.join(work, 'three.html')]);
  viewTimes.push(seconds(start));
}
console.log(`sprtool view, three sprites (${(fs.statSync(path.join(three, 'gu40.spr')).size / 1e6).toFixed(1)} MB unit): ${viewTimes.join(' s, ')} s`);

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
async function served(dir, address, what) {
  const server = spawn(sprtool, ['serve', dir, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  server.stdout.on('data', (chunk) => { output += chunk; });
  while (!/127\.0\.0\.1:\d+/.test(output)) await new Promise((resolve) => setTimeout(resolve, 20));
  const port = /127\.0\.0\.1:(\d+)/.exec(output)[1];
  await new Promise((resolve) => setTimeout(resolve, 500)); // its first look finds everything built
  const page = await browser.newPage();
  const start = performance.now();
  await page.goto(`http://127.0.0.1:${port}/${address}`);
  await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
  console.log(`sprtool serve, ${what}, first request to shown: ${seconds(start)} s`);
  await page.close();
  server.kill('SIGINT');
  await new Promise((resolve) => server.on('exit', resolve));
}
await served(hundred, '', 'index of 100 units');
await served(three, '?file=gu40&action=Move&direction=3&zoom=2', 'page of the 16-frame 128x128 unit');
await browser.close();
fs.rmSync(work, { recursive: true, force: true });
