// The debug adapter end to end, without an editor: the test support's
// DebugClient starts it as a process and drives one session on the program
// in fixtures/debug (a subroutine in an included file, a macro, DISP code,
// code in page 1), run by orbasm and zxrun as the extension would run them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pngIndices } = require('./lib/png');

const { ROOT, ORBASM, ZXRUN, orbasmMissing, zxrunMissing, packageMissing } = require('./lib/needs');

const ADAPTER = path.join(ROOT, 'src', 'debug', 'adapter.js');
const skip = packageMissing('@vscode/debugadapter-testsupport') || orbasmMissing || zxrunMissing;
const { DebugClient } = skip ? {} : require('@vscode/debugadapter-testsupport');

// The fixture in a fresh directory.
function project() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-debug-'));
  for (const name of ['main.a80', 'sub.a80']) fs.copyFileSync(path.join(__dirname, 'fixtures', 'debug', name), path.join(dir, name));
  return fs.realpathSync(dir);
}

// The palette colour of the top left pixel of a PNG from zxrun.
function cornerColour(png) {
  const { rows, palette } = pngIndices(png);
  const index = rows[0][0];
  return [...palette.subarray(index * 3, index * 3 + 3)];
}

test('a session: breakpoints, steps, registers, evaluate and the screen', { skip, timeout: 60000 }, async () => {
  const dir = project();
  const main = path.join(dir, 'main.a80');
  const sub = path.join(dir, 'sub.a80');
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  try {
    const stopsAt = async (request, file, line, reason = 'step') => {
      const [, trace] = await Promise.all([request(), dc.assertStoppedLocation(reason, { path: file, line })]);
      return trace.body.stackFrames;
    };
    const registers = async () => {
      const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
      const scopes = (await dc.scopesRequest({ frameId: frames[0].id })).body.scopes;
      const values = {};
      for (const scope of scopes.slice(0, 2)) {
        for (const v of (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables) {
          values[v.name] = v.value;
        }
      }
      return values;
    };

    // Line 2 of the included file produced no code: the breakpoint moves to line 3.
    let placed;
    const launch = { program: main, cwd: dir, orbasm: ORBASM, zxrun: ZXRUN, rom: '' };
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        placed = (await dc.setBreakpointsRequest({ source: { path: sub }, breakpoints: [{ line: 2 }] })).body.breakpoints;
        await dc.setBreakpointsRequest({ source: { path: main }, breakpoints: [{ line: 32 }] });
        await dc.configurationDoneRequest();
      }),
      dc.launch(launch),
      dc.assertStoppedLocation('breakpoint', { path: sub, line: 3 }),
    ]);
    assert.deepStrictEqual(placed.map((b) => [b.verified, b.line]), [[true, 3]]);
    let frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.strictEqual(frames[0].source.name, 'sub.a80');
    assert.match(frames[0].name, /^SUB #802D$/);

    // Out of the subroutine: the line after the call, with the values it set.
    await stopsAt(() => dc.stepOutRequest({ threadId: 1 }), main, 15);
    let regs = await registers();
    assert.strictEqual(regs.HL, '#CAFF');
    assert.strictEqual(regs.BC, '#1234');
    assert.strictEqual(regs.SP, '#BF00');

    // The macro call line first; a step into enters the body: the body line on top, the call line below it.
    frames = await stopsAt(() => dc.nextRequest({ threadId: 1 }), main, 16);
    assert.strictEqual(frames.length, 1);
    frames = await stopsAt(() => dc.stepInRequest({ threadId: 1 }), main, 8);
    assert.deepStrictEqual(frames.map((f) => [path.basename(f.source.path), f.line]), [['main.a80', 8], ['main.a80', 16]]);
    await stopsAt(() => dc.nextRequest({ threadId: 1 }), main, 9);
    await stopsAt(() => dc.nextRequest({ threadId: 1 }), main, 17);

    // Without the breakpoint in the subroutine, a step over the CALL lands on the next line.
    await dc.setBreakpointsRequest({ source: { path: sub }, breakpoints: [] });
    await stopsAt(() => dc.nextRequest({ threadId: 1 }), main, 18);
    regs = await registers();
    assert.strictEqual(regs.HL, '#CAFF');
    assert.strictEqual(regs.AF.slice(0, 3), '#03');

    // The moved code stops on its source line at the address it runs at.
    frames = await stopsAt(() => dc.continueRequest({ threadId: 1 }), main, 32, 'breakpoint');
    assert.match(frames[0].name, /^MOVED #A000$/);
    await stopsAt(() => dc.stepOutRequest({ threadId: 1 }), main, 23);
    assert.strictEqual((await registers()).IX, '#ABCD');

    // Code in page 1, paged in at #C000.
    await dc.setBreakpointsRequest({ source: { path: main }, breakpoints: [{ line: 39 }] });
    frames = await stopsAt(() => dc.continueRequest({ threadId: 1 }), main, 39, 'breakpoint');
    assert.match(frames[0].name, /^PAGED #C000$/);

    // Labels and expressions, from the listing's symbol table.
    const evaluate = async (expression) => (await dc.evaluateRequest({ expression, context: 'hover' })).body.result;
    assert.match(await evaluate('SUB'), /^#802D \(32813\)  \[#21 #FE\]$/);
    assert.match(await evaluate('MOVED'), /^#A000 \(40960\)/);
    assert.match(await evaluate('PAGED+1'), /^#C001 \(49153\)  \[#21 #11\]$/);
    assert.match(await evaluate('#4000+32*3'), /^#C060 /);  // left to right, as orbasm computes
    await assert.rejects(dc.evaluateRequest({ expression: 'NOWHERE', context: 'hover' }), /NOWHERE is not defined/);

    // The end: HALT with interrupts disabled; the screen has the magenta border the macro set.
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('halt', { path: main, line: 27 })]);
    const screen = await dc.customRequest('screen');
    const png = Buffer.from(screen.body.png, 'base64');
    assert.strictEqual(png.toString('latin1', 1, 4), 'PNG');
    assert.deepStrictEqual(cornerColour(png), [0xD7, 0, 0xD7]);
  } finally {
    await dc.stop();
  }
});

test('stop on entry, and a pause of a program that runs for ever', { skip, timeout: 30000 }, async () => {
  const dir = project();
  const loop = path.join(dir, 'loop.a80');
  fs.writeFileSync(loop, '*Z80\r\n\tORG #8000\r\n\tENT START\r\nSTART\tDI\r\nLOOP\tJR LOOP\r\n');
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  try {
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program: loop, orbasm: ORBASM, zxrun: ZXRUN, rom: '', stopOnEntry: true }),
      dc.assertStoppedLocation('entry', { path: loop, line: 4 }),
    ]);
    await dc.continueRequest({ threadId: 1 });
    const [, trace] = await Promise.all([dc.pauseRequest({ threadId: 1 }), dc.assertStoppedLocation('pause', { path: loop, line: 5 })]);
    assert.match(trace.body.stackFrames[0].name, /^LOOP #8001$/);
  } finally {
    await dc.stop();
  }
});

