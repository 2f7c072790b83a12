// The sprite viewer page written by `sprtool view`. Everything it shows comes
// from the JSON block above it: per action and size, strips of cells that the
// sprite library drew, stored as draw effects (what the draw did to each
// pixel), which this script lays over the chosen ground with the library's
// own 5:6:5 arithmetic, so a paused view at zoom 1 is the sheet's cell exactly.
// Served by `sprtool serve`, the block holds only {"served": true}: the index
// and each file's data are fetched from the server (its outline first, then
// each action's strip at each size when it is shown, the rest after the first
// picture), and its change stream tells when a file was rebuilt, which is then
// redrawn in place.
'use strict';

const DIRECTION_NAMES = ['up', 'up-right', 'right', 'down-right', 'down', 'down-left', 'left', 'up-left'];
const OVERLAYS = [
  { key: 'bounds', label: 'frame bounds', colour: '#00ffff' },
  { key: 'hot', label: 'hot point', colour: '#ff00ff' },
  { key: 'fire', label: 'fire points', colour: '#ff3030' },
  { key: 'work', label: 'work fire points', colour: '#ffa000' },
  { key: 'shield', label: 'shield points', colour: '#2060ff' },
  { key: 'move', label: 'move offset', colour: '#00c000' },
  { key: 'missing', label: 'missing frames', colour: '#ff0000' },
];
const DEFAULT_OVERLAYS = ['hot', 'fire', 'missing'];
const CHECKER_LIGHT = 0xce79;
const CHECKER_DARK = 0x9cd3;
const CHECKER_SQUARE = 8;
const ROSE_ZOOM = 2;
const MAX_ZOOM = 8;

const data = JSON.parse(document.getElementById('sprite-data').textContent);
const served = data.served === true;
const $ = (id) => document.getElementById(id);
// The files to choose from: name and kind (and, in the written page, all the data).
let catalogue = served ? [] : data.files;

// ---- PNG strips ---------------------------------------------------------

// Decodes the 8-bit RGBA PNGs sprtool embeds, byte for byte (an <img> could
// colour-correct or premultiply them).
async function decodePng(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  const view = new DataView(bytes.buffer);
  let width = 0, height = 0;
  const idat = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) throw new Error('not an 8-bit RGBA PNG');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const stream = new Blob(idat).stream().pipeThrough(new DecompressionStream('deflate'));
  const raw = new Uint8Array(await new Response(stream).arrayBuffer());
  const stride = width * 4;
  const rgba = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    if (filter === 0) {
      rgba.set(line, out); // sprtool writes its strips unfiltered
      continue;
    }
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? rgba[out + x - 4] : 0;
      const b = y > 0 ? rgba[out - stride + x] : 0;
      const c = x >= 4 && y > 0 ? rgba[out - stride + x - 4] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgba[out + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, rgba };
}

const strips = new Map();
function stripFor(size) {
  if (!strips.has(size)) {
    const strip = pngOf(size).then(decodePng);
    // A strip that could not be fetched is asked for again the next time.
    strip.catch(() => { if (strips.get(size) === strip) strips.delete(size); });
    strips.set(size, strip);
  }
  return strips.get(size);
}

// A size's strip as base64 PNG: in the written page's data, or fetched from
// the server for the revision of the file the page holds.
async function pngOf(size) {
  if (size.png === undefined) {
    const { name, action, half, revision } = size.source;
    size.png = (await fetchJson('action.json?' + new URLSearchParams({ file: name, action, half, revision }).toString())).png;
  }
  return size.png;
}

// ---- The library's pixel arithmetic --------------------------------------

function to565(r, g, b) { return ((r & 0xf8) << 8) | ((g & 0xfc) << 3) | (b >> 3); }
function mix565(colour, ground, t) {
  const mixc = (c, s) => (s * 32 + (c - s) * t) >> 5;
  const r = mixc(colour >> 11, ground >> 11);
  const g = mixc((colour >> 5) & 0x3f, (ground >> 5) & 0x3f);
  const b = mixc(colour & 0x1f, ground & 0x1f);
  const mixed = (r << 11) | (g << 5) | b;
  return mixed === 0 ? 1 : mixed;
}
function widen565(c, out, at) {
  const r = c >> 11, g = (c >> 5) & 0x3f, b = c & 0x1f;
  out[at] = (r << 3) | (r >> 2);
  out[at + 1] = (g << 2) | (g >> 4);
  out[at + 2] = (b << 3) | (b >> 2);
  out[at + 3] = 255;
}

