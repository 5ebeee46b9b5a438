// The VS Code glue, driven through a stand-in for the editor's API: the
// command and the task assemble the active file in its own folder and
// publish its diagnostics, Assemble and Run starts the emulator on the
// snapshot, and the providers find names across the files of a run.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { activateExtension, documentOf } = require('./lib/fake_vscode');
const { emulatorCommand, snapshotFile } = require('../src/emulator');
const { ORBASM, orbasmMissing: skip, packageMissing } = require('./lib/needs');

// A workspace folder holding the files { relative path: text }; the active
// file is the first one.
function setup(files, config = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-ext-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  return activateExtension({ folder, file: path.join(folder, Object.keys(files)[0]), config: { executable: ORBASM, ...config } });
}

function shown(state) {
  return [...state.diagnostics].flatMap(([file, list]) => list.map((d) =>
    `${path.relative(state.folder, file)}:${d.range.l1 + 1}:${d.range.c1 + 1} ${d.severity} ${d.code ?? '-'} ${d.message}`));
}

// The root lies below the workspace folder and includes its neighbour by its
// own name: orbasm runs in the root's folder, where the neighbour is found.
const IN_A_FOLDER = {
  'src/main.a80': '\tORG\t#8000\n*F part\n\tLD\tA,NOWHERE\n',
  'src/part.a80': '\tNOP\n\tLD\tQ,1\n',
};

async function runTask(state) {
  const [task] = state.providers.orbasm.provideTasks();
  assert.strictEqual(task.definition.type, 'orbasm');
  const terminal = await task.execution.callback({ type: 'orbasm', file: state.file });
  let written = '';
  terminal.onDidWrite((t) => { written += t; });
  const closed = new Promise((resolve) => terminal.onDidClose(resolve));
  const opened = Date.now();
  terminal.open();
  const status = await closed;
  assert.ok(!/[^\r]\n/.test(written), 'a bare LF in the terminal');
  return { status, written, lasted: Date.now() - opened };
}

test('the command and the task run orbasm in the root source\'s folder and publish its reports', { skip }, async () => {
  for (const how of ['command', 'task']) {
    const state = setup(IN_A_FOLDER);
    let written;
    if (how === 'command') {
      await state.commands['orbasm.assemble']();
      written = state.output;
      assert.deepStrictEqual(state.statusBar, ['orbasm: 1 error']);
    } else {
      // The task ends with the assembler's result and its exit status, and
      // not so soon that the editor takes it for a terminal that failed to launch.
      const run = await runTask(state);
      assert.strictEqual(run.status, 1, how);
      assert.ok(run.written.endsWith('\r\norbasm: 1 error\r\n'), run.written);
      assert.ok(run.lasted >= 900, `closed after ${run.lasted} ms`);
      written = run.written;
    }
    assert.ok(state.saved, how);
    assert.ok(written.includes(`> ${ORBASM} main.a80  (in ${path.join(state.folder, 'src')})`), `${how}: ${written}`);
    assert.match(written, /Ошибок:01/, how);
    assert.deepStrictEqual(shown(state), ['src/part.a80:2:7 0 1 Неверный операнд'], how);
  }
});

test('orbasm.workingDirectory still sets where orbasm runs, from the workspace folder', { skip }, async () => {
  const state = setup({ 'src/main.a80': '*F src/part\n', 'src/part.a80': '\tNOP\n' }, { workingDirectory: '.' });
  await state.commands['orbasm.assemble']();
  assert.ok(state.output.includes(`> ${ORBASM} src/main.a80  (in ${state.folder})`), state.output);
  assert.deepStrictEqual(shown(state), []);
});

test('a program that cannot be started is said so, with the setting that names it and no exit status', async () => {
  const state = setup({ 'main.a80': '\tNOP\n' }, { executable: '/nonexistent/orbasm' });
  await state.commands['orbasm.assemble']();
  assert.strictEqual(state.errors.length, 1);
  assert.match(state.errors[0], /could not be started/);
  assert.strictEqual(state.statusBar.length, 1);
  assert.match(state.statusBar[0], /^orbasm could not be started: set orbasm\.executable/);
  const run = await runTask(state);
  assert.strictEqual(run.status, 1);
  assert.match(run.written, /orbasm could not be started: set orbasm\.executable[^\n]*\r\n$/);
  for (const text of [...state.statusBar, run.written]) assert.doesNotMatch(text, /status/);
});

test('a clean task run says so and ends at once with status 0', { skip }, async () => {
  const run = await runTask(setup({ 'main.a80': '\tNOP\n' }));
  assert.strictEqual(run.status, 0);
  assert.ok(run.written.endsWith('\r\norbasm: no errors\r\n'), run.written);
});

// Assemble and Run: a stand-in emulator writes its working directory and
// arguments, one a line, to a file beside itself.
function standInEmulator(folder) {
  const script = path.join(folder, 'emulator.sh');
  fs.writeFileSync(script, '#!/bin/sh\nprintf \'%s\\n\' "$PWD" "$@" > "$(dirname "$0")/started.tmp" && mv "$(dirname "$0")/started.tmp" "$(dirname "$0")/started.txt"\n');
  fs.chmodSync(script, 0o755);
  return { script, record: path.join(folder, 'started.txt') };
}