test('a step into a call, registers in expressions, and the memory views', { skip, timeout: 30000 }, async () => {
  const dir = project();
  const program = path.join(dir, 'calls.a80');
  fs.writeFileSync(program, ['*Z80', '\tORG #8000', '\tENT START', 'START\tDI', '\tLD HL,DATA', '\tCALL SUBR', '\tHALT',
    'SUBR\tLD A,(HL)', '\tRET', 'DATA\tDEFB #12,#34,#56', ''].join('\r\n'));
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  try {
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program, orbasm: ORBASM, zxrun: ZXRUN, rom: '', stopOnEntry: true }),
      dc.assertStoppedLocation('entry', { path: program, line: 4 }),
    ]);
    for (const line of [5, 6]) {
      await Promise.all([dc.stepInRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { path: program, line })]);
    }
    const [, trace] = await Promise.all([dc.stepInRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { path: program, line: 8 })]);
    assert.match(trace.body.stackFrames[0].name, /^SUBR #8008$/);

    // In the console as in a hover: registers and their halves are names too.
    const repl = async (expression) => (await dc.evaluateRequest({ expression, context: 'repl' })).body;
    assert.strictEqual((await repl('HL+1')).result, '#800B (32779)  [#34 #56]');
    assert.strictEqual((await repl('L')).result, '#0A (10)');
    const data = await repl('DATA');
    assert.strictEqual(data.memoryReference, '0x800a');
    const memory = (await dc.customRequest('readMemory', { memoryReference: data.memoryReference, offset: 1, count: 2 })).body;
    assert.deepStrictEqual([memory.address, [...Buffer.from(memory.data, 'base64')]], ['0x800b', [0x34, 0x56]]);

    // The Memory scope: the bytes at HL and at SP (the return address), and 32 bytes around HL.
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    const scope = (await dc.scopesRequest({ frameId: frames[0].id })).body.scopes.find((s) => s.name === 'Memory');
    const around = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
    const byName = Object.fromEntries(around.map((v) => [v.name, v]));
    assert.match(byName['(HL)'].value, /^12 34 56( [0-9A-F]{2}){5}$/);
    assert.match(byName['(SP)'].value, /^07 80 /);
    const rows = (await dc.variablesRequest({ variablesReference: byName['(HL)'].variablesReference })).body.variables;
    assert.deepStrictEqual(rows.map((r) => r.name), ['#7FFA', '#8002', '#800A <', '#8012']);
    assert.match(rows[2].value, /^12 34 56 /);
  } finally {
    await dc.stop();
  }
});

test('a program without *Z80, or with errors, cannot be debugged, and says why', { skip, timeout: 30000 }, async () => {
  const dir = project();
  fs.writeFileSync(path.join(dir, 'plain.a80'), '\tORG #8000\r\n\tENT #8000\r\n\tRET\r\n');
  fs.writeFileSync(path.join(dir, 'noent.a80'), '*Z80\r\n\tORG #8000\r\n\tRET\r\n');
  fs.writeFileSync(path.join(dir, 'bad.a80'), '*Z80\r\n\tORG #8000\r\n\tENT #8000\r\n\tLD Q,1\r\n');
  for (const [program, message] of [['plain.a80', /needs the control line \*Z80/], ['noent.a80', /no ENT/],
    ['bad.a80', /orbasm ended with status 1: bad\.a80:4: Неверный операнд$/],
    ['main.a80', /zxrun .*cannot|not-there/]]) {
    const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
    await dc.start();
    try {
      const zxrun = program === 'main.a80' ? path.join(dir, 'not-there') : ZXRUN;
      await assert.rejects(dc.launch({ program: path.join(dir, program), cwd: dir, orbasm: ORBASM, zxrun, rom: '' }), message);
    } finally {
      await dc.stop();
    }
  }
});
