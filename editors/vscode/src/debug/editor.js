// The debugger in VS Code: the adapter runs inside the extension, a launch
// without launch.json debugs the root of the current file, the reports of
// the session's assembly go to the Problems panel, a command shows the
// Spectrum's screen of the current stop as an image, and the Spectrum
// panel (zx_panel.js) shows the machine live.
'use strict';

const vscode = require('vscode');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { rememberRun, rootOf } = require('../navigate');
const spectrumPanel = require('./zx_panel');

const TYPE = 'orbasm';

// Fills a configuration: the root of the current file when there is none
// (an included file is debugged through the source that includes it),
// orbasm and its working directory from the extension's settings, and runs
// at the Spectrum's own speed. options: workingDirectoryOf(uri).
function resolveDebugConfiguration(folder, config, options) {
  if (!config.type && !config.request && !config.name) {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'orbasm') return undefined;
    const file = editor.document.uri.fsPath;
    const { root } = options ? rootOf(file, options.workingDirectoryOf) : { root: file };
    Object.assign(config, { type: TYPE, request: 'launch', name: 'Debug the current file', program: root });
  }
  if (!config.program) {
    vscode.window.showErrorMessage('The orbasm launch configuration needs "program": the root source.');
    return undefined;
  }
  const base = folder ? folder.uri.fsPath : path.dirname(config.program);
  if (!config.orbasm) config.orbasm = vscode.workspace.getConfiguration('orbasm').get('executable') || 'orbasm';
  config.orbasm = config.orbasm.replace('${workspaceFolder}', base);
  // orbasm runs where the extension runs it: orbasm.workingDirectory, or
  // (left to the adapter) the root source's own folder.
  const configured = vscode.workspace.getConfiguration('orbasm').get('workingDirectory');
  if (!config.cwd && configured) config.cwd = path.resolve(base, configured.replace('${workspaceFolder}', base));
  if (config.realtime === undefined) config.realtime = true;
  return config;
}

// One picture file per session, written again at each showing (an open
// preview follows it) and removed when the session ends.
const screenFiles = new Map();
let sessions = 0;

function screenFileOf(session) {
  if (!screenFiles.has(session.id)) {
    screenFiles.set(session.id, path.join(os.tmpdir(), `orbasm-screen-${process.pid}-${++sessions}.png`));
  }
  return screenFiles.get(session.id);
}

function removeScreen(session) {
  const file = screenFiles.get(session.id);
  if (!file) return;
  screenFiles.delete(session.id);
  fs.rmSync(file, { force: true });
}

async function showScreen() {
  const session = vscode.debug.activeDebugSession;
  if (!session || session.type !== TYPE) {
    vscode.window.showWarningMessage('No orbasm debugging session is active.');
    return;
  }
  try {
    const { png } = await session.customRequest('screen');
    const file = screenFileOf(session);
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
    await vscode.commands.executeCommand('vscode.open', vscode.Uri.file(file), { preview: true, viewColumn: vscode.ViewColumn.Beside });
  } catch (error) {
    vscode.window.showErrorMessage(`The screen could not be read: ${error.message}`);
  }
}

// The adapter's "orbasmAssembled" event: the run's reports, published as
// the commands publish theirs, and the run remembered for names and roots.
function assembled(event, publish) {
  if (event.session.type !== TYPE || event.event !== 'orbasmAssembled' || !event.body) return;
  const { root, cwd, diagnostics, sources } = event.body;
  publish(diagnostics || []);
  rememberRun(root, cwd, (sources || []).map((p) => ({ path: p })));
}

// options: workingDirectoryOf(uri), where a root is assembled; publish(diagnostics).
function register(context, options) {
  context.subscriptions.push(
    vscode.debug.registerDebugConfigurationProvider(TYPE, { resolveDebugConfiguration: (f, c) => resolveDebugConfiguration(f, c, options) }),
    vscode.debug.registerDebugAdapterDescriptorFactory(TYPE, {
      // The adapter and its npm package are loaded when the first session starts.
      createDebugAdapterDescriptor: () => {
        const { OrbasmDebugSession } = require('./session');
        return new vscode.DebugAdapterInlineImplementation(new OrbasmDebugSession());
      },
    }),
    vscode.debug.onDidReceiveDebugSessionCustomEvent((event) => assembled(event, options.publish)),
    vscode.debug.onDidTerminateDebugSession(removeScreen),
    vscode.commands.registerCommand('orbasm.showScreen', showScreen),
    { dispose: () => { for (const file of screenFiles.values()) fs.rmSync(file, { force: true }); screenFiles.clear(); } },
  );
  spectrumPanel.register(context);
}

module.exports = { register, resolveDebugConfiguration };
