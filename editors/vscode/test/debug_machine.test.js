// The debugger's view of the machine through zxrun, on a program of its
// own, each value worked out by hand: conditions, hit counts and
// logpoints; data breakpoints on memory and on the paging port; the call
// stack from the stack; disassembly of DEFB-encoded code and of the ROM;
// T-states; editing registers, flags and memory; step back and reverse
// continue; and the speed of a run past a condition that is never true.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { ROOT, ORBASM, ZXRUN, orbasmMissing, zxrunMissing, packageMissing } = require('./lib/needs');

const ADAPTER = path.join(ROOT, 'src', 'debug', 'adapter.js');
const ROM = '/usr/share/spectrum-roms/opense.rom';
const skip = packageMissing('@vscode/debugadapter-testsupport') || orbasmMissing || zxrunMissing;
const { DebugClient } = skip ? {} : require('@vscode/debugadapter-testsupport');

// Fills BUF with 4, 3, 2, 1, calls three deep, pages in page 3 through
// #7FFD, then runs a delay and four NOPs in contended memory at #6000.
// Addresses from the listing: FILL #8009, LD (HL),A #800A, INC HL #800B,
// DJNZ #800C, CALL ONE #800E, OUT (C),A #8016, ONE #801C, TWO #8020,
// THREE #8024, CODE #8026, BUF #8029; SLOW #6000, the NOPs #6008-#600B.
const WORK = [
  '*Z80', '\tORG\t#8000', '\tENT\tSTART',
  'START\tDI', '\tLD\tSP,#9F00', '\tLD\tHL,BUF', '\tLD\tB,4',
  'FILL\tLD\tA,B',           // 8
  '\tLD\t(HL),A',            // 9
  '\tINC\tHL',               // 10
  '\tDJNZ\tFILL',            // 11
  '\tCALL\tONE',             // 12
  '\tLD\tBC,#7FFD', '\tLD\tA,#13',
  '\tOUT\t(C),A',            // 15
  '\tCALL\tSLOW', '\tHALT',
  'ONE\tCALL\tTWO',          // 18
  '\tRET',
  'TWO\tCALL\tTHREE',        // 20
  '\tRET',
  'THREE\tNOP',              // 22
  '\tRET',                   // 23
  'CODE\tDEFB\t#3E,#05,#C9', // 24: LD A,#05 and RET as bytes
  'BUF\tDEFB\t0,0,0,0',
  '\tORG\t#6000',
  'SLOW\tLD\tBC,1000', 'WAIT\tDEC\tBC', '\tLD\tA,B', '\tOR\tC', '\tJR\tNZ,WAIT',
  '\tNOP',                   // 32
  '\tNOP', '\tNOP', '\tNOP',
  '\tRET',                   // 36
];

// 42 times 65536 turns of a 26 T-state loop: 71,565,690 T-states, 1009 frames.
const LONG = [
  '*Z80', '\tORG\t#8000', '\tENT\tSTART',
  'START\tDI', '\tLD\tE,42',
  'OUTER\tLD\tBC,0',
  'LOOP\tDEC\tBC',           // 7
  '\tLD\tA,B', '\tOR\tC', '\tJR\tNZ,LOOP',
  '\tDEC\tE', '\tJR\tNZ,OUTER', '\tHALT',
];

function project(name, lines) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-machine-')));
  fs.writeFileSync(path.join(dir, name), lines.join('\r\n') + '\r\n');
  return path.join(dir, name);
}

