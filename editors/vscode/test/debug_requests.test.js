// The debugger's requests on programs of their own, each value worked out
// by hand: what the adapter says it can do and refuses otherwise, the
// expression language, hovers that fail quietly, the entry stop, steps
// over a macro call and over the frame interrupt, step out at the top
// level, reasons for breakpoints that cannot be placed, the assembly's
// reports, and F5 in an included file.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { ROOT, ORBASM, ZXRUN, orbasmMissing, zxrunMissing, packageMissing } = require('./lib/needs');
const { activateExtension } = require('./lib/fake_vscode');

const ADAPTER = path.join(ROOT, 'src', 'debug', 'adapter.js');
const skip = packageMissing('@vscode/debugadapter-testsupport') || orbasmMissing || zxrunMissing;
const { DebugClient } = skip ? {} : require('@vscode/debugadapter-testsupport');

// The files { name: lines } in a fresh directory; returns its path.
function project(files) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-requests-')));
  for (const [name, lines] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), lines.join('\r\n') + '\r\n');
  return dir;
}

// A macro that fills memory in a loop (302 steps: more than the adapter
// single-steps before it runs to the end), the alternate DE, flags, a call.
// The addresses, from the listing: the expansion #8008-#8010, CALL SUB at
// #801E, HALT #8021, SUB #8022, BUF #8024.
const PROBE = [
  '; A program of its own for the requests of the debugger: a macro that',
  '; fills memory in a loop, the alternate registers, flags, a call.',
  '*Z80', '\tORG\t#8000', '\tENT\tSTART',
  'FILL\tMAC', '\tLD\tHL,=0', '\tLD\tB,=1', '\tLD\t(HL),A', '\tINC\tHL', '\tDJNZ\t$-2', '\tENDM',
  'START\tDI',              // 13
  '\tLD\tSP,#9F00', '\tLD\tA,#5A', '\tLD\tC,7',
  '\tFILL\t#4000,100',      // 17
  '\tLD\tDE,#1234',         // 18
  '\tEXX', '\tLD\tDE,#ABCD', '\tEXX',
  '\tOR\tA',                // Z 0, S 0, P/V 1 (#5A has four bits set), H 0, N 0, C 0
  '\tSCF',                  // C 1
  '\tLD\tHL,BUF',
  '\tCALL\tSUB',            // 25
  '\tHALT',                 // 26
  'SUB\tLD\tA,(HL)\t; fills nothing', // 27
  '\tRET', 'BUF\tDEFB\t#77,#88',
];

// IM 2 with the vector table at #9000 (all #91): the handler at #9191
// counts in C (0 after the LDIR) and returns.
const INTERRUPTS = [
  '*Z80', '\tORG\t#8000', '\tENT\tSTART',
  'START\tDI', '\tLD\tSP,#9F00', '\tLD\tA,#90', '\tLD\tI,A', '\tIM\t2',
  '\tLD\tHL,#9000', '\tLD\tDE,#9001', '\tLD\tBC,256', '\tLD\t(HL),#91', '\tLDIR',
  '\tEI',
  '\tHALT',                 // 15
  '\tRST\t#38',             // 16
  '\tORG\t#9191',
  'HANDLER\tINC\tC',        // 18
  '\tEI', '\tRETI',
];

// A client, the initialize reply's capabilities, and the raw reply of any request.
async function client() {
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  const initialize = dc.initializeRequest.bind(dc);
  dc.initializeRequest = async (args) => { dc.capabilities = (await initialize(args)).body; return { body: dc.capabilities }; };
  dc.raw = (command, args) => new Promise((resolve) => dc.doSend(command, args, resolve));
  dc.stopsAt = async (request, file, line, reason = 'step') => {
    const [, trace] = await Promise.all([request(), dc.assertStoppedLocation(reason, { path: file, line })]);
    return trace.body.stackFrames;
  };
  return dc;
}

const launchOf = (program, more = {}) => ({ program, orbasm: ORBASM, zxrun: ZXRUN, rom: '', ...more });

