// The page `sprtool view` writes, driven in headless Chromium from file://.
// Run by ctest: node viewer.test.mjs SPRTOOL EXAMPLES_DIR [SCREENSHOT.png]
// (the converted examples are made with `sprtool build`, which runs the
// framesmith beside SPRTOOL).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { decodePng } from './png.mjs';
import { launchChromium, openPage, stagePixels } from './pageView.mjs';

const [sprtool, examplesDir, screenshotPath] = process.argv.slice(2);
if (!sprtool || !examplesDir) throw new Error('usage: node viewer.test.mjs SPRTOOL EXAMPLES_DIR [SCREENSHOT.png]');

const HOSTILE = '<img src=x onerror=alert(1)>';
const GROUNDS = ['checker', '336699'];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sprtool-view-'));
const run = (args, cwd = work) => execFileSync(path.resolve(sprtool), args, { cwd, encoding: 'utf8' });

// The sheet's cells, by file, size and ground: the PNG and its printed layout.
const sheets = new Map();
function sheet(name, half, ground) {
  const key = `${name}/${half}/${ground}`;
  if (!sheets.has(key)) {
    const out = `${key.replaceAll('/', '-')}.png`;
    const args = ['sheet', `${name}.spr`, out, '--ground', ground, ...(half ? ['--half'] : [])];
    const layout = run(args).split('\n').filter((l) => l.startsWith('row ')).map((line) => {
      const m = /y=(\d+) cell=(\d+)x(\d+) hot=(\d+),(\d+) frames=(\d+) action=(\S+) direction=(\d)/.exec(line);
      return { y: +m[1], width: +m[2], height: +m[3], frames: +m[6], action: m[7], direction: +m[8] };
    });
    sheets.set(key, { image: decodePng(fs.readFileSync(path.join(work, out))), layout });
  }
  return sheets.get(key);
}

let browser, page, profile;
const events = { requests: [], consoleErrors: [], dialogs: [] };
const pageUrl = (params) => pathToFileURL(path.join(work, 'index.html')).href + (params ? '?' + new URLSearchParams(params) : '');

const open = (params) => openPage(page, pageUrl(params));

const stage = () => stagePixels(page);

