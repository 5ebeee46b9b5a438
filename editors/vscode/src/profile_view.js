// The profile in the editor: "Orbasm: Profile" runs the program in zxrun
// (or profiles a debugging session's run) with counting on, and the lines
// then show their executions, T-states and share, tinted by share, with
// the coverage of the run in the gutter; "Orbasm: Profile Report" opens
// the totals by routine and the hottest lines.
'use strict';

const vscode = require('vscode');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { sourceArgument } = require('./run');
const { collectSources, outputFile } = require('./sources');
const { snapshotFile, wroteSnapshot } = require('./emulator');
const { rootOf } = require('./navigate');
const { parseListing } = require('./debug/listing');
const { Zxrun } = require('./debug/zxrun');
const { parseProfile, buildProfile, share, lineFigures, callFigures, heatOf, HEAT_LEVELS } = require('./profile');
const { reportMarkdown, reportCsv } = require('./profile_report');

const REPORT_SCHEME = 'orbasm-profile';
const REPORT_URI = `${REPORT_SCHEME}:/Profile%20Report.md`;
const DEFAULT_ROM = '/usr/share/spectrum-roms/opense.rom';

function canonical(file) {
  let real = path.resolve(file);
  try { real = fs.realpathSync.native(real); } catch { /* a file that is gone keeps its name */ }
  return process.platform === 'win32' ? real.toLowerCase() : real;
}

// What the editor shows: the latest profile, whether its figures are
// shown, and whether its coverage is.
const shown = { profile: null, base: '', title: '', figures: true, coverage: true, byPath: new Map() };
let types = null;
const reportChanged = new vscode.EventEmitter();
// Sessions: their last assembly ({ root, cwd }) and the waiters for their next stop.
const assembledRuns = new Map();
const stopWaiters = new Map();

function decorationTypes() {
  if (types) return types;
  const heat = [0.10, 0.18, 0.28, 0.40];
  types = {
    figures: vscode.window.createTextEditorDecorationType({
      after: { margin: '0 0 0 2em', color: new vscode.ThemeColor('editorCodeLens.foreground'), fontStyle: 'italic' },
    }),
    heat: heat.map((alpha) => vscode.window.createTextEditorDecorationType({
      isWholeLine: true, backgroundColor: `rgba(255, 96, 0, ${alpha})`,
      overviewRulerColor: `rgba(255, 96, 0, ${Math.min(1, alpha * 2)})`, overviewRulerLane: vscode.OverviewRulerLane.Right,
    })),
    ran: vscode.window.createTextEditorDecorationType({
      isWholeLine: true, borderStyle: 'solid', borderWidth: '0 0 0 3px', borderColor: 'rgba(40, 160, 60, 0.9)',
    }),
    never: vscode.window.createTextEditorDecorationType({
      isWholeLine: true, borderStyle: 'solid', borderWidth: '0 0 0 3px', borderColor: 'rgba(220, 40, 40, 0.9)',
      overviewRulerColor: 'rgba(220, 40, 40, 0.8)', overviewRulerLane: vscode.OverviewRulerLane.Left,
    }),
  };
  return types;
}

const lineRange = (line) => new vscode.Range(line - 1, 0, line - 1, 0);
const endOfLine = (line) => new vscode.Range(line - 1, Number.MAX_SAFE_INTEGER, line - 1, Number.MAX_SAFE_INTEGER);

// The decorations of one file, by kind: { figures: [options], heat: [[ranges] per level], ran, never }.
function decorationsOf(file) {
  const t = decorationTypes();
  const out = { figures: [], heat: t.heat.map(() => []), ran: [], never: [] };
  const at = shown.byPath.get(canonical(file));
  if (!at) return out;
  const total = shown.profile.total;
  if (shown.figures) {
    for (const record of at.lines) {
      out.figures.push({ range: endOfLine(record.line), renderOptions: { after: { contentText: lineFigures(record, total) } } });
      const level = heatOf(share(record.tstates, total));
      if (level > 0) out.heat[level - 1].push(lineRange(record.line));
    }
    for (const call of at.calls) {
      out.figures.push({ range: endOfLine(call.line), renderOptions: { after: { contentText: callFigures(call, total) } } });
    }
  }
  if (shown.coverage && at.coverage) {
    out.ran = at.coverage.ran.map(lineRange);
    out.never = at.coverage.never.map(lineRange);
  }
  return out;
}

