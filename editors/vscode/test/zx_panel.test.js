// The Spectrum panel: the PC keys as Spectrum keys, the page's drawing of a
// frame against zxrun's own picture, the panel in the editor (it opens
// beside the source, watches only while it is visible, hands frames to the
// page and keys to the session), and the adapter's side end to end: frames
// while the program runs and at its stops, keys that the program reads,
// the beeper, a tape and a saved snapshot.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const { ROOT, ORBASM, ZXRUN, orbasmMissing, zxrunMissing, packageMissing } = require('./lib/needs');
const { activateExtension } = require('./lib/fake_vscode');
const { KeyMapper, keptFromEditor } = require('../src/debug/zx_keys');
const { pngIndices } = require('./lib/png');
const { paint, WIDTH, HEIGHT } = require('../src/debug/zx_webview');

const ADAPTER = path.join(ROOT, 'src', 'debug', 'adapter.js');
const noMachine = orbasmMissing || zxrunMissing;

// A program in a fresh directory, assembled; its snapshot's path.
function assembled(lines, name = 'prog') {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-spectrum-')));
  fs.writeFileSync(path.join(dir, `${name}.a80`), ['*Z80', '\tORG #8000', '\tENT START', ...lines, ''].join('\r\n'));
  const run = spawnSync(ORBASM, [`${name}.a80`], { cwd: dir, input: '' });
  assert.strictEqual(run.status, 0, run.stdout.toString('latin1'));
  return { dir, source: path.join(dir, `${name}.a80`), snapshot: path.join(dir, `${name}.z80`) };
}

test('browser keys as Spectrum keys: the zxrun commands of each press and release', () => {
  const table = [
    // [events ('+code' down, '-code' up), the commands of the last event, the keys held after it]
    [['+KeyA'], ['key A down'], ['A']],
    [['+KeyA', '-KeyA'], ['key A up'], []],
    [['+Digit7'], ['key 7 down'], ['7']],
    [['+Numpad3'], ['key 3 down'], ['3']],
    [['+Enter'], ['key ENTER down'], ['ENTER']],
    [['+Space'], ['key SPACE down'], ['SPACE']],
    // Shift is CAPS SHIFT; the key under it keeps its own name (Shift+1 is "!" in the browser).
    [['+ShiftLeft', '+Digit1'], ['key 1 down'], ['CAPS', '1']],
    [['+ControlLeft'], ['key SYMBOL down'], ['SYMBOL']],
    [['+AltRight', '+KeyP'], ['key P down'], ['P', 'SYMBOL']],  // in the order of the half-rows
    // Ctrl and Alt are one SYMBOL SHIFT: it stays down until both are let go.
    [['+ControlLeft', '+AltLeft'], [], ['SYMBOL']],
    [['+ControlLeft', '+AltLeft', '-ControlLeft'], [], ['SYMBOL']],
    [['+ControlLeft', '+AltLeft', '-ControlLeft', '-AltLeft'], ['key SYMBOL up'], []],
    // The cursor keys and Backspace: CAPS SHIFT with 5, 6, 7, 8 and 0.
    [['+ArrowLeft'], ['key CAPS down', 'key 5 down'], ['CAPS', '5']],
    [['+ArrowDown'], ['key CAPS down', 'key 6 down'], ['CAPS', '6']],
    [['+ArrowUp'], ['key CAPS down', 'key 7 down'], ['CAPS', '7']],
    [['+ArrowRight'], ['key CAPS down', 'key 8 down'], ['CAPS', '8']],
    [['+Backspace'], ['key CAPS down', 'key 0 down'], ['CAPS', '0']],
    [['+Backspace', '-Backspace'], ['key CAPS up', 'key 0 up'], []],
    // CAPS held by Shift stays down when an arrow that also held it is let go.
    [['+ShiftRight', '+ArrowUp', '-ArrowUp'], ['key 7 up'], ['CAPS']],
    [['+ArrowLeft', '+ArrowRight', '-ArrowLeft'], ['key 5 up'], ['CAPS', '8']],
    // Keys the Spectrum has not: nothing; a release of a key never pressed: nothing.
    [['+F5'], [], []],
    [['+Tab'], [], []],
    [['-KeyQ'], [], []],
  ];
  for (const [events, commands, held] of table) {
    const mapper = new KeyMapper();
    let last = [];
    for (const e of events) last = mapper.event({ type: e[0] === '+' ? 'keydown' : 'keyup', code: e.slice(1) });
    assert.deepStrictEqual(last, commands, events.join(' '));
    assert.deepStrictEqual(mapper.held(), held, events.join(' '));
  }
  const mapper = new KeyMapper();
  mapper.event({ type: 'keydown', code: 'ShiftLeft' });
  mapper.event({ type: 'keydown', code: 'ArrowDown' });
  assert.deepStrictEqual(mapper.releaseAll(), ['key CAPS up', 'key 6 up']);
  assert.deepStrictEqual(mapper.releaseAll(), []);

  // What the page keeps from the editor while a session runs: the Spectrum's
  // keys and every Ctrl or Alt combination; with no session, nothing.
  for (const [event, kept] of [[{ code: 'KeyP', ctrlKey: true }, true], [{ code: 'F5' }, false], [{ code: 'F10' }, false],
    [{ code: 'Escape' }, false], [{ code: 'F5', altKey: true }, true], [{ code: 'Backquote', ctrlKey: true }, true],
    [{ code: 'KeyB' }, true], [{ code: 'ArrowLeft' }, true], [{ code: 'KeyP', ctrlKey: true, shiftKey: true }, true]]) {
    assert.strictEqual(keptFromEditor(event, true), kept, JSON.stringify(event));
    assert.strictEqual(keptFromEditor(event, false), false, `${JSON.stringify(event)} with no session`);
  }
});


