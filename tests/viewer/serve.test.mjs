// `sprtool serve` on a copy of the examples, its pages driven in headless
// Chromium. Run by ctest: node serve.test.mjs SPRTOOL EXAMPLES_DIR
// (the server converts with the framesmith beside SPRTOOL).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { decodePng } from './png.mjs';
import { launchChromium, openPage, stagePixels } from './pageView.mjs';

const [sprtool, examplesDir] = process.argv.slice(2);
if (!sprtool || !examplesDir) throw new Error('usage: node serve.test.mjs SPRTOOL EXAMPLES_DIR');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sprtool-serve-'));
const dir = path.join(work, 'art');
const frame = (name) => path.join(dir, '1', name);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server, port, output = '', browser, page, profile;
const consoleErrors = [], outsideRequests = [];
const builds = () => output.split('\n').filter((line) => line.startsWith('sprtool serve: build:')).length;

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; server said:\n${output}`);
    await sleep(20);
  }
}

// A request as any client may send it: the path and Host header as given
// (none for null).
function request(requestPath, host = `127.0.0.1:${port}`) {
  return new Promise((resolve, reject) => {
    const options = { host: '127.0.0.1', port, path: requestPath, setHost: host !== null, headers: host === null ? {} : { Host: host } };
    const req = http.request(options, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

const open = (params) => openPage(page, `http://127.0.0.1:${port}/` + (params ? '?' + new URLSearchParams(params) : ''));

const stage = () => stagePixels(page);
const revision = () => page.evaluate(() => Number(document.body.dataset.revision || 0));

// The cell of `sprtool sheet` for a file's action, direction and frame, as RGB rows.
function sheetCell(name, action, direction, frameIndex, ground) {
  const out = path.join(work, `${name}-sheet.png`);
  const printed = execFileSync(path.resolve(sprtool), ['sheet', `${name}.spr`, out, '--ground', ground], { cwd: dir, encoding: 'utf8' });
  const row = printed.split('\n').map((line) => /y=(\d+) cell=(\d+)x(\d+) .* action=(\S+) direction=(\d)/.exec(line))
    .find((m) => m && m[4] === action && Number(m[5]) === direction);
  const image = decodePng(fs.readFileSync(out));
  const [y0, width, height] = [Number(row[1]), Number(row[2]), Number(row[3])];
  const pixels = [];
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      pixels.push(...image.at(frameIndex * width + x, y0 + y).slice(0, 3));
    }
  return { width, height, pixels };
}
const rgb = (shot) => shot.pixels.filter((_, i) => i % 4 !== 3);