// The ground of a canvas whose top-left is (phaseX, phaseY) on the ground.
function groundAt(ground, x, y) {
  if (ground !== 'checker') return ground;
  return (Math.floor(x / CHECKER_SQUARE) + Math.floor(y / CHECKER_SQUARE)) % 2 === 0 ? CHECKER_LIGHT : CHECKER_DARK;
}

// One picture: the ground, then every layer of a variant's cell laid over it
// at (offsetX, offsetY). Returns 5:6:5 words.
function composeCell(size, strip, action, direction, variant, width, height, offsetX, offsetY, ground, phaseX, phaseY) {
  const words = new Uint16Array(width * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) words[y * width + x] = groundAt(ground, phaseX + x, phaseY + y);
  const cell = size.cell;
  const directions = action.faced ? 8 : 1;
  for (let layer = 0; layer < size.layers; layer++) {
    const top = (layer * directions + direction) * cell.height;
    const left = variant * cell.width;
    for (let cy = 0; cy < cell.height; cy++) {
      const y = cy + offsetY;
      if (y < 0 || y >= height) continue;
      for (let cx = 0; cx < cell.width; cx++) {
        const x = cx + offsetX;
        if (x < 0 || x >= width) continue;
        const at = ((top + cy) * strip.width + left + cx) * 4;
        const code = strip.rgba[at + 3];
        if (code === 0) continue;
        const colour = to565(strip.rgba[at], strip.rgba[at + 1], strip.rgba[at + 2]);
        const i = y * width + x;
        words[i] = code === 255 ? colour : mix565(colour, words[i], code >> 3);
      }
    }
  }
  return words;
}

// ---- State ---------------------------------------------------------------

const state = {
  file: null, action: null, direction: 4, half: false, zoom: 1, ground: 'checker',
  overlays: new Set(DEFAULT_OVERLAYS), paused: false, speed: 1,
  // 'frame': a sprite frame as the sheet draws it; 'step': a step of the animation as it plays.
  mode: 'step', frame: 0, passIndex: 0, ended: false,
};
let timer = null;
let renderToken = 0;

function actionOf() { return state.file.actions.find((a) => a.name === state.action); }
function sizeOf(action) { return action.sizes[state.half ? 1 : 0]; }
function directionsOf(action) { return action.faced ? 8 : 1; }
function shownDirection(action) { return action.faced ? state.direction : 0; }
function pass(action) { return action.anim ? action.anim.pass : null; }

function currentStep(action) {
  if (!action.anim) return null;
  if (state.mode === 'step') return action.anim.pass[state.passIndex][0];
  const first = action.anim.stepFrames.indexOf(state.frame);
  return first >= 0 ? first : null;
}
function currentFrame(action) {
  if (state.mode === 'frame' || !action.anim) return state.frame;
  return action.anim.stepFrames[currentStep(action)];
}