function decorate(editor) {
  if (!editor || !editor.document || editor.document.uri.scheme !== 'file') return;
  const t = decorationTypes();
  const d = decorationsOf(editor.document.uri.fsPath);
  editor.setDecorations(t.figures, d.figures);
  t.heat.forEach((type, i) => editor.setDecorations(type, d.heat[i]));
  editor.setDecorations(t.ran, d.ran);
  editor.setDecorations(t.never, d.never);
}

function redraw() {
  for (const editor of vscode.window.visibleTextEditors) decorate(editor);
}

// Shows a profile: its lines, calls and coverage grouped by file.
function show(profile, base, title) {
  const byPath = new Map();
  const of = (file) => {
    const key = canonical(file);
    if (!byPath.has(key)) byPath.set(key, { lines: [], calls: [], coverage: null });
    return byPath.get(key);
  };
  for (const record of profile.lines.values()) of(record.path).lines.push(record);
  for (const call of profile.calls.values()) of(call.path).calls.push(call);
  for (const [file, coverage] of profile.coverage) of(file).coverage = coverage;
  Object.assign(shown, { profile, base, title, byPath, figures: true, coverage: true });
  redraw();
  reportChanged.fire(vscode.Uri.parse(REPORT_URI));
}

// Reads zxrun's file and the run's listing into the profile that is shown.
function load(profileFile, root, cwd) {
  const name = sourceArgument(root, cwd);
  const listing = parseListing(fs.readFileSync(outputFile(name, cwd, '.lst')));
  const profile = buildProfile(parseProfile(fs.readFileSync(profileFile, 'latin1')), listing, collectSources(name, cwd));
  show(profile, cwd, path.basename(root));
  return profile;
}

function tempFile() {
  return path.join(os.tmpdir(), `orbasm-profile-${process.pid}-${Date.now()}.txt`);
}

function profileSettings() {
  const config = vscode.workspace.getConfiguration('orbasm');
  const frames = Number(config.get('profile.frames'));
  return {
    frames: Number.isInteger(frames) && frames > 0 ? frames : 500,
    zxrun: config.get('profile.zxrun') || 'zxrun',
    rom: config.get('profile.rom') || DEFAULT_ROM,
  };
}

// Runs a snapshot from its start for a number of frames (or until it
// halts for good) with counting on, and writes the counts to file.
async function profileSnapshot(snapshot, file, { zxrun, rom, frames, cwd }) {
  const machine = new Zxrun(zxrun, ['--rom', rom], { cwd });
  machine.on('error', () => {});  // the first command fails instead
  try {
    await machine.send(`load ${snapshot}`);
    await machine.send('profile clear');
    await machine.send('profile on');
    const stopped = new Promise((resolve) => machine.once('stopped', resolve));
    await machine.send(`run ${frames}`);
    await stopped;
    await machine.send('profile off');
    await machine.send(`profile ${file}`);
  } finally {
    machine.quit();
  }
}

// Profile without a debugging session: assemble the root of the current file and run it.
async function profileProgram(options) {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.uri.scheme !== 'file') {
    vscode.window.showWarningMessage('Open an .a80 file to profile its program.');
    return null;
  }
  const { root } = rootOf(editor.document.uri.fsPath, options.workingDirectoryOf);
  const result = await options.assembleFile(vscode.Uri.file(root), options.write);
  if (!result.started) return null;
  if (result.status !== 0) {
    vscode.window.showErrorMessage(`orbasm ended with status ${result.status}: the program is not profiled.`);
    return null;
  }
  const snapshot = snapshotFile(sourceArgument(root, result.cwd), result.cwd);
  if (!wroteSnapshot(result.output, snapshot)) {
    vscode.window.showWarningMessage(`${path.basename(root)} writes no snapshot: add the control line *Z80 and an ENT address to profile it.`);
    return null;
  }
  const settings = profileSettings();
  const file = tempFile();
  try {
    await profileSnapshot(snapshot, file, { ...settings, cwd: result.cwd });
    const profile = load(file, root, result.cwd);
    vscode.window.setStatusBarMessage(`orbasm profile: ${profile.frames.toFixed(1)} frames of ${path.basename(root)}`, 10000);
    return profile;
  } catch (error) {
    vscode.window.showErrorMessage(`The program could not be profiled (${settings.zxrun}): ${error.message}. Set orbasm.profile.zxrun.`);
    return null;
  } finally {
    fs.rmSync(file, { force: true });
  }
}

function nextStop(session) {
  return new Promise((resolve, reject) => {
    if (!stopWaiters.has(session.id)) stopWaiters.set(session.id, []);
    stopWaiters.get(session.id).push({ resolve, reject });
  });
}

