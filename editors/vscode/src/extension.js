// The VS Code side: the command and the task that assemble the current file,
// and the diagnostics that they publish.
'use strict';

const vscode = require('vscode');
const path = require('node:path');
const { assemble } = require('./run');
const debug = require('./debug/editor');

const TASK_TYPE = 'orbasm';

let diagnosticCollection;
let outputChannel;

function settings(uri) {
  const config = vscode.workspace.getConfiguration('orbasm', uri);
  const folder = vscode.workspace.getWorkspaceFolder(uri);
  const base = folder ? folder.uri.fsPath : path.dirname(uri.fsPath);
  return {
    executable: (config.get('executable') || 'orbasm').replace('${workspaceFolder}', base),
    workingDirectory: config.get('workingDirectory') || '',
  };
}

// Includes are found relative to the working directory: by default the
// workspace folder of the file, else the file's own directory.
function workingDirectory(uri, configured) {
  const folder = vscode.workspace.getWorkspaceFolder(uri);
  if (configured) {
    const base = folder ? folder.uri.fsPath : path.dirname(uri.fsPath);
    return path.resolve(base, configured.replace('${workspaceFolder}', base));
  }
  return folder ? folder.uri.fsPath : path.dirname(uri.fsPath);
}

function publish(diagnostics) {
  diagnosticCollection.clear();
  const byFile = new Map();
  for (const d of diagnostics) {
    if (!d.path) continue;
    const range = new vscode.Range(d.line, d.startColumn, d.line, d.endColumn);
    const severity = d.severity === 'warning' ? vscode.DiagnosticSeverity.Warning : vscode.DiagnosticSeverity.Error;
    const diagnostic = new vscode.Diagnostic(range, d.message, severity);
    diagnostic.source = 'orbasm';
    if (d.code !== undefined) diagnostic.code = d.code;
    if (!byFile.has(d.path)) byFile.set(d.path, []);
    byFile.get(d.path).push(diagnostic);
  }
  for (const [file, list] of byFile) diagnosticCollection.set(vscode.Uri.file(file), list);
}

// Assembles one file; write receives the decoded output. Resolves to orbasm's exit status.
async function assembleFile(uri, write) {
  const { executable, workingDirectory: configured } = settings(uri);
  const cwd = workingDirectory(uri, configured);
  await vscode.workspace.saveAll(false);
  write(`> ${executable} ${path.relative(cwd, uri.fsPath) || uri.fsPath}  (in ${cwd})\n`);
  try {
    const result = await assemble(executable, uri.fsPath, cwd);
    write(result.output);
    publish(result.diagnostics);
    return result.status;
  } catch (error) {
    write(`orbasm could not be started: ${error.message}\n`);
    vscode.window.showErrorMessage(`orbasm could not be started (${executable}): ${error.message}. Set orbasm.executable.`);
    return 1;
  }
}

function currentFile() {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.uri.scheme !== 'file') {
    vscode.window.showWarningMessage('Open an .a80 file to assemble it.');
    return null;
  }
  return editor.document.uri;
}

// The task runs in a terminal of its own and publishes the same diagnostics.
function taskExecution(fileSetting) {
  return new vscode.CustomExecution(async (resolved) => {
    const writeEmitter = new vscode.EventEmitter();
    const closeEmitter = new vscode.EventEmitter();
    return {
      onDidWrite: writeEmitter.event,
      onDidClose: closeEmitter.event,
      open: async () => {
        const file = resolved && resolved.file ? resolved.file : fileSetting;
        const uri = file && file !== '${file}' ? vscode.Uri.file(file) : currentFile();
        if (!uri) { closeEmitter.fire(1); return; }
        const status = await assembleFile(uri, (text) => writeEmitter.fire(text.replace(/\r?\n/g, '\r\n')));
        closeEmitter.fire(status);
      },
      close: () => {},
    };
  });
}

function makeTask(definition, scope) {
  const task = new vscode.Task(definition, scope || vscode.TaskScope.Workspace, 'assemble current file', TASK_TYPE,
    taskExecution(definition.file));
  task.group = vscode.TaskGroup.Build;
  return task;
}

function activate(context) {
  diagnosticCollection = vscode.languages.createDiagnosticCollection('orbasm');
  outputChannel = vscode.window.createOutputChannel('Orbasm');
  context.subscriptions.push(diagnosticCollection, outputChannel);

  context.subscriptions.push(vscode.commands.registerCommand('orbasm.assemble', async () => {
    const uri = currentFile();
    if (!uri) return;
    outputChannel.clear();
    outputChannel.show(true);
    const status = await assembleFile(uri, (text) => outputChannel.append(text));
    if (status !== 0) vscode.window.setStatusBarMessage(`orbasm: exit status ${status}`, 5000);
  }));

  debug.register(context);

  context.subscriptions.push(vscode.tasks.registerTaskProvider(TASK_TYPE, {
    provideTasks: () => [makeTask({ type: TASK_TYPE, file: '${file}' })],
    resolveTask: (task) => makeTask(task.definition, task.scope),
  }));
}

function deactivate() {}

module.exports = { activate, deactivate };