test('the page draws a frame as zxrun pictures it, with BRIGHT, and FLASH swapped every 16 frames', { skip: noMachine }, () => {
  // Pixels in every third of the screen and every line of a cell; attributes
  // of all 8 inks on all 8 papers, BRIGHT and FLASH among them; a red border.
  const { snapshot } = assembled([
    'START\tDI', '\tLD A,2', '\tOUT (#FE),A',
    '\tLD HL,#4000', '\tLD BC,#1800', 'PIX\tLD A,L', '\tXOR H', '\tRLCA', '\tXOR L', '\tLD (HL),A', '\tINC HL', '\tDEC BC',
    '\tLD A,B', '\tOR C', '\tJR NZ,PIX',
    '\tLD HL,#5800', '\tLD BC,#300', 'ATT\tLD A,L', '\tADD A,H', '\tLD (HL),A', '\tINC HL', '\tDEC BC', '\tLD A,B', '\tOR C',
    '\tJR NZ,ATT', '\tHALT']);
  const session = spawnSync(ZXRUN, ['--rom', '', snapshot], { input: 'run\nwatch on\nscreen\n', encoding: 'latin1' });
  const lines = session.stdout.split('\n');
  const frame = lines.filter((l) => l.startsWith('frame ')).pop().split(' ');  // the stop's
  const png = Buffer.from(lines.filter((l) => l.startsWith('ok ')).pop().slice(3), 'base64');
  const screen = Buffer.from(frame[3], 'base64');
  assert.strictEqual(screen.length, 6912);
  assert.strictEqual(frame[2], '2');
  const { width, height, rows, palette } = pngIndices(png);
  assert.deepStrictEqual([width, height], [WIDTH, HEIGHT]);
  for (const frames of [0, 16]) {
    const rgba = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
    paint(screen, 2, frames, rgba);
    let differences = 0;
    let flashed = 0;
    for (let y = 0; y < HEIGHT; y++) {
      for (let x = 0; x < WIDTH; x++) {
        const inner = x >= 32 && x < 288 && y >= 32 && y < 224;
        const attr = inner ? screen[6144 + ((y - 32) >> 3) * 32 + ((x - 32) >> 3)] : 0;
        let index = rows[y][x];
        // In the second phase a flashing cell shows its paper where zxrun's picture shows its ink, and so on.
        if (frames === 16 && attr & 0x80) {
          const bright = attr & 0x40 ? 8 : 0;
          const ink = (attr & 7) | bright;
          index = index === ink ? ((attr >> 3) & 7) | bright : ink;
          flashed++;
        }
        const at = (y * WIDTH + x) * 4;
        if (rgba[at] !== palette[index * 3] || rgba[at + 1] !== palette[index * 3 + 1] || rgba[at + 2] !== palette[index * 3 + 2]
          || rgba[at + 3] !== 255) differences++;
      }
    }
    assert.strictEqual(differences, 0, `frame ${frames}`);
    if (frames === 16) assert.ok(flashed > 10000);
  }
});

// The extension with a session stand-in whose requests are recorded.
function panelSetup(config = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-panel-'));
  const state = activateExtension({ folder: dir, file: path.join(dir, 'main.a80'), config });
  const requests = [];
  const session = {
    id: 's1', type: 'orbasm',
    customRequest: async (command, args) => {
      requests.push([command, args]);
      if (command === 'screen') return { png: Buffer.from('a picture').toString('base64') };
      if (command === 'spectrumTape') return { text: 'block=0 blocks=2' };
      return {};
    },
  };
  state.debugSession = session;
  const start = () => { for (const f of state.debugListeners.start) f(session); };
  const end = () => { for (const f of state.debugListeners.terminate) f(session); };
  const custom = (event, body) => { for (const f of state.debugListeners.custom) f({ session, event, body }); };
  return { state, session, requests, start, end, custom };
}

