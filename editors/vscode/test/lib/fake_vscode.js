// A stand-in for the editor's API, as much of it as the extension uses: what
// the extension registers, shows and publishes lands in a state object that
// the tests read.
'use strict';
const path = require('node:path');
const Module = require('node:module');

function uriOf(p) {
  return { fsPath: p, scheme: 'file', toString: () => p };
}

// A document with the given text, as the editor holds it.
function documentOf(file, text) {
  const lines = text.split(/\r\n|\r|\n/);
  return { uri: uriOf(file), getText: () => text, lineAt: (i) => ({ text: lines[i] }), lineCount: lines.length };
}

// state: { folder, file, config (orbasm.* settings by key), files (files.* settings), documents (open ones), choice
// (the button a message is answered with) } and what the extension leaves: output, errors, warnings, diagnostics,
// statusBar, commands, providers, executed, debugConfigurations, debugAdapters, debugListeners (custom events and
// session starts and ends), webviews (the panels made: options, html, posted messages, the page's listener);
// debugSession is the active debugging session; openFiles and saveFile answer the file dialogs;
// editors (the visible ones, see editorOf), quickPick (the label of the item to pick), inputBox (the answer),
// clipboard, contentProviders (by scheme), shownDocuments and debugTrackers are the profile's.
function fakeVscode(state) {
  class EventEmitter {
    constructor() { this.listeners = []; this.event = (f) => this.listeners.push(f); }
    fire(v) { for (const f of this.listeners) f(v); }
  }
  class MarkdownString {
    constructor() { this.value = ''; }
    appendMarkdown(t) { this.value += t; return this; }
    appendText(t) { this.value += t.replace(/[\\`*_{}[\]()#+\-.!^]/g, '\\$&'); return this; }
    appendCodeblock(code, language) { this.value += '\n```' + language + '\n' + code + '\n```\n'; return this; }
  }
  const register = (kind) => (selector, provider) => { state.providers[kind] = provider; return { dispose() {} }; };
  const message = (list) => (m) => { list.push(m); return Promise.resolve(state.choice); };
  return {
    Range: class { constructor(l1, c1, l2, c2) { Object.assign(this, { l1, c1, l2, c2 }); } },
    Location: class { constructor(uri, range) { Object.assign(this, { uri, range }); } },
    Hover: class { constructor(contents, range) { Object.assign(this, { contents, range }); } },
    DocumentSymbol: class { constructor(name, detail, kind, range, selectionRange) { Object.assign(this, { name, detail, kind, range, selectionRange }); } },
    SymbolKind: { Field: 7, Constant: 13, Function: 11 },
    MarkdownString,
    Diagnostic: class { constructor(range, message, severity) { Object.assign(this, { range, message, severity }); } },
    DiagnosticSeverity: { Error: 0, Warning: 1 },
    Uri: { file: uriOf, parse: (text) => ({ fsPath: text, scheme: text.split(':')[0], toString: () => text }) },
    ThemeColor: class { constructor(id) { this.id = id; } },
    OverviewRulerLane: { Left: 1, Center: 2, Right: 4, Full: 7 },
    EventEmitter,
    CustomExecution: class { constructor(cb) { this.callback = cb; } },
    Task: class { constructor(definition, scope, name, source, execution) { Object.assign(this, { definition, scope, name, source, execution }); } },
    TaskScope: { Workspace: 2 },
    TaskGroup: { Build: 'build' },
    workspace: {
      getConfiguration: (section) => ({ get: (key) => (section === 'files' ? state.files || {} : state.config)[key] }),
      getWorkspaceFolder: () => ({ uri: { fsPath: state.folder } }),
      saveAll: async () => { state.saved = true; return true; },
      get textDocuments() { return state.documents || []; },
      registerTextDocumentContentProvider: (scheme, p) => { state.contentProviders[scheme] = p; return { dispose() {} }; },
      openTextDocument: async (uri) => ({ uri, getText: () => state.contentProviders[uri.scheme].provideTextDocumentContent(uri) }),
    },
    window: {
      get activeTextEditor() { return { document: { uri: uriOf(state.file), languageId: 'orbasm' } }; },
      createOutputChannel: () => ({ clear() {}, show() {}, append: (t) => { state.output += t; }, dispose() {} }),
      showErrorMessage: message(state.errors),
      showWarningMessage: message(state.warnings),
      setStatusBarMessage: (text) => { state.statusBar.push(text); return { dispose() {} }; },
      showOpenDialog: async () => state.openFiles,
      createTextEditorDecorationType: (options) => ({ options, dispose() {} }),
      get visibleTextEditors() { return state.editors; },
      onDidChangeVisibleTextEditors: () => ({ dispose() {} }),
      showQuickPick: async (items) => items.find((item) => item.label === state.quickPick),
      showInputBox: async () => state.inputBox,
      showTextDocument: async (document) => { state.shownDocuments.push(document); },
      showSaveDialog: async () => state.saveFile,
      createWebviewPanel: (viewType, title, showOptions, options) => {
        const listeners = { message: [], view: [], dispose: [] };
        const panel = {
          viewType, title, showOptions, options, visible: true, posted: [], listeners, revealed: [],
          webview: { html: '', postMessage: async (m) => { panel.posted.push(m); return true; }, onDidReceiveMessage: (f) => { listeners.message.push(f); return { dispose() {} }; } },
          reveal: (column, preserveFocus) => { panel.revealed.push(preserveFocus); },
          onDidChangeViewState: (f) => { listeners.view.push(f); return { dispose() {} }; },
          onDidDispose: (f) => { listeners.dispose.push(f); return { dispose() {} }; },
          dispose: () => { for (const f of listeners.dispose) f(); },
          // The page sends a message; the panel is shown or hidden.
          send: (m) => { for (const f of listeners.message) f(m); },
          show: (visible) => { panel.visible = visible; for (const f of listeners.view) f({ webviewPanel: panel }); },
        };
        state.webviews.push(panel);
        return panel;
      },
    },
    languages: {
      createDiagnosticCollection: () => ({
        clear: () => state.diagnostics.clear(),
        set: (uri, list) => state.diagnostics.set(uri.fsPath, list),
        dispose() {},
      }),
      registerDocumentSymbolProvider: register('symbols'),
      registerDefinitionProvider: register('definition'),
      registerHoverProvider: register('hover'),
      registerReferenceProvider: register('references'),
    },
    commands: {
      registerCommand: (id, f) => { state.commands[id] = f; return { dispose() {} }; },
      executeCommand: async (...args) => { state.executed.push(args); },
    },
    tasks: { registerTaskProvider: (type, p) => { state.providers[type] = p; return { dispose() {} }; } },
    env: { clipboard: { writeText: async (text) => { state.clipboard = text; } } },
    DebugAdapterInlineImplementation: class { constructor(implementation) { this.implementation = implementation; } },
    ViewColumn: { Beside: -2 },
    debug: {
      registerDebugConfigurationProvider: (type, p) => { state.debugConfigurations[type] = p; return { dispose() {} }; },
      registerDebugAdapterDescriptorFactory: (type, f) => { state.debugAdapters[type] = f; return { dispose() {} }; },
      onDidReceiveDebugSessionCustomEvent: (f) => { state.debugListeners.custom.push(f); return { dispose() {} }; },
      onDidTerminateDebugSession: (f) => { state.debugListeners.terminate.push(f); return { dispose() {} }; },
      onDidStartDebugSession: (f) => { state.debugListeners.start.push(f); return { dispose() {} }; },
      registerDebugAdapterTrackerFactory: (type, f) => { state.debugTrackers[type] = f; return { dispose() {} }; },
      get activeDebugSession() { return state.debugSession; },
    },
  };
}

// Loads the extension afresh against the stand-in and activates it.
function activateExtension(state) {
  Object.assign(state, { output: '', errors: [], warnings: [], statusBar: [], diagnostics: new Map(), commands: {},
    providers: {}, executed: [], saved: false, debugConfigurations: {}, debugAdapters: {},
    debugListeners: { custom: [], terminate: [], start: [] }, webviews: [],
    editors: [], contentProviders: {}, shownDocuments: [], debugTrackers: {}, clipboard: '', ...state });
  const vscode = fakeVscode(state);
  const original = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? vscode : original.call(this, request, ...rest);
  };
  try {
    // Every module that requires 'vscode' is loaded again with the stand-in.
    const src = path.join(__dirname, '..', '..', 'src') + path.sep;
    for (const key of Object.keys(require.cache)) if (key.startsWith(src)) delete require.cache[key];
    require(path.join(src, 'extension')).activate({ subscriptions: [] });
  } finally {
    Module._load = original;
  }
  return state;
}

// A visible editor of a file: setDecorations leaves, by decoration type,
// what was set last in its decorations Map.
function editorOf(file) {
  const decorations = new Map();
  return { document: { uri: uriOf(file) }, decorations, setDecorations: (type, list) => decorations.set(type, list) };
}

module.exports = { activateExtension, documentOf, uriOf, editorOf };