// A started session of the program, stopped by its first stop; "stops" is
// every stopped event, "logs" every line of output with a source line.
async function session(program, breakpoints, more = {}) {
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  dc.logs = [];
  dc.on('output', (e) => { if (e.body.line) dc.logs.push([e.body.output, e.body.line]); });
  dc.repl = async (expression) => (await dc.evaluateRequest({ expression, context: 'repl' })).body.result;
  dc.frames = async () => (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
  dc.scope = async (name) => {
    const { scopes } = (await dc.scopesRequest({ frameId: 0 })).body;
    return scopes.find((s) => s.name === name).variablesReference;
  };
  dc.stopAfter = async (request) => (await Promise.all([dc.waitForEvent('stopped'), request()]))[0].body;
  dc.where = async () => (await dc.frames()).map((f) => [f.name, f.line]);
  const [, , first] = await Promise.all([
    dc.waitForEvent('initialized').then(async () => {
      await dc.setBreakpointsRequest({ source: { path: program }, breakpoints });
      await dc.configurationDoneRequest();
    }),
    dc.launch({ program, orbasm: ORBASM, zxrun: ZXRUN, rom: '', ...more }),
    dc.waitForEvent('stopped'),
  ]);
  dc.first = first.body;
  return dc;
}

test('conditions, hit counts and logpoints stop and log in zxrun; T-states between the stops', { skip, timeout: 60000 }, async () => {
  const program = project('work.a80', WORK);
  const dc = await session(program, [
    { line: 9, condition: 'B=2' }, { line: 10, logMessage: 'B={B} HL={HL} BUF={BUF}' }, { line: 11, hitCondition: '%2' },
    { line: 32 }, { line: 36 },
  ]);
  try {
    // Each stop: where, B, HL, the T-states since the last stop and since the start.
    // To the second DJNZ: DI 4, LD SP 10, LD HL 10, LD B 7; a turn LD A,B 4, LD (HL),A 7, INC HL 6, DJNZ 13 (8 when it falls through).
    const stops = [
      ['breakpoint', [['FILL+3 #800C', 11]], '#03 (3)', '#802B', '78', '78'],        // 31 + 30 + 17
      ['breakpoint', [['FILL+1 #800A', 9]], '#02 (2)', '#802B', '17', '95'],         // DJNZ 13, LD A,B 4
      ['breakpoint', [['FILL+3 #800C', 11]], '#01 (1)', '#802D', '43', '138'],       // 7 + 6 + 13 + 4 + 7 + 6
    ];
    for (const [k, [reason, where, b, hl, last, total]] of stops.entries()) {
      const stop = k === 0 ? dc.first : await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
      assert.strictEqual(stop.reason, reason, `stop ${k}`);
      assert.deepStrictEqual(await dc.where(), where, `stop ${k}`);
      assert.deepStrictEqual([await dc.repl('B'), (await dc.repl('HL')).slice(0, 5), await dc.repl('TLAST'), await dc.repl('TSTATES')],
        [b, hl, last, total], `stop ${k}`);
    }
    // The logpoint wrote a line at each of the four turns and never stopped.
    assert.deepStrictEqual(dc.logs, [
      ['B=#04 HL=#8029 BUF=#8029\n', 10], ['B=#03 HL=#802A BUF=#8029\n', 10],
      ['B=#02 HL=#802B BUF=#8029\n', 10], ['B=#01 HL=#802C BUF=#8029\n', 10],
    ]);
    const tstates = await dc.variablesRequest({ variablesReference: await dc.scope('T-states') });
    assert.deepStrictEqual(tstates.body.variables.map((v) => [v.name, v.value]), [['since the last stop', '43'], ['since the session began', '138']]);

    // Four NOPs take 16 T-states; at #6000, while the screen is drawn, each fetch may wait up to 6 more.
    await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    assert.deepStrictEqual((await dc.where())[0], ['WAIT+5 #6008', 32]);
    await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    const contended = Number(await dc.repl('TLAST'));
    assert.ok(contended > 16 && contended <= 16 + 4 * 6, `four contended NOPs took ${contended}`);

    // A condition, a hit count or a log message that cannot be taken leaves the breakpoint unverified with the reason.
    const refused = (await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [
      { line: 9, condition: 'NOWHERE=1' }, { line: 10, hitCondition: '>2x' }, { line: 11, logMessage: 'B={B' }, { line: 12, condition: 'B=(1' },
    ] })).body.breakpoints;
    assert.deepStrictEqual(refused.map((b) => [b.verified, b.message]), [
      [false, 'NOWHERE=1: NOWHERE is not defined'], [false, 'The hit count ">2x" is none of N, >=N and %N (N from 1).'],
      [false, 'The log message has a "{" without its "}": {B'], [false, 'B=(1: a ")" is missing after "B=(1"'],
    ]);
  } finally {
    await dc.stop();
  }
});

