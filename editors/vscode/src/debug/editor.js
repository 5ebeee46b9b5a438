// The debugger in VS Code: the adapter runs inside the extension, a launch
// without launch.json debugs the current file, and a command shows the
// Spectrum's screen of the current stop as an image.
'use strict';

const vscode = require('vscode');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const TYPE = 'orbasm';

// Fills a configuration: the current file when there is none, orbasm and
// its working directory from the extension's settings, and runs at the
// Spectrum's own speed.
function resolveDebugConfiguration(folder, config) {
  if (!config.type && !config.request && !config.name) {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'orbasm') return undefined;
    Object.assign(config, { type: TYPE, request: 'launch', name: 'Debug the current file', program: editor.document.uri.fsPath });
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

let screens = 0;

async function showScreen() {
  const session = vscode.debug.activeDebugSession;
  if (!session || session.type !== TYPE) {
    vscode.window.showWarningMessage('No orbasm debugging session is active.');
    return;
  }
  try {
    const { png } = await session.customRequest('screen');
    const file = path.join(os.tmpdir(), `orbasm-screen-${process.pid}-${++screens}.png`);
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
    await vscode.commands.executeCommand('vscode.open', vscode.Uri.file(file), { preview: true, viewColumn: vscode.ViewColumn.Beside });
  } catch (error) {
    vscode.window.showErrorMessage(`The screen could not be read: ${error.message}`);
  }
}

function register(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugConfigurationProvider(TYPE, { resolveDebugConfiguration }),
    vscode.debug.registerDebugAdapterDescriptorFactory(TYPE, {
      // The adapter and its npm package are loaded when the first session starts.
      createDebugAdapterDescriptor: () => {
        const { OrbasmDebugSession } = require('./session');
        return new vscode.DebugAdapterInlineImplementation(new OrbasmDebugSession());
      },
    }),
    vscode.commands.registerCommand('orbasm.showScreen', showScreen),
  );
}

module.exports = { register, resolveDebugConfiguration };