test('the panel: opens beside the source, watches while visible, frames to the page, keys to the session', async () => {
  const { state, requests, start, end, custom } = panelSetup();
  start();
  assert.strictEqual(state.webviews.length, 1);
  const panel = state.webviews[0];
  assert.strictEqual(panel.title, 'Spectrum');
  assert.deepStrictEqual(panel.showOptions, { viewColumn: state.ViewColumn ? state.ViewColumn.Beside : -2, preserveFocus: true });
  assert.strictEqual(panel.options.enableScripts, true);
  // The page's scripts run under a nonce and nothing else does.
  const nonce = /script-src 'nonce-([^']+)'/.exec(panel.webview.html)[1];
  assert.strictEqual(panel.webview.html.match(/<script/g).length, panel.webview.html.split(`nonce="${nonce}"`).length - 1);
  assert.match(panel.webview.html, /image-rendering: pixelated/);
  assert.deepStrictEqual(requests.splice(0), [['spectrumWatch', { on: true, sound: false }]]);
  // The page keeps the Spectrum's keys from the editor only while it knows a session runs.
  const running = () => panel.posted.filter((m) => m.type === 'session').map((m) => m.running).pop();
  panel.send({ type: 'ready' });
  assert.strictEqual(running(), true);
  requests.splice(0);

  // The adapter's frames reach the page; another session's do not.
  custom('spectrumFrame', { frames: 7, border: 1, screen: 'AAAA' });
  for (const f of state.debugListeners.custom) f({ session: { id: 'other', type: 'orbasm' }, event: 'spectrumFrame', body: { frames: 8 } });
  custom('spectrumAudio', { samples: 'gICA' });
  assert.deepStrictEqual(panel.posted.filter((m) => m.type === 'frame' || m.type === 'audio'),
    [{ type: 'frame', frames: 7, border: 1, screen: 'AAAA' }, { type: 'audio', samples: 'gICA' }]);

  // Hidden, the panel stops the stream; shown again, it starts it; the sound follows the mute button.
  panel.show(false);
  panel.show(true);
  panel.send({ type: 'sound', on: true });
  assert.deepStrictEqual(requests.splice(0), [['spectrumWatch', { on: false, sound: false }],
    ['spectrumWatch', { on: true, sound: false }], ['spectrumWatch', { on: true, sound: true }]]);

  // Keys: the commands of the mapping, and the key strip's keys back to the page.
  panel.send({ type: 'key', event: { type: 'keydown', code: 'ArrowRight' } });
  panel.send({ type: 'key', event: { type: 'keydown', code: 'F5' } });
  assert.deepStrictEqual(requests.splice(0), [['spectrumKeys', { commands: ['key CAPS down', 'key 8 down'] }]]);
  assert.deepStrictEqual(panel.posted.filter((m) => m.type === 'held').pop(), { type: 'held', keys: ['CAPS', '8'] });
  // A page that loses the focus lets its keys go.
  panel.send({ type: 'blur' });
  assert.deepStrictEqual(requests.splice(0), [['spectrumKeys', { commands: ['key CAPS up', 'key 8 up'] }]]);

  // The buttons: the screen as a PNG (the existing command's file), a tape, a snapshot.
  panel.send({ type: 'command', name: 'screen' });
  panel.send({ type: 'command', name: 'tape' });
  assert.deepStrictEqual(state.executed.map((a) => a[0]), ['orbasm.showScreen', 'orbasm.insertTape']);
  await state.commands['orbasm.showScreen']();
  assert.strictEqual(fs.readFileSync(state.executed.pop()[1].fsPath, 'latin1'), 'a picture');
  state.openFiles = [{ fsPath: '/games/game.tap' }];
  await state.commands['orbasm.insertTape']();
  state.saveFile = { fsPath: '/games/now.z80' };
  await state.commands['orbasm.saveSnapshot']();
  assert.deepStrictEqual(requests.filter(([c]) => c.startsWith('spectrum')),
    [['spectrumTape', { file: '/games/game.tap' }], ['spectrumSave', { file: '/games/now.z80' }]]);
  assert.match(state.statusBar.join('\n'), /game\.tap inserted: block=0 blocks=2/);

  // The end of the session: no more requests, the page says so.
  requests.splice(0);
  end();
  panel.show(false);
  panel.show(true);
  assert.deepStrictEqual(requests, []);
  assert.match(panel.posted.pop().text, /session has ended/);
  assert.strictEqual(running(), false);
  // A page loaded after the end (a reload) hears of no session either.
  panel.posted.splice(0);
  panel.send({ type: 'ready' });
  assert.strictEqual(running(), false);
});