async function recorded(file) {
  for (let i = 0; i < 200 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 25));
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').slice(0, -1) : null;
}

const GAME = { 'src/Game.a80': '*Z80\n*F screen\n', 'src/screen.a80': '\tORG\t#8000\nSTART\tJR\tSTART\n\tENT\tSTART\n' };

test('Assemble and Run starts the emulator on the snapshot of a clean run', { skip: skip || (process.platform === 'win32' && 'needs sh') }, async () => {
  const state = setup(GAME);
  const emulator = standInEmulator(state.folder);
  state.config.emulator = emulator.script;
  state.config.emulatorArguments = ['--machine', '128', '--snapshot', '${snapshot}'];
  await state.commands['orbasm.assembleAndRun']();
  const src = path.join(state.folder, 'src');
  assert.deepStrictEqual(await recorded(emulator.record), [src, '--machine', '128', '--snapshot', path.join(src, 'game.z80')]);
  assert.deepStrictEqual(state.errors, []);
  assert.ok(fs.existsSync(path.join(src, 'game.z80')));
});

test('Assemble and Run starts nothing without an emulator, after errors or without a snapshot', { skip: skip || (process.platform === 'win32' && 'needs sh') }, async () => {
  const cases = [
    { what: 'no emulator set', files: GAME, emulator: false, said: 'warnings', text: /Set orbasm\.emulator .*fuse/, assembled: false },
    { what: 'errors', files: { 'bad.a80': '*Z80\n\tLD\tQ,1\n\tENT\t1\n' }, said: 'errors', text: /status \d+: the emulator is not started/, assembled: true },
    { what: 'no *Z80', files: { 'plain.a80': '\tNOP\n' }, said: 'warnings', text: /plain\.a80 writes no snapshot: add the control line \*Z80/, assembled: true },
    { what: '*Z80 in a part not assembled, beside an older snapshot',
      files: { 'old.a80': '\tIF 1\n*Z80\n\tENDIF\n\tORG #8000\n\tENT #8000\n\tNOP\n', 'old.z80': 'from an earlier run' },
      said: 'warnings', text: /old\.a80 writes no snapshot/, assembled: true },
  ];
  for (const c of cases) {
    const state = setup(c.files);
    const emulator = standInEmulator(state.folder);
    if (c.emulator !== false) state.config.emulator = emulator.script;
    state.choice = 'Open Settings';
    await state.commands['orbasm.assembleAndRun']();
    assert.strictEqual(state[c.said].length, 1, `${c.what}: ${JSON.stringify(state)}`);
    assert.match(state[c.said][0], c.text, c.what);
    assert.strictEqual(state.output.includes('> ' + ORBASM), c.assembled, c.what);
    if (c.emulator === false) assert.deepStrictEqual(state.executed, [['workbench.action.openSettings', 'orbasm.emulator']]);
    await new Promise((r) => setTimeout(r, 100));
    assert.ok(!fs.existsSync(emulator.record), `${c.what}: the emulator was started`);
  }
});

test('the emulator\'s command line and the snapshot\'s name', () => {
  const table = [
    [[], ['/p/a.z80']],
    [['--snapshot', '${snapshot}', '-v'], ['--snapshot', '/p/a.z80', '-v']],
    [['--file=${snapshot}'], ['--file=/p/a.z80']],
  ];
  for (const [args, want] of table) assert.deepStrictEqual(emulatorCommand('emu', args, '/p/a.z80').args, want, JSON.stringify(args));
  assert.strictEqual(snapshotFile('Sub\\My.Game.A80', '/w'), path.resolve('/w/Sub/my.game.z80'));
  assert.strictEqual(snapshotFile('DEMO', '/w'), path.resolve('/w/demo.z80'));
});

// Names across the files of a run: the root includes its definitions.
const NAMES = {
  'main.a80': [
    '*F defs', '\tORG\t#8000', 'START\tLD\tA,COLOUR', '\tSHOW\t1', '\tJP\tSTART', '\tENT\tSTART', '\tIF\t1', '*F defs', '\tENDIF', '',
  ].join('\n'),
  'defs.a80': ['; definitions', 'COLOUR\tEQU\t5\t; cyan', 'SHOW\tMAC', '\tLD\tB,=0', '\tENDM', 'TABLE\tDEFB\t1,2', ''].join('\n'),
};

function at(state, file, line, column) {
  const full = path.join(state.folder, file);
  return [documentOf(full, fs.readFileSync(full, 'latin1')), { line, character: column }];
}

function places(locations) {
  return (locations || []).map((l) => `${path.basename(l.uri.fsPath)}:${l.range.l1 + 1}:${l.range.c1 + 1}-${l.range.c2 + 1}`);
}