function parseGround(text) {
  if (text === 'checker') return 'checker';
  if (/^[0-9a-fA-F]{6}$/.test(text)) {
    const v = parseInt(text, 16);
    return to565((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  }
  return null;
}
function groundText(ground) {
  if (ground === 'checker') return 'checker';
  const r = ground >> 11, g = (ground >> 5) & 0x3f, b = ground & 0x1f;
  return [r << 3, g << 2, b << 3].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();
}

// Which file the address names, if any: the index is shown otherwise.
function addressedFile() {
  const name = new URLSearchParams(location.search).get('file');
  if (name === null && catalogue.length !== 1) return { index: true };
  const file = name === null ? catalogue[0] : catalogue.find((f) => f.name === name);
  if (!file) return { index: true, unknown: name };
  return { index: false, name: file.name };
}

function readAddress(file) {
  const params = new URLSearchParams(location.search);
  state.file = file;
  const wanted = (params.get('action') || '').toLowerCase();
  const action = file.actions.find((a) => a.name.toLowerCase() === wanted) || file.actions[0];
  state.action = action ? action.name : null;
  const direction = parseInt(params.get('direction'), 10);
  state.direction = direction >= 0 && direction < 8 ? direction : 4;
  state.half = params.get('half') === '1';
  const zoom = parseInt(params.get('zoom'), 10);
  state.zoom = zoom >= 1 && zoom <= MAX_ZOOM ? zoom : 2;
  state.ground = parseGround(params.get('ground') || 'checker') ?? 'checker';
  const overlays = params.get('overlays');
  if (overlays !== null)
    state.overlays = new Set(overlays === 'none' ? [] : overlays.split(',').filter((k) => OVERLAYS.some((o) => o.key === k)));
  state.paused = params.get('paused') === '1';
  if (!action) return { index: false };
  const frame = parseInt(params.get('frame'), 10);
  const step = parseInt(params.get('step'), 10);
  const steps = pass(action);
  if (steps && step >= 0 && steps.some((p) => p[0] === step)) {
    state.mode = 'step';
    state.passIndex = steps.findIndex((p) => p[0] === step);
  } else if (frame >= 0 && frame < action.frames) {
    state.frame = frame;
    state.mode = state.paused || !steps ? 'frame' : 'step';
    state.passIndex = steps ? Math.max(0, steps.findIndex((p) => action.anim.stepFrames[p[0]] === frame)) : 0;
  } else {
    state.frame = 0;
    state.mode = steps ? 'step' : 'frame';
    state.passIndex = 0;
  }
  return { index: false };
}

// The view's address, also where the browser cannot show it (a page opened from disk).
let shownAddress = '';

async function copyAddress() {
  const button = $('copy-address'), field = $('address-text');
  try {
    await navigator.clipboard.writeText(shownAddress);
    button.textContent = 'Address copied';
  } catch {
    // Without the clipboard, the address is put where it can be copied by hand.
    field.hidden = false;
    field.value = shownAddress;
    field.select();
    button.textContent = 'Copy the selected address';
  }
  setTimeout(() => { button.textContent = 'Copy address'; }, 2000);
}

function writeAddress() {
  const action = actionOf();
  const params = new URLSearchParams();
  params.set('file', state.file.name);
  if (action) {
    params.set('action', action.name);
    params.set('direction', String(state.direction));
    params.set('frame', String(currentFrame(action)));
    if (state.paused && state.mode === 'step') params.set('step', String(currentStep(action)));
  }
  params.set('half', state.half ? '1' : '0');
  params.set('zoom', String(state.zoom));
  params.set('ground', groundText(state.ground));
  params.set('overlays', state.overlays.size ? OVERLAYS.filter((o) => state.overlays.has(o.key)).map((o) => o.key).join(',') : 'none');
  if (state.paused) params.set('paused', '1');
  shownAddress = location.href.split(/[?#]/)[0] + '?' + params.toString();
  try {
    history.replaceState(null, '', '?' + params.toString());
  } catch {
    // A browser that keeps a page opened from disk at its address still shows the view.
  }
}

// ---- Drawing -------------------------------------------------------------

// What the stage shows now: the canvas size, where the cell's picture sits in
// it, the ground's phase, and the hot point in canvas pixels.
function picture(action, direction) {
  const size = sizeOf(action);
  const cell = size.cell;
  if (state.mode === 'frame' || !action.anim) {
    // The sheet's cell, with the checkerboard where the sheet has it there.
    const phaseX = state.frame * cell.width;
    const phaseY = size.sheetRowY[direction];
    return { size, width: cell.width, height: cell.height, offsetX: 0, offsetY: 0, phaseX, phaseY,
      variant: state.frame, frame: state.frame, step: currentStep(action) };
  }
  const step = currentStep(action);
  const anim = size.animCell;
  const [dx, dy] = size.stepDeltas[step];
  return { size, width: anim.width, height: anim.height,
    offsetX: anim.hotX - cell.hotX + dx, offsetY: anim.hotY - cell.hotY + dy, phaseX: 0, phaseY: 0,
    variant: size.stepVariants[step], frame: action.anim.stepFrames[step], step };
}

async function drawPicture(canvas, action, direction, zoom, overlays) {
  const shown = picture(action, direction);
  const strip = await stripFor(shown.size);
  const words = composeCell(shown.size, strip, action, direction, shown.variant, shown.width, shown.height,
    shown.offsetX, shown.offsetY, state.ground, shown.phaseX, shown.phaseY);
  if (overlays.has('missing') && shown.size.missing[direction][shown.frame])
    hatchMissing(words, shown, direction);
  const width = shown.width * zoom, height = shown.height * zoom;
  const image = new ImageData(width, height);
  for (let y = 0; y < height; y++) {
    const row = Math.floor(y / zoom) * shown.width;
    for (let x = 0; x < width; x++) widen565(words[row + Math.floor(x / zoom)], image.data, (y * width + x) * 4);
  }
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.putImageData(image, 0, 0);
  drawOverlays(context, action, direction, shown, zoom, overlays);
  return shown;
}

// Red hatching over a missing frame's rectangle, as the sheet marks it.
function hatchMissing(words, shown, direction) {
  const [bx, by, bw, bh] = shown.size.bounds[direction];
  const cell = shown.size.cell;
  for (let cy = Math.max(0, by); cy < Math.min(cell.height, by + bh); cy++) {
    for (let cx = Math.max(0, bx); cx < Math.min(cell.width, bx + bw); cx++) {
      if ((cx + cy) % 4 !== 0) continue;
      const x = cx + shown.offsetX, y = cy + shown.offsetY;
      if (x >= 0 && y >= 0 && x < shown.width && y < shown.height) words[y * shown.width + x] = 0xf800;
    }
  }
}

function colourOf(key) { return OVERLAYS.find((o) => o.key === key).colour; }

// A point given in the full-size frame, where the draw puts it: relative to
// the stored facing's hot point, mirrored for directions 5 to 7, halved for
// half size. Returns canvas pixels (before zoom).
function framePoint(action, direction, shown, point) {
  const hot = action.hotPoints[direction];
  const scale = state.half ? 0.5 : 1;
  let dx = point.x - hot[0];
  const dy = point.y - hot[1];
  if (direction > 4) dx = -dx;
  const cell = shown.size.cell;
  return [cell.hotX + shown.offsetX + Math.trunc(scale * dx), cell.hotY + shown.offsetY + Math.trunc(scale * dy)];
}

function drawOverlays(context, action, direction, shown, zoom, overlays) {
  const info = state.file.info;
  const facing = direction <= 4 ? direction : 8 - direction;
  const centre = (v) => v * zoom + (zoom >> 1);
  const cell = shown.size.cell;
  const hotX = cell.hotX + shown.offsetX, hotY = cell.hotY + shown.offsetY;
  context.font = `${Math.max(10, 3 * zoom + 4)}px sans-serif`;
  context.textBaseline = 'top';

  if (overlays.has('bounds')) {
    const [bx, by, bw, bh] = shown.size.bounds[direction];
    const left = (bx + shown.offsetX) * zoom - 1, top = (by + shown.offsetY) * zoom - 1;
    const right = (bx + shown.offsetX + bw) * zoom, bottom = (by + shown.offsetY + bh) * zoom;
    context.fillStyle = colourOf('bounds');
    context.fillRect(left, top, right - left + 1, 1);
    context.fillRect(left, bottom, right - left + 1, 1);
    context.fillRect(left, top, 1, bottom - top + 1);
    context.fillRect(right, top, 1, bottom - top + 1);
  }
  const marker = (key, point, label, hollow) => {
    const [x, y] = framePoint(action, direction, shown, point);
    const half = Math.max(1, zoom >> 1);
    context.fillStyle = colourOf(key);
    if (hollow) {
      const r = half + 2;
      context.fillRect(centre(x) - r, centre(y) - r, 2 * r + 1, 1);
      context.fillRect(centre(x) - r, centre(y) + r, 2 * r + 1, 1);
      context.fillRect(centre(x) - r, centre(y) - r, 1, 2 * r + 1);
      context.fillRect(centre(x) + r, centre(y) - r, 1, 2 * r + 1);
    } else {
      context.fillRect(centre(x) - half, centre(y) - half, 2 * half + 1, 2 * half + 1);
    }
    if (label !== null) placeLabel(label, centre(x) + half + 3, centre(y) + half + 1);
  };
  // Labels of points that sit close would print over each other ("0w10"):
  // each goes down below those it would overlap.
  const placed = [];
  const lineHeight = Math.max(10, 3 * zoom + 4) + 1;
  const placeLabel = (label, x, y) => {
    const width = context.measureText(label).width;
    let top = y;
    const overlaps = (box) => x < box.x + box.width && box.x < x + width && top < box.y + box.height && box.y < top + lineHeight;
    for (let moved = true; moved;) {
      moved = false;
      for (const box of placed) {
        if (overlaps(box)) { top = box.y + box.height; moved = true; }
      }
    }
    placed.push({ label, x, y: top, wanted: y, width, height: lineHeight });
    context.fillText(label, x, top);
  };
  context.canvas.labelBoxes = placed;
  if (overlays.has('fire') && Array.isArray(info.firePoints))
    info.firePoints.forEach((set, k) => marker('fire', set[facing], String(k), false));
  if (overlays.has('work') && Array.isArray(info.workFirePoints))
    info.workFirePoints.forEach((set, k) => marker('work', set[facing], 'w' + k, false));
  if (overlays.has('shield') && info.shieldPoints && info.shieldPoints[action.name])
    marker('shield', info.shieldPoints[action.name][facing], null, true);
  if (overlays.has('move') && Array.isArray(info.moveOffsets)) {
    const offset = info.moveOffsets[facing];
    const hot = action.hotPoints[direction];
    const [x, y] = framePoint(action, direction, shown, { x: hot[0] + offset.x, y: hot[1] + offset.y });
    const x0 = centre(hotX) + 0.5, y0 = centre(hotY) + 0.5, x1 = centre(x) + 0.5, y1 = centre(y) + 0.5;
    context.strokeStyle = colourOf('move');
    context.lineWidth = 2;
    context.beginPath();
    context.moveTo(x0, y0);
    context.lineTo(x1, y1);
    const angle = Math.atan2(y1 - y0, x1 - x0);
    if (x1 !== x0 || y1 !== y0) {
      context.moveTo(x1, y1);
      context.lineTo(x1 - 6 * Math.cos(angle - 0.5), y1 - 6 * Math.sin(angle - 0.5));
      context.moveTo(x1, y1);
      context.lineTo(x1 - 6 * Math.cos(angle + 0.5), y1 - 6 * Math.sin(angle + 0.5));
    }
    context.stroke();
  }
  if (overlays.has('hot')) {
    const reach = 3 * zoom + 2;
    context.fillStyle = colourOf('hot');
    context.fillRect(centre(hotX) - reach, centre(hotY), 2 * reach + 1, 1);
    context.fillRect(centre(hotX), centre(hotY) - reach, 1, 2 * reach + 1);
  }
}

function directionText(action, direction) {
  if (!action.faced) return '0 (no facings: one set of frames for every direction)';
  const name = `${direction} ${DIRECTION_NAMES[direction]}`;
  return direction <= 4 ? `${name} (stored facing ${direction})` : `${name} (mirrored from stored facing ${8 - direction})`;
}

async function render() {
  const token = ++renderToken;
  const action = actionOf();
  const stage = $('stage');
  if (!action) {
    $('label-action').textContent = 'this file holds no frames to show';
    return;
  }
  const direction = shownDirection(action);
  const shown = await drawPicture(stage, action, direction, state.zoom, state.overlays);
  if (token !== renderToken) return;
  stage.dataset.file = state.file.name;
  stage.dataset.action = action.name;
  stage.dataset.direction = String(direction);
  stage.dataset.frame = String(shown.frame);
  stage.dataset.step = shown.step === null ? '' : String(shown.step);
  $('label-action').textContent = action.name;
  $('label-direction').textContent = 'direction ' + directionText(action, direction);
  // Counted from 0, as the buttons and the address count them.
  $('label-frame').textContent = `frame ${shown.frame} (0 to ${action.frames - 1})`;
  $('label-step').textContent = action.anim
    ? (shown.step === null ? 'no step shows this frame' : `step ${shown.step} (0 to ${action.anim.stepFrames.length - 1})`)
      + (state.ended ? ' (played once)' : '')
    : 'no animation';
  for (const button of $('frames').querySelectorAll('button'))
    button.setAttribute('aria-pressed', String(state.mode === 'frame' && Number(button.dataset.frame) === state.frame));
  const rose = $('rose').querySelectorAll('canvas');
  for (let d = 0; d < rose.length; d++) await drawPicture(rose[d], action, Number(rose[d].dataset.direction), ROSE_ZOOM, new Set());
}

// ---- Playback ------------------------------------------------------------

function stopTimer() {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

// Each step is timed from when it was due, not from when the last one was
// drawn, so a pass keeps the length the animation record gives it.
function schedule() {
  stopTimer();
  const action = actionOf();
  if (state.paused || state.ended || !action || !action.anim || state.mode !== 'step') return;
  const steps = action.anim.pass;
  let due = performance.now() + steps[state.passIndex][1] / state.speed;
  const tick = () => {
    if (state.passIndex + 1 < steps.length) {
      state.passIndex++;
    } else if (action.anim.loops) {
      state.passIndex = 0;
    } else {
      state.ended = true;
      timer = null;
      render();
      return;
    }
    render();
    due += steps[state.passIndex][1] / state.speed;
    timer = setTimeout(tick, Math.max(0, due - performance.now()));
  };
  timer = setTimeout(tick, Math.max(0, due - performance.now()));
}

function setPaused(paused) {
  state.paused = paused;
  const action = actionOf();
  if (!paused && action && action.anim) {
    if (state.mode === 'frame') {
      const at = action.anim.pass.findIndex((p) => action.anim.stepFrames[p[0]] === state.frame);
      state.passIndex = Math.max(0, at);
      state.mode = 'step';
    }
    if (state.ended) {
      state.ended = false;
      state.passIndex = 0;
    }
  }
  $('play').textContent = paused ? 'Play' : 'Pause';
  writeAddress();
  render();
  schedule();
}

function stepBy(delta) {
  const action = actionOf();
  if (!action) return;
  state.paused = true;
  state.ended = false;
  if (action.anim) {
    const steps = action.anim.pass;
    if (state.mode === 'frame') {
      const at = steps.findIndex((p) => action.anim.stepFrames[p[0]] === state.frame);
      state.passIndex = Math.max(0, at);
      state.mode = 'step';
    }
    state.passIndex = (state.passIndex + delta + steps.length) % steps.length;
  } else {
    state.frame = (state.frame + delta + action.frames) % action.frames;
  }
  setPaused(true);
}

// ---- Controls --------------------------------------------------------------

function change(update) {
  update();
  writeAddress();
  render();
  schedule();
}

// What comes from the file's data: its name, kind, actions and report.
function fillFile() {
  const file = state.file;
  document.title = `${file.name} - sprite viewer`;
  $('file-name').textContent = file.name;
  $('file-kind').textContent = `${file.kind} sprite file`;
  $('back').hidden = catalogue.length < 2;
  $('info').textContent = JSON.stringify(file.info, null, 2);

  const actions = $('actions');
  actions.replaceChildren();
  for (const action of file.actions) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.name;
    button.dataset.action = action.name;
    button.addEventListener('click', () => selectAction(action.name));
    actions.append(button);
  }
}

function buildViewer() {
  fillFile();

  const direction = $('direction');
  direction.replaceChildren();
  DIRECTION_NAMES.forEach((name, d) => direction.append(new Option(`${d} ${name}`, String(d))));
  direction.addEventListener('change', () => change(() => { state.direction = Number(direction.value); }));

  const zoom = $('zoom');
  zoom.replaceChildren();
  for (let z = 1; z <= MAX_ZOOM; z++) zoom.append(new Option(`${z}\u00d7`, String(z)));
  zoom.addEventListener('change', () => change(() => { state.zoom = Number(zoom.value); }));

  $('half').addEventListener('change', () => change(() => { state.half = $('half').checked; }));
  $('speed').addEventListener('change', () => change(() => { state.speed = Number($('speed').value); }));
  const groundKind = $('ground-kind'), groundColour = $('ground-colour');
  const readGround = () => {
    state.ground = groundKind.value === 'checker' ? 'checker' : parseGround(groundColour.value.slice(1));
  };
  groundKind.addEventListener('change', () => change(() => { readGround(); syncControls(); }));
  groundColour.addEventListener('input', () => change(() => { groundKind.value = 'colour'; readGround(); }));

  const switches = $('overlay-switches');
  switches.replaceChildren();
  for (const overlay of OVERLAYS) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.dataset.overlay = overlay.key;
    box.addEventListener('change', () => change(() => {
      if (box.checked) state.overlays.add(overlay.key); else state.overlays.delete(overlay.key);
    }));
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = overlay.colour;
    label.append(box, ' ', swatch, overlay.label);
    switches.append(label);
  }

  $('copy-address').addEventListener('click', copyAddress);
  $('play').addEventListener('click', () => setPaused(!state.paused));
  $('step-back').addEventListener('click', () => stepBy(-1));
  $('step-forward').addEventListener('click', () => stepBy(1));
  document.addEventListener('keydown', onKey);
}

// Puts every control in line with the state (after the address or a key changed it).
function syncControls() {
  const action = actionOf();
  for (const button of $('actions').querySelectorAll('button'))
    button.setAttribute('aria-pressed', String(button.dataset.action === state.action));
  $('direction').value = String(state.direction);
  $('direction').disabled = !action || !action.faced;
  $('zoom').value = String(state.zoom);
  $('half').checked = state.half;
  $('ground-kind').value = state.ground === 'checker' ? 'checker' : 'colour';
  if (state.ground !== 'checker') $('ground-colour').value = '#' + groundText(state.ground).toLowerCase();
  $('ground-colour').hidden = state.ground === 'checker';
  for (const box of $('overlay-switches').querySelectorAll('input')) box.checked = state.overlays.has(box.dataset.overlay);
  $('play').textContent = state.paused ? 'Play' : 'Pause';

  const frames = $('frames');
  frames.replaceChildren('Frames:');
  for (let f = 0; action && f < action.frames; f++) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = String(f);
    button.dataset.frame = String(f);
    button.addEventListener('click', () => {
      state.mode = 'frame';
      state.frame = f;
      state.ended = false;
      setPaused(true);
    });
    frames.append(button);
  }

  const rose = $('rose');
  rose.replaceChildren();
  if (action && action.faced) {
    // Compass order: up-left, up, up-right / left, -, right / down-left, down, down-right.
    for (const d of [7, 0, 1, 6, -1, 2, 5, 4, 3]) {
      const figure = document.createElement('figure');
      if (d >= 0) {
        const canvas = document.createElement('canvas');
        canvas.dataset.direction = String(d);
        canvas.addEventListener('click', () => change(() => { state.direction = d; syncControls(); }));
        const caption = document.createElement('figcaption');
        caption.textContent = `${d} ${DIRECTION_NAMES[d]}`;
        figure.append(canvas, caption);
      }
      rose.append(figure);
    }
  } else {
    rose.textContent = 'This action has one set of frames for every direction.';
  }
}

function selectAction(name) {
  stopTimer();
  state.action = name;
  state.frame = 0;
  state.passIndex = 0;
  state.ended = false;
  state.mode = actionOf().anim ? 'step' : 'frame';
  syncControls();
  change(() => {});
}

function onKey(event) {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement || event.ctrlKey || event.metaKey || event.altKey) return;
  // A focused button acts on Enter itself; Space is play / pause whichever
  // button was clicked last.
  if (event.target instanceof HTMLButtonElement && event.key === 'Enter') return;
  const action = actionOf();
  if (!action) return;
  const key = event.key;
  let handled = true;
  if (/^[0-7]$/.test(key)) {
    change(() => { state.direction = Number(key); });
  } else if (key === 'ArrowRight' || key === 'ArrowLeft') {
    change(() => { state.direction = (state.direction + (key === 'ArrowRight' ? 1 : 7)) % 8; });
  } else if (key === 'ArrowUp' || key === 'ArrowDown') {
    const names = state.file.actions.map((a) => a.name);
    const at = names.indexOf(state.action);
    selectAction(names[(at + (key === 'ArrowDown' ? 1 : names.length - 1)) % names.length]);
  } else if (key === ' ' || key === 'p') {
    setPaused(!state.paused);
  } else if (key === '.' || key === ',') {
    stepBy(key === '.' ? 1 : -1);
  } else if (key === '+' || key === '=' || key === '-') {
    change(() => { state.zoom = Math.min(MAX_ZOOM, Math.max(1, state.zoom + (key === '-' ? -1 : 1))); });
  } else if (key === 'h') {
    change(() => { state.half = !state.half; });
  } else if (key === 'g') {
    change(() => {
      state.ground = state.ground === 'checker' ? parseGround($('ground-colour').value.slice(1)) : 'checker';
    });
  } else if (key === 'o') {
    change(() => { state.overlays = new Set(state.overlays.size ? [] : OVERLAYS.map((o) => o.key)); });
  } else {
    handled = false;
  }
  if (handled) {
    event.preventDefault();
    syncControls();
    render();
  }
}

// ---- Index -----------------------------------------------------------------

async function showIndex(unknown) {
  $('index').hidden = false;
  if (unknown !== undefined) {
    $('index-note').hidden = false;
    $('index-note').textContent = `There is no sprite file called "${unknown}" here.`;
  }
  const list = $('file-list');
  list.replaceChildren();
  for (const file of catalogue) {
    const item = document.createElement('li');
    const canvas = document.createElement('canvas');
    const link = document.createElement('a');
    link.href = '?' + new URLSearchParams({ file: file.name }).toString();
    link.textContent = file.name;
    link.dataset.file = file.name;
    const kind = document.createElement('div');
    // The served index names each file's kind; its data is fetched when opened.
    kind.textContent = file.actions ? `${file.kind}, ${file.actions.map((a) => a.name).join(', ') || 'no frames'}` : file.kind;
    item.append(canvas, link, kind);
    list.append(item);
    const action = file.actions && file.actions[0];
    if (action) {
      const size = action.sizes[0];
      const direction = action.faced ? 4 : 0;
      const strip = await stripFor(size);
      const words = composeCell(size, strip, action, direction, 0, size.cell.width, size.cell.height, 0, 0, 'checker', 0, 0);
      const zoom = 2;
      const image = new ImageData(size.cell.width * zoom, size.cell.height * zoom);
      for (let y = 0; y < image.height; y++)
        for (let x = 0; x < image.width; x++)
          widen565(words[Math.floor(y / zoom) * size.cell.width + Math.floor(x / zoom)], image.data, (y * image.width + x) * 4);
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').putImageData(image, 0, 0);
    }
  }
  document.body.dataset.ready = '1';
}

// ---- Served: data fetched, changes followed ----------------------------------

async function fetchJson(address) {
  const response = await fetch(address, { cache: 'no-store' });
  if (!response.ok) throw new Error(`${address}: ${response.status}`);
  return response.json();
}

// A file's data from the server, with what its last conversion found shown
// beside the picture. A file that has none to show yet is one without actions.
async function fetchFile(name) {
  const sprite = await fetchJson('sprite.json?' + new URLSearchParams({ file: name }).toString());
  const lines = [...sprite.findings];
  if (sprite.problem) lines.push(sprite.problem);
  $('findings').hidden = lines.length === 0;
  $('findings-note').textContent = sprite.failed || sprite.problem
    ? (sprite.model ? 'The last conversion failed; the picture is the last good one.' : 'There is no picture to show yet.')
    : 'sprtool check found:';
  $('findings-text').textContent = lines.join('\n');
  const entry = catalogue.find((f) => f.name === name);
  for (const action of sprite.model ? sprite.model.actions : [])
    action.sizes.forEach((size, half) => { size.source = { name, action: action.name, half: String(half), revision: sprite.revision }; });
  return sprite.model ?? { name, kind: entry ? entry.kind : '', actions: [], info: {} };
}

// After the first picture, the strips of the file's other actions and sizes,
// one at a time, so another action shows at once when chosen.
async function fetchOtherStrips(file) {
  for (const action of file.actions) {
    for (const size of action.sizes) {
      if (state.file !== file) return;
      await pngOf(size).catch(() => {});
    }
  }
}

let revision = 0;

// The file rebuilt, drawn again in place: the view (action, direction, frame,
// size, zoom, ground, overlays, playing or not) stays as it was.
async function reloadFile() {
  const file = await fetchFile(state.file.name);
  if (file.actions.length > 0) {
    state.file = file;
    strips.clear();
    const action = actionOf() ?? file.actions[0];
    if (action.name !== state.action) {
      state.action = action.name;
      state.mode = action.anim ? 'step' : 'frame';
    }
    if (state.frame >= action.frames) state.frame = 0;
    if (!action.anim) state.mode = 'frame';
    else if (state.passIndex >= action.anim.pass.length) state.passIndex = 0;
    fillFile();
    syncControls();
    writeAddress();
  }
  await render();
  schedule();
  document.body.dataset.revision = String(++revision);
  if (file.actions.length > 0) fetchOtherStrips(file);
}

function followChanges() {
  const events = new EventSource('events');
  let busy = Promise.resolve();
  events.addEventListener('change', (event) => {
    const { changed } = JSON.parse(event.data);
    // One change at a time, in the order they came.
    busy = busy.then(async () => {
      catalogue = (await fetchJson('index.json')).sprites;
      if (!$('index').hidden) await showIndex();
      else if (state.file && changed.includes(state.file.name)) await reloadFile();
    }).catch((error) => console.warn(error));
  });
}

async function start() {
  if (served) {
    catalogue = (await fetchJson('index.json')).sprites;
    followChanges();
  }
  const where = addressedFile();
  if (where.index) {
    await showIndex(where.unknown);
    return;
  }
  readAddress(served ? await fetchFile(where.name) : catalogue.find((f) => f.name === where.name));
  $('viewer').hidden = false;
  buildViewer();
  syncControls();
  writeAddress();
  await render();
  schedule();
  document.body.dataset.ready = '1';
  if (served) fetchOtherStrips(state.file);
}

start();