test('a session of requests: capabilities, refusals, the entry stop, a macro step, expressions, hovers, step out',
  { skip, timeout: 60000 }, async () => {
    const dir = project({ 'probe.a80': PROBE, 'other.a80': ['\tNOP'] });
    const probe = path.join(dir, 'probe.a80');
    const dc = await client();
    try {
      let placed;
      let elsewhere;
      await Promise.all([
        dc.waitForEvent('initialized').then(async () => {
          placed = (await dc.setBreakpointsRequest({ source: { path: probe }, breakpoints: [13, 17, 25, 40].map((line) => ({ line })) })).body.breakpoints;
          elsewhere = (await dc.setBreakpointsRequest({ source: { path: path.join(dir, 'other.a80') }, breakpoints: [{ line: 1 }] })).body.breakpoints;
          await dc.configurationDoneRequest();
        }),
        dc.launch(launchOf(probe, { stopOnEntry: true })),
        dc.assertStoppedLocation('entry', { path: probe, line: 13 }),
      ]);
      assert.deepStrictEqual(Object.keys(dc.capabilities).sort(), [
        'supportsConditionalBreakpoints', 'supportsConfigurationDoneRequest', 'supportsDataBreakpointBytes', 'supportsDataBreakpoints',
        'supportsDisassembleRequest', 'supportsEvaluateForHovers', 'supportsHitConditionalBreakpoints', 'supportsInstructionBreakpoints',
        'supportsLogPoints', 'supportsReadMemoryRequest', 'supportsSetExpression', 'supportsSetVariable', 'supportsStepBack',
        'supportsSteppingGranularity', 'supportsTerminateRequest', 'supportsWriteMemoryRequest',
      ]);
      assert.deepStrictEqual(placed.map((b) => [b.verified, b.line]), [[true, 13], [true, 17], [true, 25], [false, undefined]]);
      assert.match(placed[3].message, /^No line of probe\.a80 from line 40 to its end produced code\.$/);
      assert.match(elsewhere[0].message, /^other\.a80 is not a source of this program/);

      // The entry's own breakpoint does not stop the continue again: the call line's does, with the call line on top.
      let frames = await dc.stopsAt(() => dc.continueRequest({ threadId: 1 }), probe, 17, 'breakpoint');
      assert.deepStrictEqual(frames.map((f) => [f.name, f.line]), [['START+8 #8008', 17]]);
      // Step over runs the whole expansion, its loop too.
      await dc.stopsAt(() => dc.nextRequest({ threadId: 1 }), probe, 18);
      const repl = async (expression) => (await dc.evaluateRequest({ expression, context: 'repl' })).body.result;
      assert.deepStrictEqual([await repl('HL'), await repl('B'), await repl('(#4000+99)'), await repl('(HL)')],
        ['#4064 (16484)  [#00 #00]', '#00 (0)', '#5A (90)', '#00 (0)']);

      await dc.stopsAt(() => dc.continueRequest({ threadId: 1 }), probe, 25, 'breakpoint');
      await dc.stopsAt(() => dc.stepInRequest({ threadId: 1 }), probe, 27);
      // At SUB: A #5A, BC #0007, DE #1234, DE' #ABCD, HL = BUF, SP #9EFE holding the HALT's address, flags P/V and C.
      for (const [expression, result] of [
        ['A', '#5A (90)'], ['C', '#07 (7)'], ['FC', '1'], ['FZ', '0'], ['FPV', '1'], ['FS', '0'], ['FH', '0'], ['FN', '0'],
        ['DE', '#1234 (4660)  [#00 #00]'], ["DE'", '#ABCD (43981)  [#00 #00]'], ["de'", '#ABCD (43981)  [#00 #00]'],
        ['(HL)', '#77 (119)'], ['(HL+1)', '#88 (136)'], ['(HL)+1', '#0078 (120)  [#00 #00]'], ['W(HL)', '#8877 (34935)  [#00 #00]'],
        ['W(SP)', '#8021 (32801)  [#76 #7E]'], ['(W(SP))', '#76 (118)'], ['BUF', '#8024 (32804)  [#77 #88]'],
        ['SUB+1', '#8023 (32803)  [#C9 #77]'], ['$', '#8022 (32802)  [#7E #C9]'], ['2+3*4', '#0014 (20)  [#00 #00]'],
        ['HL=BUF', '1'], ['A<>#5A', '0'], ['1+1=2', '1'], ['HL-BUF<1', '1'], ['SP>=#9EFE', '1'], ['SP<#9EFE', '0'],
        ['A>#59 && A<=#5A', '1'], ['B=0 && C=7', '1'], ['B=1 || FC', '1'], ['B=1 || FZ', '0'], ['FZ || FC && FN', '0'],
      ]) {
        assert.strictEqual(await repl(expression), result, expression);
      }
      for (const [expression, error] of [
        ['FLAGS', /: FLAGS is not defined$/], ['HALT', /: HALT is not defined$/], ['IM', /: IM is not defined$/],
        ['(HL', /a "\)" is missing/], ['1/0', /division by zero/], ['A B', /unexpected "B"/],
      ]) {
        await assert.rejects(dc.evaluateRequest({ expression, context: 'repl' }), error, expression);
      }

      // A hover over a word that is no name fails without asking the editor to show the failure.
      for (const expression of ['DJNZ', 'fills', 'NOWHERE']) {
        const reply = await dc.raw('evaluate', { expression, context: 'hover' });
        assert.strictEqual(reply.success, false, expression);
        assert.notStrictEqual(reply.body.error.showUser, true, expression);
      }

      // What is not supported fails, and changes nothing.
      const refused = [
        ['setVariable', { variablesReference: 999, name: 'HL', value: '#1234' }], ['setExpression', { expression: 'HL+1', value: '#1234' }],
        ['writeMemory', { memoryReference: '0x0000', data: 'AAA=' }],
        ['setFunctionBreakpoints', { breakpoints: [{ name: 'SUB' }] }], ['setExceptionBreakpoints', { filters: ['all'] }],
        ['restartFrame', { frameId: 0 }],
        ['goto', { threadId: 1, targetId: 1 }], ['gotoTargets', { source: { path: probe }, line: 18 }], ['stepInTargets', { frameId: 0 }],
        ['completions', { text: 'BU', column: 3 }], ['exceptionInfo', { threadId: 1 }], ['loadedSources', {}],
        ['source', { sourceReference: 1 }], ['terminateThreads', { threadIds: [1] }], ['breakpointLocations', { source: { path: probe }, line: 18 }],
        ['cancel', { requestId: 1 }], ['restart', {}], ['attach', {}],
      ];
      for (const [command, args] of refused) {
        const reply = await dc.raw(command, args);
        assert.strictEqual(reply.success, false, command);
      }
      assert.deepStrictEqual([await repl('HL'), await repl('W(BUF)')], ['#8024 (32804)  [#77 #88]', '#8877 (34935)  [#00 #00]']);
      assert.strictEqual((await dc.raw('setExceptionBreakpoints', { filters: [] })).success, true);

      // Out of SUB to the HALT; there, nothing called the code, and step out says so.
      await dc.stopsAt(() => dc.stepOutRequest({ threadId: 1 }), probe, 26);
      await assert.rejects(dc.stepOutRequest({ threadId: 1 }), /top level.*the word at SP #9F00 is #0000, which follows no CALL or RST/);
    } finally {
      await dc.stop();
    }
  });

test('a step that the frame interrupt takes: run through its routine, or into it', { skip, timeout: 60000 }, async () => {
  const dir = project({ 'ints.a80': INTERRUPTS });
  const program = path.join(dir, 'ints.a80');
  for (const skipInterrupts of [undefined, false]) {
    const dc = await client();
    try {
      await Promise.all([
        dc.waitForEvent('initialized').then(async () => {
          await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: 15 }] });
          await dc.configurationDoneRequest();
        }),
        dc.launch(launchOf(program, { skipInterrupts })),
        dc.assertStoppedLocation('breakpoint', { path: program, line: 15 }),
      ]);
      const repl = async (expression) => (await dc.evaluateRequest({ expression, context: 'repl' })).body.result;
      if (skipInterrupts === false) {
        // The step from HALT lands in the handler; step out goes back to the interrupted program.
        const frames = await dc.stopsAt(() => dc.stepInRequest({ threadId: 1 }), program, 18);
        assert.strictEqual(frames[0].name, 'HANDLER #9191');
        assert.strictEqual(await repl('C'), '#00 (0)');
        await dc.stopsAt(() => dc.stepOutRequest({ threadId: 1 }), program, 16);
      } else {
        await dc.stopsAt(() => dc.stepInRequest({ threadId: 1 }), program, 16);
      }
      assert.strictEqual(await repl('C'), '#01 (1)');
      // RST #38 is no interrupt: the step goes into the ROM, which has no label and no source.
      const [, trace] = await Promise.all([dc.stepInRequest({ threadId: 1 }), dc.waitForEvent('stopped')
        .then(() => dc.stackTraceRequest({ threadId: 1 }))]);
      assert.strictEqual(trace.body.stackFrames[0].name, '#0038 (ROM)');
      assert.strictEqual(trace.body.stackFrames[0].source, undefined);
    } finally {
      await dc.stop();
    }
  }
});

