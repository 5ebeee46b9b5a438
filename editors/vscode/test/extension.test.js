// The VS Code glue, driven through a stand-in for the editor's API: the
// command assembles the active file and publishes its diagnostics, and the
// task does the same in its terminal.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const Module = require('node:module');

const ORBASM = process.env.ORBASM || path.join(__dirname, '..', '..', '..', 'build', 'release', 'assembler', 'orbasm');
const skip = fs.existsSync(ORBASM) ? false : `orbasm not built at ${ORBASM}`;

function fakeVscode(state) {
  class EventEmitter {
    constructor() { this.listeners = []; this.event = (f) => this.listeners.push(f); }
    fire(v) { for (const f of this.listeners) f(v); }
  }
  return {
    Range: class { constructor(l1, c1, l2, c2) { Object.assign(this, { l1, c1, l2, c2 }); } },
    Diagnostic: class { constructor(range, message, severity) { Object.assign(this, { range, message, severity }); } },
    DiagnosticSeverity: { Error: 0, Warning: 1 },
    Uri: { file: (p) => ({ fsPath: p, scheme: 'file', toString: () => p }) },
    EventEmitter,
    CustomExecution: class { constructor(cb) { this.callback = cb; } },
    Task: class { constructor(definition, scope, name, source, execution) { Object.assign(this, { definition, scope, name, source, execution }); } },
    TaskScope: { Workspace: 2 },
    TaskGroup: { Build: 'build' },
    workspace: {
      getConfiguration: () => ({ get: (key) => state.config[key] }),
      getWorkspaceFolder: () => ({ uri: { fsPath: state.folder } }),
      saveAll: async () => { state.saved = true; return true; },
    },
    window: {
      get activeTextEditor() { return { document: { uri: { fsPath: state.file, scheme: 'file' }, languageId: 'orbasm' } }; },
      createOutputChannel: () => ({ clear() {}, show() {}, append: (t) => { state.output += t; }, dispose() {} }),
      showErrorMessage: (m) => state.errors.push(m),
      showWarningMessage: (m) => state.errors.push(m),
      setStatusBarMessage: () => {},
    },
    languages: {
      createDiagnosticCollection: () => ({
        clear: () => state.diagnostics.clear(),
        set: (uri, list) => state.diagnostics.set(uri.fsPath, list),
        dispose() {},
      }),
    },
    commands: { registerCommand: (id, f) => { state.commands[id] = f; return { dispose() {} }; } },
    DebugAdapterInlineImplementation: class { constructor(implementation) { this.implementation = implementation; } },
    debug: {
      registerDebugConfigurationProvider: (type, p) => { state.debugConfigurations[type] = p; return { dispose() {} }; },
      registerDebugAdapterDescriptorFactory: (type, f) => { state.debugAdapters[type] = f; return { dispose() {} }; },
    },
    tasks: { registerTaskProvider: (type, p) => { state.providers[type] = p; return { dispose() {} }; } },
  };
}

function loadExtension(state) {
  const vscode = fakeVscode(state);
  const original = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? vscode : original.call(this, request, ...rest);
  };
  try {
    const file = require.resolve('../src/extension');
    // Every module of the extension anew, so that each takes this stand-in.
    const src = path.dirname(file) + path.sep;
    for (const key of Object.keys(require.cache)) if (key.startsWith(src)) delete require.cache[key];
    return require(file);
  } finally {
    Module._load = original;
  }
}

function setup() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-ext-'));
  fs.mkdirSync(path.join(folder, 'lib'));
  fs.writeFileSync(path.join(folder, 'main.a80'), '\tORG\t#8000\n*F lib/part\n\tLD\tA,NOWHERE\n');
  fs.writeFileSync(path.join(folder, 'lib', 'part.a80'), '\tNOP\n\tLD\tQ,1\n');
  const state = {
    folder, file: path.join(folder, 'main.a80'), config: { executable: ORBASM }, output: '', errors: [],
    diagnostics: new Map(), commands: {}, providers: {}, debugConfigurations: {}, debugAdapters: {}, saved: false,
  };
  loadExtension(state).activate({ subscriptions: [] });
  return state;
}

function shown(state) {
  return [...state.diagnostics].flatMap(([file, list]) => list.map((d) =>
    `${path.relative(state.folder, file)}:${d.range.l1 + 1}:${d.range.c1 + 1} ${d.severity} ${d.code ?? '-'} ${d.message}`));
}

test('the command assembles the active file and publishes its reports', { skip }, async () => {
  const state = setup();
  await state.commands['orbasm.assemble']();
  assert.ok(state.saved);
  assert.match(state.output, /Ошибок:01/);
  assert.deepStrictEqual(shown(state), ['lib/part.a80:2:7 0 1 Неверный операнд']);
});

test('the task runs in its terminal with CR LF line ends and ends with the exit status', { skip }, async () => {
  const state = setup();
  const [task] = state.providers.orbasm.provideTasks();
  assert.strictEqual(task.definition.type, 'orbasm');
  const terminal = await task.execution.callback({ type: 'orbasm', file: state.file });
  let written = '';
  terminal.onDidWrite((t) => { written += t; });
  const closed = new Promise((resolve) => terminal.onDidClose(resolve));
  terminal.open();
  assert.strictEqual(await closed, 1);
  assert.ok(!/[^\r]\n/.test(written), 'a bare LF in the terminal');
  assert.deepStrictEqual(shown(state), ['lib/part.a80:2:7 0 1 Неверный операнд']);
});

test('a program that cannot be started is said so', async () => {
  const state = setup();
  state.config.executable = path.join(state.folder, 'no-such-orbasm');
  await state.commands['orbasm.assemble']();
  assert.strictEqual(state.errors.length, 1);
  assert.match(state.errors[0], /could not be started/);
});

test('debugging: the current file by default, orbasm from the setting, the adapter in the extension', () => {
  const state = setup();
  const provider = state.debugConfigurations.orbasm;
  const folder = { uri: { fsPath: state.folder } };
  const config = provider.resolveDebugConfiguration(folder, {});
  assert.deepStrictEqual(config, {
    type: 'orbasm', request: 'launch', name: 'Debug the current file', program: state.file, orbasm: ORBASM,
    cwd: state.folder, realtime: true,
  });
  const given = provider.resolveDebugConfiguration(folder, { type: 'orbasm', request: 'launch', name: 'x', program: 'p.a80',
    orbasm: '${workspaceFolder}/orbasm', realtime: false });
  assert.strictEqual(given.orbasm, path.join(state.folder, 'orbasm'));
  assert.strictEqual(given.realtime, false);
  assert.strictEqual(provider.resolveDebugConfiguration(folder, { type: 'orbasm', request: 'launch', name: 'x' }), undefined);
  assert.strictEqual(state.errors.length, 1);
  const descriptor = state.debugAdapters.orbasm.createDebugAdapterDescriptor();
  assert.strictEqual(descriptor.implementation.constructor.name, 'OrbasmDebugSession');
  assert.ok(state.commands['orbasm.showScreen']);
});