test('data breakpoints on memory and #7FFD, a three-deep call stack, disassembly, editing', { skip, timeout: 60000 }, async () => {
  const program = project('work.a80', WORK);
  const rom = fs.existsSync(ROM) ? ROM : '';
  const dc = await session(program, [], { stopOnEntry: true, rom });
  try {
    // BUF and its three bytes after it, written by LD (HL),A: the stop is after it, at INC HL.
    const info = (await dc.dataBreakpointInfoRequest({ name: 'BUF, 4' })).body;
    assert.deepStrictEqual([info.dataId, info.description], ['mem:8029:4', '#8029-#802C (4 bytes)']);
    await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId, accessType: 'write' }] });
    let stop = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    assert.deepStrictEqual([stop.reason, stop.text], ['data breakpoint', 'LD (HL),A at #800A (FILL+1) wrote #04 to #8029 (BUF)']);
    assert.deepStrictEqual((await dc.where())[0], ['FILL+2 #800B', 10]);

    // The paging port from the Ports scope, and the call stack at THREE from an instruction breakpoint.
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    const port = (await dc.dataBreakpointInfoRequest({ name: '#7FFD', variablesReference: await dc.scope('Ports') })).body;
    assert.strictEqual(port.dataId, 'port:7FFD:8002');
    await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: port.dataId, accessType: 'write' }] });
    await dc.send('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '0x8024' }] });
    await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    const frames = await dc.frames();
    assert.deepStrictEqual(frames.map((f) => [f.name, f.line, f.instructionPointerReference]), [
      ['THREE #8024', 22, '0x8024'], ['TWO #8020', 20, '0x8020'], ['ONE #801C', 18, '0x801c'], ['FILL+5 #800E', 12, '0x800e'],
    ]);
    // One instruction from the Disassembly view.
    await dc.stopAfter(() => dc.nextRequest({ threadId: 1, granularity: 'instruction' }));
    assert.deepStrictEqual((await dc.where())[0], ['THREE+1 #8025', 23]);
    stop = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    assert.strictEqual(stop.text, 'OUT (C),A at #8016 (FILL+13) wrote #13 to port #7FFD');
    const ports = (await dc.variablesRequest({ variablesReference: await dc.scope('Ports') })).body.variables;
    assert.deepStrictEqual(ports.slice(0, 2).map((v) => [v.name, v.value]),
      [['#00FE', 'border 0'], ['#7FFD', '#13 (page 3 at #C000, ROM 1, screen 5)']]);
    assert.strictEqual(await dc.repl('watch port #FE'), 'Watchpoint 3: write port #00FE mask #0001');
    await assert.rejects(dc.evaluateRequest({ expression: 'watch port', context: 'repl' }), /^Error: Usage: watch port PORT/);

    // DEFB-encoded code, with its label and its line, and the way back to it from BUF.
    const disassemble = async (args) => (await dc.disassembleRequest(args)).body.instructions
      .map((i) => [i.address, i.instructionBytes, i.instruction, i.symbol, i.line]);
    assert.deepStrictEqual(await disassemble({ memoryReference: '0x8029', instructionOffset: -2, instructionCount: 3 }), [
      ['0x8026', '3E 05', 'LD A,#05', 'CODE', 24], ['0x8028', 'C9', 'RET', undefined, undefined], ['0x8029', '04', 'INC B', 'BUF', 25],
    ]);
    if (rom) {
      // The ROM's restart at 0 (opense), found back from #0005 by its entry point.
      assert.deepStrictEqual(await disassemble({ memoryReference: '0x5', instructionOffset: -3, instructionCount: 3 }), [
        ['0x0', 'F3', 'DI', undefined, undefined], ['0x1', 'AF', 'XOR A', undefined, undefined], ['0x2', 'C3 A7 03', 'JP #03A7', undefined, undefined],
      ]);
    }

    // Editing: a register, a flag, memory as bytes and through expressions; the ROM is refused.
    const registers = await dc.scope('Registers');
    assert.strictEqual((await dc.setVariableRequest({ variablesReference: registers, name: 'HL', value: 'BUF+1' })).body.value, '#802A');
    const flags = await dc.scope('Flags');
    await dc.setVariableRequest({ variablesReference: flags, name: 'Z', value: '1' });
    await dc.send('writeMemory', { memoryReference: '0x8029', data: Buffer.from([0xAA, 0xBB]).toString('base64') });
    assert.deepStrictEqual([await dc.repl('HL'), await dc.repl('FZ'), await dc.repl('(HL)'), await dc.repl('W(BUF)')],
      ['#802A (32810)  [#BB #02]', '1', '#BB (187)', '#BBAA (48042)  [#00 #00]']);
    assert.strictEqual((await dc.send('setExpression', { expression: '(BUF)', value: '#11' })).body.value, '#11 (17)');
    assert.strictEqual((await dc.send('setExpression', { expression: 'W(BUF+2)', value: 'CODE' })).body.value, '#8026 (32806)');
    assert.deepStrictEqual([await dc.repl('(BUF)'), await dc.repl('W(BUF+2)')], ['#11 (17)', '#8026 (32806)  [#3E #05]']);
    await assert.rejects(dc.send('writeMemory', { memoryReference: '0x10', data: 'AA==' }), /only RAM \(4000-FFFF\) can be written/);
  } finally {
    await dc.stop();
  }
});