test('a launch that fails on errors sends the reports for the Problems panel; a missing program is named once',
  { skip, timeout: 30000 }, async () => {
    const dir = project({ 'bad.a80': ['*Z80', '\tORG\t#8000', '\tENT\t#8000', '\tLD\tQ,1'] });
    let dc = await client();
    try {
      const [event] = await Promise.all([
        dc.waitForEvent('orbasmAssembled'),
        assert.rejects(dc.launch(launchOf(path.join(dir, 'bad.a80'))), /bad\.a80:4: Неверный операнд$/),
      ]);
      assert.deepStrictEqual(event.body.diagnostics.map((d) => [path.basename(d.path), d.line, d.severity, d.message]),
        [['bad.a80', 3, 'error', 'Неверный операнд']]);
      // The editor publishes them as the assemble command does.
      const state = activateExtension({ folder: dir, file: path.join(dir, 'bad.a80'), config: { executable: ORBASM } });
      for (const f of state.debugListeners.custom) f({ session: { type: 'orbasm' }, ...event });
      assert.deepStrictEqual([...state.diagnostics.keys()], [path.join(dir, 'bad.a80')]);
    } finally {
      await dc.stop();
    }
    dc = await client();
    try {
      const missing = path.join(dir, 'nothere.a80');
      await assert.rejects(dc.launch(launchOf(missing)), (error) => error.message === `The program ${missing} does not exist.`);
    } finally {
      await dc.stop();
    }
  });

