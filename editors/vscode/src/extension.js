// The VS Code side: the commands and the task that assemble the current
// file (and run its snapshot), the diagnostics that they publish, and the
// providers of names.
'use strict';

const vscode = require('vscode');
const path = require('node:path');
const { assemble, resultLine, sourceArgument } = require('./run');
const { registerNavigation, rememberRun } = require('./navigate');
const { emulatorCommand, snapshotFile, startEmulator, wroteSnapshot } = require('./emulator');
const debug = require('./debug/editor');
const profileView = require('./profile_view');

const TASK_TYPE = 'orbasm';

let diagnosticCollection;
let outputChannel;

// The workspace folder of a file, or the file's own directory outside one.
function baseOf(uri) {
  const folder = vscode.workspace.getWorkspaceFolder(uri);
  return folder ? folder.uri.fsPath : path.dirname(uri.fsPath);
}

function settings(uri) {
  const config = vscode.workspace.getConfiguration('orbasm', uri);
  const base = baseOf(uri);
  return {
    executable: (config.get('executable') || 'orbasm').replace('${workspaceFolder}', base),
    workingDirectory: config.get('workingDirectory') || '',
    emulator: (config.get('emulator') || '').trim().replace('${workspaceFolder}', base),
    emulatorArguments: config.get('emulatorArguments') || [],
  };
}

// Includes are found relative to the working directory: by default the
// root source's own folder, where its neighbours are found by their names.
function workingDirectory(uri) {
  const configured = settings(uri).workingDirectory;
  if (configured) {
    const base = baseOf(uri);
    return path.resolve(base, configured.replace('${workspaceFolder}', base));
  }
  return path.dirname(uri.fsPath);
}

// The encoding that the editor reads an orbasm source with.
function encodingOf(uri) {
  const encoding = vscode.workspace.getConfiguration('files', { uri, languageId: 'orbasm' }).get('encoding');
  return encoding === 'utf8' || encoding === 'utf8bom' ? 'utf8' : 'cp866';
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

const NOT_STARTED = 'orbasm could not be started: set orbasm.executable to its name on PATH or its path';

// Assembles one file; write receives the decoded output. Resolves to
// { started, status (orbasm's exit status), errors (its reports), output, sources, cwd };
// started is false when orbasm could not be run at all.
async function assembleFile(uri, write) {
  const { executable } = settings(uri);
  const cwd = workingDirectory(uri);
  await vscode.workspace.saveAll(false);
  write(`> ${executable} ${sourceArgument(uri.fsPath, cwd)}  (in ${cwd})\n`);
  try {
    const result = await assemble(executable, uri.fsPath, cwd, encodingOf(uri));
    write(result.output);
    publish(result.diagnostics);
    rememberRun(uri.fsPath, cwd, result.sources);
    return { started: true, status: result.status, errors: result.errors, output: result.output, sources: result.sources, cwd };
  } catch (error) {
    write(`orbasm could not be started: ${error.message}\n`);
    vscode.window.showErrorMessage(`orbasm could not be started (${executable}): ${error.message}. Set orbasm.executable.`);
    return { started: false, status: 1, errors: 0, output: '', sources: [], cwd };
  }
}

const EMULATOR_HINT = 'Set orbasm.emulator to the emulator that runs the snapshot, for example "fuse" with '
  + 'orbasm.emulatorArguments ["--machine", "128", "--snapshot", "${snapshot}"].';

// Assemble and Run: after a clean run of a source with *Z80, the emulator
// of the settings is started on the snapshot.
async function assembleAndRun(uri, write) {
  const { emulator, emulatorArguments } = settings(uri);
  if (!emulator) {
    const choice = await vscode.window.showWarningMessage(EMULATOR_HINT, 'Open Settings');
    if (choice) await vscode.commands.executeCommand('workbench.action.openSettings', 'orbasm.emulator');
    return;
  }
  const { status, output, cwd } = await assembleFile(uri, write);
  if (status !== 0) {
    vscode.window.showErrorMessage(`orbasm ended with status ${status}: the emulator is not started.`);
    return;
  }
  const snapshot = snapshotFile(sourceArgument(uri.fsPath, cwd), cwd);
  if (!wroteSnapshot(output, snapshot)) {
    vscode.window.showWarningMessage(`${path.basename(uri.fsPath)} writes no snapshot: add the control line *Z80 and an ENT address to run it.`);
    return;
  }
  const { program, args } = emulatorCommand(emulator, emulatorArguments, snapshot);
  try {
    await startEmulator(program, args, cwd);
    write(`> ${[program, ...args].join(' ')}\n`);
  } catch (error) {
    vscode.window.showErrorMessage(`The emulator could not be started (${program}): ${error.message}. Set orbasm.emulator.`);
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

// The editor takes a task terminal that closes with a non-zero code within
// its first half second for one that failed to launch, and says so; a run
// with errors closes after that, so that it reads as the assembler's result.
const LAUNCH_WINDOW_MS = 1000;

// The task runs in a terminal of its own and publishes the same diagnostics.
// It ends with the line on the result and orbasm's exit status (1 when orbasm
// could not be started), so that tasks that depend on it do not run after errors.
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
        const opened = Date.now();
        const closeWith = (code) => setTimeout(() => closeEmitter.fire(code),
          code === 0 ? 0 : Math.max(0, opened + LAUNCH_WINDOW_MS - Date.now()));
        if (!uri) { closeWith(1); return; }
        const write = (text) => writeEmitter.fire(text.replace(/\r?\n/g, '\r\n'));
        const result = await assembleFile(uri, write);
        write((result.started ? resultLine(result) : NOT_STARTED) + '\n');
        closeWith(result.status);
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
    const result = await assembleFile(uri, (text) => outputChannel.append(text));
    if (!result.started) vscode.window.setStatusBarMessage(NOT_STARTED, 10000);
    else if (result.status !== 0) vscode.window.setStatusBarMessage(resultLine(result), 5000);
  }));

  context.subscriptions.push(vscode.commands.registerCommand('orbasm.assembleAndRun', async () => {
    const uri = currentFile();
    if (!uri) return;
    outputChannel.clear();
    outputChannel.show(true);
    await assembleAndRun(uri, (text) => outputChannel.append(text));
  }));

  registerNavigation(context, { workingDirectoryOf: workingDirectory, encodingOf });

  debug.register(context, { workingDirectoryOf: workingDirectory, publish });

  profileView.register(context, { workingDirectoryOf: workingDirectory, assembleFile,
    write: (text) => { outputChannel.append(text); } });

  context.subscriptions.push(vscode.tasks.registerTaskProvider(TASK_TYPE, {
    provideTasks: () => [makeTask({ type: TASK_TYPE, file: '${file}' })],
    resolveTask: (task) => makeTask(task.definition, task.scope),
  }));
}

function deactivate() {}

module.exports = { activate, deactivate };