// Profile in a debugging session: from now for a number of frames, or until the next stop.
async function profileSession(session) {
  const settings = profileSettings();
  const choice = await vscode.window.showQuickPick([
    { label: `For ${settings.frames} frames from now`, frames: settings.frames },
    { label: 'For a number of frames from now…', ask: true },
    { label: 'From now until the next stop', frames: 0 },
  ], { placeHolder: 'Profile the run of the debugging session' });
  if (!choice) return null;
  let frames = choice.frames;
  if (choice.ask) {
    const answer = await vscode.window.showInputBox({ prompt: 'Frames to profile (50 a second)', value: String(settings.frames),
      validateInput: (v) => (/^[1-9]\d*$/.test(v.trim()) ? null : 'a whole number of frames') });
    if (!answer) return null;
    frames = Number(answer.trim());
  }
  const run = assembledRuns.get(session.id)
    || { root: session.configuration.program, cwd: session.configuration.cwd || path.dirname(session.configuration.program) };
  const file = tempFile();
  try {
    const stop = nextStop(session);
    await session.customRequest('profileStart', { frames });
    await stop;
    await session.customRequest('profileWrite', { file });
    return load(file, run.root, run.cwd);
  } catch (error) {
    vscode.window.showErrorMessage(`The run could not be profiled: ${error.message}`);
    return null;
  } finally {
    fs.rmSync(file, { force: true });
  }
}

async function openReport() {
  if (!shown.profile) {
    vscode.window.showWarningMessage('There is no profile yet: run "Orbasm: Profile" first.');
    return;
  }
  const document = await vscode.workspace.openTextDocument(vscode.Uri.parse(REPORT_URI));
  await vscode.window.showTextDocument(document, { preview: false, viewColumn: vscode.ViewColumn.Beside });
}

async function copyCsv() {
  if (!shown.profile) {
    vscode.window.showWarningMessage('There is no profile yet: run "Orbasm: Profile" first.');
    return;
  }
  await vscode.env.clipboard.writeText(reportCsv(shown.profile, { base: shown.base }));
  vscode.window.setStatusBarMessage('orbasm profile: the report is copied as CSV', 5000);
}

// options: workingDirectoryOf(uri), assembleFile(uri, write) as the
// commands assemble, write(text) for orbasm's output.
function register(context, options) {
  context.subscriptions.push(
    vscode.commands.registerCommand('orbasm.profile', () => {
      const session = vscode.debug.activeDebugSession;
      return session && session.type === 'orbasm' ? profileSession(session) : profileProgram(options);
    }),
    vscode.commands.registerCommand('orbasm.profileReport', openReport),
    vscode.commands.registerCommand('orbasm.copyProfileCsv', copyCsv),
    vscode.commands.registerCommand('orbasm.toggleProfile', () => {
      shown.figures = !shown.figures;
      redraw();
    }),
    vscode.commands.registerCommand('orbasm.clearCoverage', () => {
      shown.coverage = false;
      redraw();
    }),
    vscode.workspace.registerTextDocumentContentProvider(REPORT_SCHEME, {
      onDidChange: reportChanged.event,
      provideTextDocumentContent: () => (shown.profile ? reportMarkdown(shown.profile, { base: shown.base, title: shown.title }) : 'No profile yet.\n'),
    }),
    vscode.window.onDidChangeVisibleTextEditors(redraw),
    vscode.debug.onDidReceiveDebugSessionCustomEvent((event) => {
      if (event.event === 'orbasmAssembled' && event.body) assembledRuns.set(event.session.id, { root: event.body.root, cwd: event.body.cwd });
    }),
    vscode.debug.registerDebugAdapterTrackerFactory('orbasm', {
      createDebugAdapterTracker: (session) => ({
        onDidSendMessage: (message) => {
          if (message.type !== 'event' || message.event !== 'stopped') return;
          for (const waiter of stopWaiters.get(session.id) || []) waiter.resolve(message.body);
          stopWaiters.delete(session.id);
        },
        onExit: () => {
          for (const waiter of stopWaiters.get(session.id) || []) waiter.reject(new Error('the debugging session ended'));
          stopWaiters.delete(session.id);
          assembledRuns.delete(session.id);
        },
      }),
    }),
    { dispose: () => { if (types) for (const t of [types.figures, ...types.heat, types.ran, types.never]) t.dispose(); types = null; } },
  );
}

module.exports = { register, decorationsOf, HEAT_LEVELS };
