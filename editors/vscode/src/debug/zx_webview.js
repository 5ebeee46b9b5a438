// The Spectrum panel's page: draws the frames that the extension posts into
// a canvas (the 6912 bytes of the screen and the border, with BRIGHT and
// FLASH), scaled by whole device pixels; while a session runs, sends the
// keys typed on it to the extension and keeps them and Ctrl and Alt
// combinations from the editor; plays the beeper's samples while it is not
// muted (it starts muted). paint() is plain JavaScript for the extension's
// tests; the rest runs in the page.
'use strict';

const BORDER = 32;  // pixels of border on each side, as zxrun's pictures have
const WIDTH = 256 + 2 * BORDER;
const HEIGHT = 192 + 2 * BORDER;
const RATE = 44100;

// The colour (r, g, b) of index 0-15: 0-7 at normal brightness, then bright.
function colour(index) {
  const on = index & 8 ? 0xFF : 0xD7;
  return [index & 2 ? on : 0, index & 4 ? on : 0, index & 1 ? on : 0];
}

// Fills rgba (WIDTH * HEIGHT * 4 bytes) with a screen: its pixels and
// attributes (6912 bytes), the border colour, and the frame count, which
// gives the FLASH phase (ink and paper swap every 16 frames).
function paint(screen, border, frames, rgba) {
  const flash = Math.floor(frames / 16) & 1;
  const edge = colour(border & 7);
  for (let i = 0; i < WIDTH * HEIGHT; i++) rgba.set([...edge, 255], i * 4);
  for (let y = 0; y < 192; y++) {
    // Pixel line y: thirds of 2048 bytes, character rows 32 bytes apart, lines 256 apart.
    const line = ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2);
    for (let column = 0; column < 32; column++) {
      const attr = screen[6144 + (y >> 3) * 32 + column];
      const bright = attr & 0x40 ? 8 : 0;
      let ink = colour((attr & 7) | bright);
      let paper = colour(((attr >> 3) & 7) | bright);
      if (attr & 0x80 && flash) [ink, paper] = [paper, ink];
      const bits = screen[line | column];
      for (let b = 0; b < 8; b++) {
        const at = ((BORDER + y) * WIDTH + BORDER + column * 8 + b) * 4;
        const [r, g, bl] = bits & (0x80 >> b) ? ink : paper;
        rgba[at] = r; rgba[at + 1] = g; rgba[at + 2] = bl; rgba[at + 3] = 255;
      }
    }
  }
}

function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// ---- the page ----

function startPage(keys) {
  const vscode = acquireVsCodeApi();
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(WIDTH, HEIGHT);
  const strip = document.getElementById('keys');
  const mute = document.getElementById('mute');
  const status = document.getElementById('status');
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  let drawn = 0;  // frames drawn, for the page's own count (data-drawn)

  // The largest whole number of device pixels per Spectrum pixel that fits.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = document.getElementById('room');
    const scale = Math.max(1, Math.floor(Math.min(room.clientWidth * ratio / WIDTH, room.clientHeight * ratio / HEIGHT)));
    canvas.style.width = `${(WIDTH * scale) / ratio}px`;
    canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
    canvas.dataset.scale = String(scale);
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- sound: the samples of each frame queued one after another ----
  let audio = null;
  let next = 0;
  function play(samples) {
    if (!audio) return;
    const buffer = audio.createBuffer(1, samples.length, RATE);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i++) data[i] = (samples[i] - 128) / 128;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    // A little ahead of now; a queue that has fallen behind or run far ahead starts again.
    if (next < audio.currentTime + 0.02 || next > audio.currentTime + 0.3) next = audio.currentTime + 0.06;
    source.start(next);
    next += samples.length / RATE;
  }
  mute.addEventListener('click', () => {
    const muted = mute.getAttribute('aria-pressed') !== 'true';
    mute.setAttribute('aria-pressed', String(muted));
    mute.textContent = muted ? 'Sound off' : 'Sound on';
    if (!muted && !audio) audio = new AudioContext({ sampleRate: RATE });
    if (audio) (muted ? audio.suspend() : audio.resume()).catch(() => {});
    vscode.postMessage({ type: 'sound', on: !muted });
  });

  for (const button of document.querySelectorAll('[data-command]')) {
    button.addEventListener('click', () => vscode.postMessage({ type: 'command', name: button.dataset.command }));
  }

  // ---- keys: on the whole page, in the capture phase, before the editor's own listener ----
  let running = false;  // whether a debugging session runs, as the extension says
  const typed = (event) => {
    if (!keys.keptFromEditor(event, running)) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.repeat) return;
    vscode.postMessage({ type: 'key', event: { type: event.type, code: event.code } });
  };
  document.addEventListener('keydown', typed, true);
  document.addEventListener('keyup', typed, true);
  window.addEventListener('blur', () => vscode.postMessage({ type: 'blur' }));

  window.addEventListener('message', ({ data }) => {
    if (data.type === 'frame') {
      paint(fromBase64(data.screen), data.border, data.frames, image.data);
      context.putImageData(image, 0, 0);
      canvas.dataset.frames = String(data.frames);
      canvas.dataset.drawn = String(++drawn);
    } else if (data.type === 'audio') {
      play(fromBase64(data.samples));
    } else if (data.type === 'held') {
      strip.replaceChildren(...data.keys.map((k) => {
        const key = document.createElement('span');
        key.className = 'key';
        key.textContent = k === 'CAPS' ? 'CAPS SHIFT' : k === 'SYMBOL' ? 'SYMBOL SHIFT' : k;
        return key;
      }));
      strip.dataset.held = data.keys.join(' ');
    } else if (data.type === 'session') {
      running = Boolean(data.running);
    } else if (data.type === 'status') {
      status.textContent = data.text;
    }
  });
  vscode.postMessage({ type: 'ready' });
}

if (typeof module !== 'undefined' && module.exports) module.exports = { paint, colour, WIDTH, HEIGHT };
else startPage(window.spectrumKeys);