test('the panel stays closed at a session start when the setting says so, and opens by its command', () => {
  const { state, requests, start } = panelSetup({ openSpectrumPanel: false });
  start();
  assert.strictEqual(state.webviews.length, 0);
  state.commands['orbasm.showSpectrum']();
  assert.strictEqual(state.webviews[0].showOptions.preserveFocus, false);
  assert.deepStrictEqual(requests, [['spectrumWatch', { on: true, sound: false }]]);
});

const noSession = packageMissing('@vscode/debugadapter-testsupport') || noMachine;
const { DebugClient } = noSession ? {} : require('@vscode/debugadapter-testsupport');

test('the adapter streams frames while watched, presses keys, plays the beeper, saves and takes a tape', { skip: noSession, timeout: 30000 }, async () => {
  // The byte at #4000 counts, and the beeper follows it; SPACE ends the program.
  const { dir, source } = assembled([
    'START\tDI', '\tLD HL,#4000',
    'LOOP\tINC (HL)', '\tLD A,(HL)', '\tAND #17', '\tOUT (#FE),A',
    '\tLD A,#7F', '\tIN A,(#FE)', '\tRRCA', '\tJR C,LOOP',
    'DONE\tHALT']);
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  const frames = [];
  const audio = [];
  dc.on('spectrumFrame', (e) => frames.push(e.body));
  dc.on('spectrumAudio', (e) => audio.push(e.body.samples));
  try {
    // Asked for before zxrun runs, the watch starts with it: the first frame at once.
    await dc.customRequest('spectrumWatch', { on: true, sound: true });
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program: source, cwd: dir, orbasm: ORBASM, zxrun: ZXRUN, rom: '', stopOnEntry: true, realtime: true }),
      dc.assertStoppedLocation('entry', { path: source, line: 4 }),
    ]);
    assert.ok(frames.length >= 1);
    assert.strictEqual(Buffer.from(frames[0].screen, 'base64').length, 6912);

    // Running: frames at the Spectrum's pace, the screen changing in them, and the beeper.
    const before = frames.length;
    await dc.continueRequest({ threadId: 1 });
    await new Promise((r) => setTimeout(r, 600));
    const running = frames.slice(before);
    assert.ok(running.length >= 5 && running.length <= 40, `${running.length} frames in 0.6 s`);
    assert.ok(new Set(running.map((f) => Buffer.from(f.screen, 'base64')[0])).size > 10, 'the byte at #4000 changes');
    const samples = Buffer.concat(audio.map((a) => Buffer.from(a, 'base64')));
    assert.ok(samples.length > 0.3 * 44100, `${samples.length} samples`);
    assert.ok(Math.max(...samples) - Math.min(...samples) > 100, 'the beeper moves');

    // Not watched, nothing comes.
    await dc.customRequest('spectrumWatch', { on: false });
    const quiet = [frames.length, audio.length];
    await new Promise((r) => setTimeout(r, 200));
    assert.deepStrictEqual([frames.length, audio.length], quiet);

    // A snapshot of the running machine; a tape inserted (a header block), and ejected.
    const saved = path.join(dir, 'saved.z80');
    await dc.customRequest('spectrumSave', { file: saved });
    const z80 = fs.readFileSync(saved);
    assert.ok(z80.length > 86 && z80.readUInt16LE(6) === 0, 'a version 2 or 3 .z80 file');  // PC 0: the header goes on
    const pc = z80.readUInt16LE(32);
    assert.ok(pc >= 0x8004 && pc < 0x8012, `PC ${pc.toString(16)} in the loop`);
    // A name with a line end in it is refused, not sent on as two commands.
    await assert.rejects(dc.customRequest('spectrumSave', { file: `${saved}\nquit` }), /one line/);
    const tap = path.join(dir, 'one.tap');
    const block = [0x00, ...Buffer.from('\x03prog      '), 2, 0, 0, 0x80, 0, 0];
    fs.writeFileSync(tap, Buffer.from([block.length + 1, 0, ...block, block.reduce((a, b) => a ^ b, 0)]));
    assert.strictEqual((await dc.customRequest('spectrumTape', { file: tap })).body.text, 'block=0 blocks=1');
    assert.strictEqual((await dc.customRequest('spectrumTape', { eject: true })).body.text, '');

    // SPACE, pressed in the panel, ends the loop: the program halts, and the stop brings a frame.
    await dc.customRequest('spectrumWatch', { on: true });
    const keyed = (await dc.customRequest('spectrumKeys', { commands: ['key SPACE down'] })).body;
    assert.match(keyed.held, /SPACE/);
    await dc.assertStoppedLocation('halt', { path: source, line: 14 });
    await assert.rejects(dc.customRequest('spectrumKeys', { commands: ['regs'] }), /not a key command/);
  } finally {
    await dc.stop();
  }
});