test('F5 in an included file debugs the root that includes it', { skip, timeout: 30000 }, async () => {
  const dir = project({
    'game.a80': ['*Z80', '\tORG\t#8000', '\tENT\t#8000', '\tDI', '\tCALL\tPART', '\tHALT', '*F part'],
    'part.a80': ['; the part', 'PART\tLD\tA,2', '\tRET'],
  });
  const part = path.join(dir, 'part.a80');
  const state = activateExtension({ folder: dir, file: part, config: { executable: ORBASM } });
  const config = state.debugConfigurations.orbasm.resolveDebugConfiguration({ uri: { fsPath: dir } }, {});
  assert.strictEqual(config.program, path.join(dir, 'game.a80'));
  const dc = await client();
  try {
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        await dc.setBreakpointsRequest({ source: { path: part }, breakpoints: [{ line: 2 }] });
        await dc.configurationDoneRequest();
      }),
      dc.launch({ ...config, zxrun: ZXRUN, rom: '', realtime: false }),
      dc.assertStoppedLocation('breakpoint', { path: part, line: 2 }),
    ]);
    assert.deepStrictEqual(fs.readdirSync(dir).filter((f) => f.startsWith('part.')), ['part.a80']);
  } finally {
    await dc.stop();
  }
});

test('the screen is one file per session, written again each time and removed at the end', () => {
  const dir = project({ 'main.a80': ['\tNOP'] });
  const state = activateExtension({ folder: dir, file: path.join(dir, 'main.a80'), config: { executable: ORBASM } });
  let n = 0;
  state.debugSession = { id: 's1', type: 'orbasm', customRequest: async () => ({ png: Buffer.from(`picture ${++n}`).toString('base64') }) };
  return (async () => {
    await state.commands['orbasm.showScreen']();
    await state.commands['orbasm.showScreen']();
    const opened = state.executed.map((args) => args[1].fsPath);
    assert.strictEqual(opened.length, 2);
    assert.strictEqual(opened[0], opened[1]);
    assert.strictEqual(fs.readFileSync(opened[0], 'latin1'), 'picture 2');
    for (const f of state.debugListeners.terminate) f(state.debugSession);
    assert.strictEqual(fs.existsSync(opened[0]), false);
  })();
});