before(async () => {
  fs.cpSync(examplesDir, dir, { recursive: true });
  // A file outside DIR, and a link to it inside that looks like a sprite file.
  fs.writeFileSync(path.join(work, 'secret.spr'), 'not for the browser');
  fs.symlinkSync(path.join(work, 'secret.spr'), path.join(dir, 'outside.spr'));
  server = spawn(path.resolve(sprtool), ['serve', dir, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  server.stdout.on('data', (chunk) => { output += chunk; });
  server.stderr.on('data', (chunk) => { output += chunk; });
  port = Number((await until('the address', () => /http:\/\/127\.0\.0\.1:(\d+)\//.exec(output), 10000))[1]);
  await until('the first build', () => builds() >= 1, 60000);

  ({ browser, page, profile } = await launchChromium('sprtool-serve-profile-'));
  page.on('request', (r) => { if (!r.url().startsWith(`http://127.0.0.1:${port}/`) && !r.url().startsWith('blob:')) outsideRequests.push(r.url()); });
  page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) server.kill('SIGKILL');
  fs.rmSync(work, { recursive: true, force: true });
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

test('it listens on 127.0.0.1 only and refuses foreign hosts, paths out of DIR and links', async () => {
  // The kernel's table of listening sockets: the port bound on 127.0.0.1 alone.
  const hex = port.toString(16).toUpperCase().padStart(4, '0');
  const listening = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1).map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length > 3 && f[1].endsWith(':' + hex) && f[3] === '0A').map((f) => f[1]);
  assert.deepEqual(listening, [`0100007F:${hex}`]);
  assert.ok(!fs.readFileSync('/proc/net/tcp6', 'utf8').includes(':' + hex + ' 00000000000000000000000000000000:0000 0A'));

  assert.equal((await request('/index.json')).status, 200);
  assert.equal((await request('/index.json', `localhost:${port}`)).status, 200);
  for (const host of ['attacker.example', `attacker.example:${port}`, `127.0.0.1.attacker.example:${port}`, null])
    assert.equal((await request('/index.json', host)).status, 403, `Host: ${host}`);
  for (const target of ['/../etc/passwd', '/..%2f..%2fetc/passwd', '//etc/passwd', '/etc/passwd', '/gg01.txt',
    '/sprite.json?file=../art/gg01', '/sprite.json?file=%2Fetc%2Fpasswd', '/sprite.json?file=outside',
    '/sprite.json?file=.built-from', '/action.json?file=../art/gg01&action=Idle&half=0',
    '/action.json?file=gg01&action=..%2F..%2Fetc%2Fpasswd&half=0', '/action.json?file=gg01&action=Idle&half=2',
    '/action.json?file=gg01&action=Idle&half=0&revision=0-0-0']) {
    const answer = await request(target);
    assert.ok(answer.status === 400 || answer.status === 404, `${target}: ${answer.status}`);
    assert.ok(!answer.body.includes('not for the browser'), target);
  }
  assert.ok(!(await request('/index.json')).body.includes('outside'), 'the link is not listed');
});

test('the index lists every sprite and follows the folder', async () => {
  await open();
  const names = () => page.$$eval('#file-list a', (links) => links.map((a) => a.textContent));
  assert.deepEqual(await names(), ['gc004', 'gg01', 'gp05', 'gu03', 'gx02']);
  // A sprite file of its own (no script) shows up in the open index.
  fs.copyFileSync(path.join(dir, 'gg01.spr'), path.join(dir, 'lone.spr'));
  await until('lone in the index', async () => (await names()).includes('lone'), 2000);
});

test('a paused cell equals the sheet cell', async () => {
  await open({ file: 'gu03', action: 'Attack', direction: 3, frame: 1, zoom: 1, ground: 'checker', overlays: 'none', paused: 1 });
  const shot = await stage();
  const cell = sheetCell('gu03', 'Attack', 3, 1, 'checker');
  assert.deepEqual([shot.width, shot.height], [cell.width, cell.height]);
  assert.deepEqual(rgb(shot), cell.pixels);
  assert.deepEqual(shot.data, { file: 'gu03', action: 'Attack', direction: '3', frame: '1', step: shot.data.step });
});

test('a frame file rewritten shows in the open page within 2 s, the view kept', async () => {
  const params = { file: 'gg01', action: 'Idle', direction: 0, frame: 0, zoom: 1, ground: '336699', overlays: 'none', paused: 1 };
  await open(params);
  const address = page.url();
  const before = await stage();
  const seen = await revision();
  const start = Date.now();
  fs.copyFileSync(frame('gg01a.1.tif'), frame('gg01a.0.tif'));
  await until('the redraw', async () => (await revision()) > seen, 2000);
  assert.ok(Date.now() - start <= 2000);
  const shot = await stage();
  assert.notDeepEqual(shot.pixels, before.pixels, 'the new colours show');
  assert.deepEqual(rgb(shot), sheetCell('gg01', 'Idle', 0, 0, '336699').pixels);
  assert.deepEqual(shot.data, before.data);
  assert.equal(page.url(), address, 'the view is kept');
});

test('a broken script shows its finding beside the last good picture, and mended the picture returns', async () => {
  await open({ file: 'gu03', action: 'Move', direction: 2, frame: 1, zoom: 2, overlays: 'none', paused: 1 });
  const good = await stage();
  const script = path.join(dir, 'gu03.txt');
  const text = fs.readFileSync(script, 'utf8');
  const seen = await revision();
  fs.writeFileSync(script, text.replace('UNIT_SPRITE_MOVE', 'UNIT_SPRITE_MOOVE'));
  await until('the finding', () => page.isVisible('#findings'), 5000);
  const finding = await page.textContent('#findings-text');
  assert.match(finding, /gu03\.txt:\d+:\d+: /);
  assert.ok(output.includes(finding.split('\n')[0]), 'the same text as on the terminal');
  await until('the redraw', async () => (await revision()) > seen, 2000);
  assert.deepEqual((await stage()).pixels, good.pixels, 'the last good picture stays');

  const broken = await revision();
  fs.writeFileSync(script, text);
  await until('the finding gone', async () => !(await page.isVisible('#findings')), 5000);
  await until('the redraw', async () => (await revision()) > broken, 2000);
  const mended = await stage();
  assert.deepEqual(mended.pixels, good.pixels);
  assert.deepEqual(mended.data, good.data);
});

test('fifty saves in one second give one rebuild or a few, and the last picture', async () => {
  await open({ file: 'gg01', action: 'Idle', direction: 0, frame: 0, zoom: 1, ground: 'checker', overlays: 'none', paused: 1 });
  const frames = [fs.readFileSync(frame('gg01a.2.tif')), fs.readFileSync(frame('gg01a.3.tif'))];
  const buildsBefore = builds();
  for (let save = 0; save < 50; save++) {
    fs.writeFileSync(frame('gg01a.0.tif'), frames[save % 2]);
    await sleep(20);
  }
  const expected = sheetCell.bind(null, 'gg01', 'Idle', 0, 0, 'checker');
  await sleep(1500);
  const rebuilds = builds() - buildsBefore;
  assert.ok(rebuilds >= 1 && rebuilds <= 4, `${rebuilds} rebuilds`);
  assert.equal(server.exitCode, null, 'still serving');
  await until('the last picture', async () => JSON.stringify(rgb(await stage())) === JSON.stringify(expected().pixels), 2000);
});

test('the page fixes', async (t) => {
  await t.test('on a narrow window the panel wraps below, never over the stage', async () => {
    await page.setViewportSize({ width: 800, height: 700 });
    await open({ file: 'gu03', action: 'Attack', direction: 3, zoom: 8, paused: 1 });
    const box = (selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
    const [stageBox, panel] = [await box('#stage-box'), await box('aside')];
    const overlap = stageBox[0] < panel[2] && panel[0] < stageBox[2] && stageBox[1] < panel[3] && panel[1] < stageBox[3];
    assert.ok(!overlap, `stage ${stageBox} panel ${panel}`);
    await page.setViewportSize({ width: 1280, height: 900 });
  });

  await t.test('labels of points that sit close are placed apart', async () => {
    await open({ file: 'gu03', action: 'Attack', direction: 3, zoom: 1, overlays: 'fire,work', paused: 1, frame: 1 });
    const boxes = await page.evaluate(() => document.getElementById('stage').labelBoxes);
    assert.ok(boxes.length >= 3);
    assert.ok(boxes.some((box) => box.y !== box.wanted), 'the fire and work points here sit close enough to move a label');
    for (const a of boxes)
      for (const b of boxes)
        if (a !== b && a.label !== b.label)
          assert.ok(!(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height), `${a.label} over ${b.label}`);
  });

  await t.test('Space plays and pauses whichever button was clicked last', async () => {
    await open({ file: 'gu03', action: 'Move', direction: 4, zoom: 2 });
    await page.click('#step-forward');
    assert.match(page.url(), /paused=1/);
    const step = (await stage()).data.step;
    await page.keyboard.press(' ');
    assert.doesNotMatch(page.url(), /paused=1/, 'playing again');
    await page.keyboard.press(' ');
    assert.match(page.url(), /paused=1/);
    assert.notEqual(await page.textContent('#play'), 'Pause');
    assert.ok(step !== undefined);
  });

  await t.test('the frame label counts as the buttons do', async () => {
    await open({ file: 'gg01', action: 'Idle', zoom: 1, paused: 1, frame: 0 });
    for (const f of ['0', '3']) {
      await page.click(`#frames button[data-frame="${f}"]`);
      assert.equal(await page.textContent('#frames button[aria-pressed="true"]'), f);
      assert.match(await page.textContent('#label-frame'), new RegExp(`^frame ${f} \\(0 to 3\\)`));
    }
  });

  await t.test('the colour swatch shows only with a colour ground', async () => {
    await open({ file: 'gg01', ground: 'checker' });
    assert.equal(await page.isVisible('#ground-colour'), false);
    await page.selectOption('#ground-kind', 'colour');
    assert.equal(await page.isVisible('#ground-colour'), true);
    await open({ file: 'gg01', ground: '336699' });
    assert.equal(await page.isVisible('#ground-colour'), true);
  });

  await t.test('a button copies the view address', async () => {
    await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: `http://127.0.0.1:${port}` });
    await open({ file: 'gu03', action: 'Victory', direction: 5, zoom: 3, paused: 1, frame: 1 });
    await page.click('#copy-address');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, page.url());
    assert.match(copied, /file=gu03&action=Victory&direction=5&frame=1/);
  });
});

test('no request leaves the server and nothing is logged as an error', () => {
  assert.deepEqual(outsideRequests, []);
  assert.deepEqual(consoleErrors, []);
});

test('SIGINT ends the server within 1 s with status 0, mid-rebuild, leaving no temporary file', async () => {
  await page.close();
  const seen = builds();
  fs.appendFileSync(path.join(dir, 'gu03.txt'), '\n');
  await sleep(250); // the debounce has passed: the conversion runs
  const start = Date.now();
  const ended = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  server.kill('SIGINT');
  const { code, signal } = await ended;
  assert.ok(Date.now() - start <= 1000, `${Date.now() - start} ms`);
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
  assert.ok(builds() <= seen + 1);
  const hidden = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      if (entry.name.startsWith('.') && entry.name !== '.built-from') hidden.push(path.join(folder, entry.name));
      if (entry.isDirectory()) walk(path.join(folder, entry.name));
    }
  };
  walk(dir);
  assert.deepEqual(hidden, []);
});