test('the outline lists labels, EQU names and macros', () => {
  const state = setup(NAMES);
  const [doc] = at(state, 'defs.a80', 0, 0);
  const symbols = state.providers.symbols.provideDocumentSymbols(doc);
  assert.deepStrictEqual(symbols.map((s) => [s.name, s.kind, s.detail, s.range.l1, s.range.l2]), [
    ['COLOUR', 13, '5', 1, 1], ['SHOW', 11, '', 2, 4], ['TABLE', 7, 'DEFB\t1,2', 5, 5],
  ]);
});

test('definitions, hovers and references reach into included files', { skip }, async () => {
  const state = setup(NAMES);
  // Before any run a file is a root of its own: main.a80 finds what defs.a80 defines.
  assert.deepStrictEqual(places(state.providers.definition.provideDefinition(...at(state, 'main.a80', 2, 12))), ['defs.a80:2:1-7']);
  let hover = state.providers.hover.provideHover(...at(state, 'main.a80', 2, 12));
  assert.match(hover.contents.value, /defs\.a80:2\n+```orbasm\nCOLOUR\tEQU\t5\t; cyan\n```/);
  assert.doesNotMatch(hover.contents.value, /= #/, 'no value before a run');
  // A clean run leaves its symbol table in the listing: the hover shows the values.
  await state.commands['orbasm.assemble']();
  assert.deepStrictEqual(shown(state), []);
  hover = state.providers.hover.provideHover(...at(state, 'main.a80', 4, 5));
  assert.match(hover.contents.value, /^\*\*START\*\* = #8000 \(32768\): label, main memory\n/);
  assert.deepStrictEqual([hover.range.c1, hover.range.c2], [4, 9]);
  hover = state.providers.hover.provideHover(...at(state, 'main.a80', 2, 11));
  assert.match(hover.contents.value, /^\*\*COLOUR\*\* = #5 \(5\): EQU, a byte value\n/);
  hover = state.providers.hover.provideHover(...at(state, 'defs.a80', 5, 0));
  assert.match(hover.contents.value, /^\*\*TABLE\*\* = #0 \(0\): label, a byte value, unused\n/);
  assert.match(state.providers.hover.provideHover(...at(state, 'main.a80', 3, 2)).contents.value, /^\*\*SHOW\*\*: macro\n/);
  // After the run, defs.a80 belongs to main.a80's run: its names are found in main.a80.
  assert.deepStrictEqual(places(state.providers.references.provideReferences(...at(state, 'defs.a80', 1, 2), { includeDeclaration: true })),
    ['defs.a80:2:1-7', 'main.a80:3:12-18']);
  assert.deepStrictEqual(places(state.providers.definition.provideDefinition(...at(state, 'defs.a80', 3, 5))), []);
  assert.deepStrictEqual(places(state.providers.references.provideReferences(...at(state, 'main.a80', 2, 0), { includeDeclaration: false })),
    ['main.a80:5:5-10', 'main.a80:6:6-11']);
  // No name under the cursor: a number, a register's comma, a macro parameter.
  assert.strictEqual(state.providers.hover.provideHover(...at(state, 'defs.a80', 3, 7)), null);
});

test('an open document is read as the editor holds it', { skip }, () => {
  const state = setup(NAMES);
  const main = path.join(state.folder, 'main.a80');
  const edited = documentOf(main, '*F defs\nNEWNAME\tNOP\n\tJP\tNEWNAME\n');
  state.documents = [edited];
  assert.deepStrictEqual(places(state.providers.definition.provideDefinition(edited, { line: 2, character: 5 })), ['main.a80:2:1-8']);
});

test('debugging: the current file by default, orbasm from the setting', () => {
  const state = setup({ 'main.a80': '\tNOP\n' });
  const provider = state.debugConfigurations.orbasm;
  const folder = { uri: { fsPath: state.folder } };
  assert.deepStrictEqual(provider.resolveDebugConfiguration(folder, {}), {
    type: 'orbasm', request: 'launch', name: 'Debug the current file', program: state.file, orbasm: ORBASM, realtime: true,
  });
  state.config.workingDirectory = 'lib';
  const given = provider.resolveDebugConfiguration(folder, { type: 'orbasm', request: 'launch', name: 'x', program: 'p.a80',
    orbasm: '${workspaceFolder}/orbasm', realtime: false });
  assert.deepStrictEqual([given.orbasm, given.cwd, given.realtime], [path.join(state.folder, 'orbasm'), path.join(state.folder, 'lib'), false]);
  assert.strictEqual(provider.resolveDebugConfiguration(folder, { type: 'orbasm', request: 'launch', name: 'x' }), undefined);
  assert.strictEqual(state.errors.length, 1);
  assert.ok(state.commands['orbasm.showScreen']);
});

test('debugging: the adapter runs in the extension', { skip: packageMissing('@vscode/debugadapter') }, () => {
  const state = setup({ 'main.a80': '\tNOP\n' });
  const descriptor = state.debugAdapters.orbasm.createDebugAdapterDescriptor();
  assert.strictEqual(descriptor.implementation.constructor.name, 'OrbasmDebugSession');
});