const stagePixel = (shot, x, y) => shot.pixels.slice((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3);
const info = (name) => JSON.parse(run(['info', `${name}.spr`, '--json']));

before(async () => {
  fs.cpSync(examplesDir, work, { recursive: true });
  run(['build', '--quiet']);
  fs.copyFileSync(path.join(work, 'gg01.spr'), path.join(work, `${HOSTILE}.spr`));
  run(['view', '.', '-o', 'index.html']);
  ({ browser, page, profile } = await launchChromium('sprtool-view-profile-'));
  page.on('request', (request) => events.requests.push(request.url()));
  page.on('console', (message) => { if (message.type() === 'error') events.consoleErrors.push(message.text()); });
  page.on('pageerror', (error) => events.consoleErrors.push(String(error)));
  page.on('dialog', (dialog) => { events.dialogs.push(dialog.message()); dialog.dismiss(); });
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

describe('a paused view at zoom 1 is the sheet cell', () => {
  const ALL = [0, 1, 2, 3, 4, 5, 6, 7];
  // file, action, directions, frames, sizes, grounds: every kind, all eight
  // directions of both faced kinds, both sizes and both grounds.
  const cases = [
    ['gu03', 'Move', ALL, [1], [false], ['checker']],
    ['gu03', 'Move', ALL, [0], [true], ['336699']],
    ['gu03', 'Attack', [1, 5], [1], [false, true], GROUNDS],
    ['gu03', 'Work', [7], [0], [true], ['checker']],
    ['gu03', 'Victory', [0], [1], [false], ['336699']],
    ['gc004', 'Idle', [0], [0], [false, true], GROUNDS],
    ['gg01', 'Idle', [0], [0, 3], [false, true], ['checker']],
    ['gp05', 'Move', ALL, [1], [false], ['336699']],
    ['gp05', 'Move', [2, 5, 6], [0], [true], ['checker']],
    ['gx02', 'Effect', [0], [0, 2], [false, true], GROUNDS],
    ['gx02', 'Flash', [0], [2], [true], ['336699']],
  ];
  for (const [name, action, directions, frames, sizes, grounds] of cases) {
    test(`${name} ${action} ${directions.length > 4 ? 'in every direction' : ''}`, async () => {
      for (const half of sizes) {
        for (const ground of grounds) {
          const { image, layout } = sheet(name, half, ground);
          for (const direction of directions) {
            for (const frame of frames) {
              await open({ file: name, action, direction, frame, half: half ? 1 : 0, zoom: 1, ground, overlays: 'none', paused: 1 });
              const shot = await stage();
              const where = `${name} ${action} direction ${direction} frame ${frame} ${half ? 'half' : 'full'} ${ground}`;
              const row = layout.find((r) => r.action === action && r.direction === direction);
              assert.ok(row, `the sheet has a row for ${where}`);
              assert.deepEqual([shot.width, shot.height], [row.width, row.height], `cell size of ${where}`);
              assert.deepEqual(shot.data, { file: name, action, direction: String(direction), frame: String(frame), step: shot.data.step }, where);
              for (let y = 0; y < row.height; y++) {
                for (let x = 0; x < row.width; x++) {
                  const expected = Array.from(image.at(frame * row.width + x, row.y + y).slice(0, 3));
                  const actual = stagePixel(shot, x, y);
                  if (expected.join() !== actual.join())
                    assert.fail(`${where}: pixel ${x},${y} is ${actual}, the sheet has ${expected}`);
                }
              }
            }
          }
        }
      }
    });
  }
});

describe('overlays', () => {
  const HOT = [255, 0, 255];
  const FIRE = [255, 48, 48];
  test('the crosshair sits on the hot point and fire points where info puts them, mirrored for 5 to 7', async () => {
    const report = info('gu03');
    const move = report.actions.find((a) => a.name === 'Move');
    const zoom = 4;
    const { layout } = sheet('gu03', false, 'checker');
    for (const direction of [2, 6]) {
      await open({ file: 'gu03', action: 'Move', direction, frame: 0, zoom, overlays: 'hot,fire', paused: 1 });
      const shot = await stage();
      const row = layout.find((r) => r.action === 'Move' && r.direction === direction);
      const hotLine = run(['sheet', 'gu03.spr', 'hot.png']).split('\n').find((l) => l.includes(`action=Move direction=${direction} `));
      const [, hotX, hotY] = /hot=(\d+),(\d+)/.exec(hotLine).map(Number);
      const centre = (v) => v * zoom + zoom / 2;
      assert.equal(shot.width, row.width * zoom);
      assert.deepEqual(stagePixel(shot, centre(hotX), centre(hotY)), HOT, `crosshair centre, direction ${direction}`);
      assert.deepEqual(stagePixel(shot, centre(hotX) + 3 * zoom, centre(hotY)), HOT);
      assert.deepEqual(stagePixel(shot, centre(hotX), centre(hotY) - 3 * zoom), HOT);

      // Fire point set 0 of the stored facing, measured from its hot point; mirrored it swaps sides.
      const facing = direction <= 4 ? direction : 8 - direction;
      const fire = report.firePoints[0][facing];
      const hot = move.hotPoints[facing];
      const dx = direction <= 4 ? fire.x - hot.x : hot.x - fire.x;
      assert.deepEqual(stagePixel(shot, centre(hotX + dx), centre(hotY + fire.y - hot.y)), FIRE, `fire point 0, direction ${direction}`);
    }
  });

  test('a missing frame is hatched as the sheet marks it', async () => {
    // A good whose second frame image is gone: framesmith keeps an empty entry.
    const dir = fs.mkdtempSync(path.join(work, 'missing-'));
    fs.copyFileSync(path.join(work, 'gg01.txt'), path.join(dir, 'gg01.txt'));
    fs.cpSync(path.join(work, '1'), path.join(dir, '1'), { recursive: true });
    fs.rmSync(path.join(dir, '1', 'gg01a.1.tif'));
    // check reports the missing frame, so the build fails, but the sprite is still written.
    assert.throws(() => run(['build', '--quiet'], dir), (error) => error.status === 1);
    run(['view', 'gg01.spr', '-o', 'page.html'], dir);
    run(['sheet', 'gg01.spr', 'sheet.png'], dir);
    const image = decodePng(fs.readFileSync(path.join(dir, 'sheet.png')));
    await page.goto(pathToFileURL(path.join(dir, 'page.html')).href + '?frame=1&zoom=1&overlays=missing&paused=1');
    await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
    const shot = await stage();
    let red = 0;
    for (let y = 0; y < shot.height; y++) {
      for (let x = 0; x < shot.width; x++) {
        const expected = Array.from(image.at(shot.width + x, y).slice(0, 3));
        assert.deepEqual(stagePixel(shot, x, y), expected, `pixel ${x},${y}`);
        if (expected.join() === '255,0,0') red++;
      }
    }
    assert.ok(red > 50, 'the missing frame is hatched in red');
  });
});

describe('playback', () => {
  // Records (time, step, frame) every time the stage's picture changes.
  // Opened paused; the watch presses play once it is listening.
  async function watch(ms) {
    return page.evaluate((ms) => new Promise((resolve) => {
      const stage = document.getElementById('stage');
      const seen = [{ t: performance.now(), step: stage.dataset.step, frame: stage.dataset.frame }];
      const observer = new MutationObserver(() => {
        const last = seen[seen.length - 1];
        if (last.step !== stage.dataset.step || last.frame !== stage.dataset.frame)
          seen.push({ t: performance.now(), step: stage.dataset.step, frame: stage.dataset.frame });
      });
      observer.observe(stage, { attributes: true });
      document.getElementById('play').click();
      setTimeout(() => { observer.disconnect(); resolve(seen); }, ms);
    }), ms);
  }

  test('steps follow the record order and timing, with the pause between passes', async () => {
    // gg01 Idle: a loop of 4 steps in 400 ms, then a 1000 ms pause.
    const anim = info('gg01').actions[0].animation;
    const stepMs = anim.playbackTime / anim.steps;
    await open({ file: 'gg01', zoom: 1, frame: 0, paused: 1 });
    const seen = await watch(2 * (anim.playbackTime + anim.delay) + 300);
    const steps = seen.map((s) => Number(s.step));
    assert.deepEqual(steps.slice(0, 9), [0, 1, 2, 3, 0, 1, 2, 3, 0], 'order of the steps');
    seen.forEach((s) => assert.equal(Number(s.frame), anim.frameOrder[Number(s.step)]));
    const durations = seen.slice(1).map((s, i) => s.t - seen[i].t);
    const tolerance = 80;
    // After the last step the pass pauses on step 0 for the delay, then starts again with step 0.
    const expected = [stepMs, stepMs, stepMs, stepMs, anim.delay + stepMs, stepMs, stepMs];
    expected.forEach((ms, i) => assert.ok(Math.abs(durations[i] - ms) < tolerance, `change ${i} after ${durations[i]} ms, not ${ms}`));
  });

  // anim's WebP frames, decoded by the browser, against the stage paused on each step.
  test('a paused step is the frame anim shows for it, moved and translucent', async () => {
    const cases = [['gx02', 'Effect', 4, '336699'], ['gu03', 'Move', 6, 'checker']];
    for (const [name, action, direction, ground] of cases) {
      run(['anim', `${name}.spr`, 'step.webp', '--action', action, '--direction', String(direction), '--ground', ground]);
      const webp = fs.readFileSync(path.join(work, 'step.webp')).toString('base64');
      const steps = info(name).actions.find((a) => a.name === action).animation.steps;
      for (let step = 0; step < steps; step++) {
        await open({ file: name, action, direction, ground, zoom: 1, overlays: 'none', paused: 1, step });
        const differing = await page.evaluate(async ({ webp, step }) => {
          const decoder = new ImageDecoder({ data: Uint8Array.from(atob(webp), (c) => c.charCodeAt(0)), type: 'image/webp' });
          const { image } = await decoder.decode({ frameIndex: step });
          const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
          canvas.getContext('2d').drawImage(image, 0, 0);
          const expected = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          const stage = document.getElementById('stage');
          if (stage.width !== canvas.width || stage.height !== canvas.height) return `size ${stage.width}x${stage.height}`;
          const actual = stage.getContext('2d').getImageData(0, 0, stage.width, stage.height).data;
          return expected.filter((v, i) => v !== actual[i]).length;
        }, { webp, step });
        assert.equal(differing, 0, `${name} ${action} step ${step}`);
      }
    }
  });

  test('a play-once record stops on its last step', async () => {
    const anim = info('gu03').actions.find((a) => a.name === 'Attack').animation;
    assert.equal(anim.typeName, 'play once');
    await open({ file: 'gu03', action: 'Attack', direction: 2, zoom: 1, frame: 0, paused: 1 });
    const seen = await watch(anim.playbackTime * 2 + 200);
    assert.deepEqual(seen.map((s) => Number(s.step)), [0, 1]);
    assert.ok(Math.abs(seen[1].t - seen[0].t - anim.playbackTime / anim.steps) < 60, `step 0 lasted ${seen[1].t - seen[0].t} ms`);
    assert.match(await page.textContent('#label-step'), /played once/);
  });
});

test('keys change direction, pause and step', async () => {
  await open({ file: 'gu03', action: 'Move', direction: 4, zoom: 2 });
  await page.keyboard.press('6');
  assert.equal((await stage()).data.direction, '6');
  await page.keyboard.press('ArrowRight');
  assert.equal((await stage()).data.direction, '7');
  await page.keyboard.press(' ');
  assert.match(page.url(), /paused=1/);
  const before = (await stage()).data.step;
  await page.waitForTimeout(600);
  assert.equal((await stage()).data.step, before, 'paused: the step stays');
  await page.keyboard.press('.');
  assert.equal((await stage()).data.step, String((Number(before) + 1) % 2), 'one step on');
  await page.keyboard.press('+');
  assert.equal((await stage()).width, 3 * (await page.evaluate(() => JSON.parse(document.getElementById('sprite-data').textContent)
    .files.find((f) => f.name === 'gu03').actions[0].sizes[0].animCell.width)));
});

test('the index lists every file by its name, as text', async () => {
  await open();
  const names = await page.$$eval('#file-list a', (links) => links.map((a) => a.textContent));
  const expected = fs.readdirSync(work).filter((f) => f.endsWith('.spr')).map((f) => f.slice(0, -4)).sort();
  assert.deepEqual([...names].sort(), expected);
  assert.ok(names.includes(HOSTILE));
  assert.equal(await page.$$eval('img', (images) => images.length), 0, 'no element made from a name');

  await page.click(`#file-list a[data-file="${HOSTILE.replaceAll('"', '\\"')}"]`);
  await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
  assert.equal(await page.textContent('#file-name'), HOSTILE);
  assert.equal((await stage()).data.file, HOSTILE);
  assert.equal(await page.$$eval('img', (images) => images.length), 0);
  assert.deepEqual(events.dialogs, [], 'nothing ran from the name');
});

test('screenshot for the README', { skip: !screenshotPath }, async () => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await open({ file: 'gu03', action: 'Attack', direction: 3, zoom: 4, overlays: 'bounds,hot,fire,shield,move', paused: 1, frame: 1 });
  await page.screenshot({ path: screenshotPath });
});

test('no request leaves the page and nothing is logged as an error', () => {
  const outside = events.requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:') && !url.startsWith('blob:'));
  assert.deepEqual(outside, []);
  assert.deepEqual(events.consoleErrors, []);
});