test('step back over a loop that writes memory, reverse continue to a breakpoint, the call stack after a step back',
  { skip, timeout: 60000 }, async () => {
    const program = project('work.a80', WORK);
    const dc = await session(program, [{ line: 12 }]);
    try {
      const buf = async () => [...Buffer.from((await dc.send('readMemory', { memoryReference: '0x8029', count: 4 })).body.data, 'base64')];
      assert.deepStrictEqual(await buf(), [4, 3, 2, 1]);
      // Each step back: where, B, HL, the bytes of BUF.
      for (const [where, b, hl, bytes] of [
        [['FILL+3 #800C', 11], '#01 (1)', '#802D', [4, 3, 2, 1]],   // before the last DJNZ
        [['FILL+2 #800B', 10], '#01 (1)', '#802C', [4, 3, 2, 1]],   // before INC HL
        [['FILL+1 #800A', 9], '#01 (1)', '#802C', [4, 3, 2, 0]],    // before LD (HL),A: its byte undone
      ]) {
        await dc.stopAfter(() => dc.stepBackRequest({ threadId: 1 }));
        assert.deepStrictEqual([(await dc.where())[0], await dc.repl('B'), (await dc.repl('HL')).slice(0, 5), await buf()], [where, b, hl, bytes]);
      }
      // Back to the breakpoint on LD (HL),A of the turn before.
      await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: 9 }] });
      const stop = await dc.stopAfter(() => dc.reverseContinueRequest({ threadId: 1 }));
      assert.strictEqual(stop.reason, 'breakpoint');
      assert.deepStrictEqual([(await dc.where())[0], await dc.repl('B'), await buf()], [['FILL+1 #800A', 9], '#02 (2)', [4, 3, 0, 0]]);

      // Forward again to THREE, out of it, and back into its RET: the frame
      // that the RET took is read back from the stack, as a guess.
      await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [] });
      await dc.send('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '0x8024' }] });
      await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
      await dc.stopAfter(() => dc.nextRequest({ threadId: 1 }));
      await dc.stopAfter(() => dc.nextRequest({ threadId: 1 }));
      assert.deepStrictEqual((await dc.where())[0], ['TWO+3 #8023', 21]);
      await dc.stopAfter(() => dc.stepBackRequest({ threadId: 1 }));
      const frames = await dc.frames();
      assert.deepStrictEqual(frames.map((f) => [f.name, f.line, f.presentationHint]), [
        ['THREE+1 #8025', 23, undefined], ['TWO #8020 (a guess: the stack was changed)', 20, 'subtle'],
        ['ONE #801C', 18, undefined], ['FILL+5 #800E', 12, undefined],
      ]);
    } finally {
      await dc.stop();
    }
  });

test('without a history there is no step back, and the editor is told so', { skip, timeout: 30000 }, async () => {
  const program = project('work.a80', WORK);
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  try {
    const [capabilities] = await Promise.all([
      dc.waitForEvent('capabilities'),
      dc.waitForEvent('initialized').then(() => dc.configurationDoneRequest()),
      dc.launch({ program, orbasm: ORBASM, zxrun: ZXRUN, rom: '', history: false, stopOnEntry: true }),
      dc.waitForEvent('stopped'),
    ]);
    assert.deepStrictEqual(capabilities.body.capabilities, { supportsStepBack: false });
    await assert.rejects(dc.stepBackRequest({ threadId: 1 }), /history is off/);
  } finally {
    await dc.stop();
  }
});

// The time of a 1009-frame run to its HALT, with or without a breakpoint
// on the loop whose condition never holds (E is never 0 there).
async function longRun(program, breakpoints) {
  const dc = await session(program, [], { stopOnEntry: true, history: false });
  try {
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints });
    const started = process.hrtime.bigint();
    const stop = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const registers = (await dc.variablesRequest({ variablesReference: await dc.scope('Registers') })).body.variables;
    return { reason: stop.reason, frames: Number(registers.find((v) => v.name === 'frames').value), seconds };
  } finally {
    await dc.stop();
  }
}

test('a condition that is never true does not stop a 1000-frame run, which keeps at least half its speed', { skip, timeout: 120000 }, async () => {
  const program = project('long.a80', LONG);
  const plain = await longRun(program, []);
  const watched = await longRun(program, [{ line: 7, condition: 'E=0' }]);
  assert.deepStrictEqual([plain.reason, plain.frames], ['halt', 1009]);
  assert.deepStrictEqual([watched.reason, watched.frames], ['halt', 1009]);
  if (process.env.ORBASM_SPEED_REPORT) console.log(`plain ${plain.seconds.toFixed(3)} s, with the condition ${watched.seconds.toFixed(3)} s`);
  assert.ok(watched.seconds <= 2 * plain.seconds, `${watched.seconds} s with the condition, ${plain.seconds} s without`);
});
