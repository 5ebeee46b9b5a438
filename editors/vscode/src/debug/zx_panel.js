// The "Spectrum" panel: a webview beside the source that shows the machine
// of the orbasm debugging session live, takes its keys and plays its
// beeper; and the commands that insert a tape and save a snapshot. The
// adapter sends the frames (and the sound) only while the panel is visible.
'use strict';

const vscode = require('vscode');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { KeyMapper } = require('./zx_keys');

const TYPE = 'orbasm';
const VIEW = 'orbasm.spectrum';

class SpectrumPanel {
  constructor() {
    /** @type {any} the webview panel, while it is open */
    this.panel = null;
    /** @type {any} the orbasm debugging session that the panel shows */
    this.session = null;
    this.keys = new KeyMapper();
    this.sound = false;
    this.watching = false;
  }

  // Opens the panel beside the source, or shows it where it is.
  open(preserveFocus) {
    if (this.panel) {
      this.panel.reveal(undefined, preserveFocus);
      return;
    }
    this.panel = vscode.window.createWebviewPanel(VIEW, 'Spectrum', { viewColumn: vscode.ViewColumn.Beside, preserveFocus },
      { enableScripts: true, retainContextWhenHidden: true, localResourceRoots: [] });
    this.panel.webview.html = page();
    this.panel.webview.onDidReceiveMessage((message) => this.received(message));
    this.panel.onDidChangeViewState(() => this.follow());
    this.panel.onDidDispose(() => {
      this.panel = null;
      this.letGo();
      this.follow();
    });
    this.follow();
  }

  post(message) {
    if (this.panel) this.panel.webview.postMessage(message);
  }

  request(command, args) {
    if (!this.session) return Promise.resolve(undefined);
    return Promise.resolve(this.session.customRequest(command, args)).catch((error) => {
      this.post({ type: 'status', text: error.message });
    });
  }

  // The frames (and the sound) while the panel is visible and a session runs.
  follow() {
    const watch = Boolean(this.panel && this.panel.visible && this.session);
    if (watch !== this.watching) {
      this.watching = watch;
      if (this.session) this.request('spectrumWatch', { on: watch, sound: watch && this.sound });
    }
  }

  letGo() {
    const commands = this.keys.releaseAll();
    if (commands.length > 0) this.request('spectrumKeys', { commands });
    this.post({ type: 'held', keys: [] });
  }

  // A message of the page: a key, the focus lost, the mute button, a button's command.
  received(message) {
    if (message.type === 'key') {
      const commands = this.keys.event(message.event);
      if (commands.length === 0) return;
      this.request('spectrumKeys', { commands });
      this.post({ type: 'held', keys: this.keys.held() });
    } else if (message.type === 'blur') {
      this.letGo();
    } else if (message.type === 'sound') {
      this.sound = Boolean(message.on);
      if (this.watching) this.request('spectrumWatch', { on: true, sound: this.sound });
    } else if (message.type === 'command') {
      const command = { tape: 'orbasm.insertTape', save: 'orbasm.saveSnapshot', screen: 'orbasm.showScreen' }[message.name];
      if (command) vscode.commands.executeCommand(command);
    } else if (message.type === 'ready') {
      this.post({ type: 'session', running: Boolean(this.session) });
      this.post({ type: 'status', text: this.session ? '' : 'No orbasm debugging session is running.' });
      if (this.watching) this.request('spectrumWatch', { on: true, sound: this.sound });
    }
  }

  started(session) {
    if (session.type !== TYPE) return;
    this.session = session;
    this.watching = false;
    this.post({ type: 'session', running: true });
    this.post({ type: 'status', text: '' });
    if (vscode.workspace.getConfiguration('orbasm').get('openSpectrumPanel') !== false) this.open(true);
    this.follow();
  }

  ended(session) {
    if (!this.session || session.id !== this.session.id) return;
    this.keys.releaseAll();
    this.post({ type: 'held', keys: [] });
    this.session = null;
    this.watching = false;
    // The page lets every key through to the editor again.
    this.post({ type: 'session', running: false });
    this.post({ type: 'status', text: 'The debugging session has ended.' });
  }

  // The adapter's frames and sound, for the page.
  event(event) {
    if (!this.session || event.session.id !== this.session.id || !event.body) return;
    if (event.event === 'spectrumFrame') this.post({ type: 'frame', ...event.body });
    else if (event.event === 'spectrumAudio') this.post({ type: 'audio', ...event.body });
  }
}

// The page: the script inline under a fresh nonce, and nothing else that runs.
function page() {
  const nonce = crypto.randomBytes(16).toString('base64');
  const script = (name) => fs.readFileSync(path.join(__dirname, name), 'utf8');
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'nonce-${nonce}';">
<style>
  html, body { height: 100%; margin: 0; }
  body { display: flex; flex-direction: column; background: var(--vscode-editor-background); color: var(--vscode-foreground); font-family: var(--vscode-font-family); font-size: var(--vscode-font-size); }
  #bar { display: flex; gap: 6px; align-items: center; padding: 4px 6px; flex-wrap: wrap; }
  button { background: var(--vscode-button-secondaryBackground); color: var(--vscode-button-secondaryForeground); border: none; padding: 2px 8px; cursor: pointer; }
  button[aria-pressed="false"] { background: var(--vscode-button-background); color: var(--vscode-button-foreground); }
  #room { flex: 1; display: flex; align-items: center; justify-content: center; overflow: hidden; min-height: 0; }
  #screen { image-rendering: pixelated; image-rendering: crisp-edges; outline: none; }
  #keys { display: flex; gap: 4px; min-height: 1.6em; padding: 2px 6px; align-items: center; }
  #keys:empty::before { content: 'No key held'; opacity: 0.6; }
  .key { border: 1px solid var(--vscode-foreground); border-radius: 3px; padding: 0 4px; font-family: var(--vscode-editor-font-family); }
  #status { opacity: 0.8; }
</style></head>
<body>
<div id="bar">
  <button id="mute" aria-pressed="true" title="The beeper (starts muted)">Sound off</button>
  <button data-command="tape" title="Insert a TAP file into the running Spectrum">Insert Tape…</button>
  <button data-command="save" title="Save the Spectrum as a .z80 snapshot">Save Snapshot…</button>
  <button data-command="screen" title="The screen as a PNG picture">Screen PNG</button>
  <span id="status"></span>
</div>
<div id="room"><canvas id="screen" tabindex="0" aria-label="The Spectrum's screen: type here to press its keys"></canvas></div>
<div id="keys" aria-label="Keys held"></div>
<script nonce="${nonce}">var module = { exports: {} };</script>
<script nonce="${nonce}">${script('zx_keys.js')}</script>
<script nonce="${nonce}">window.spectrumKeys = module.exports; module = undefined;</script>
<script nonce="${nonce}">${script('zx_webview.js')}</script>
</body></html>`;
}

async function insertTape(panel) {
  if (!panel.session) {
    vscode.window.showWarningMessage('No orbasm debugging session is running.');
    return;
  }
  const files = await vscode.window.showOpenDialog({ canSelectMany: false, filters: { 'Spectrum tapes': ['tap'] }, openLabel: 'Insert' });
  if (!files || files.length === 0) return;
  try {
    const { text } = await panel.session.customRequest('spectrumTape', { file: files[0].fsPath });
    vscode.window.setStatusBarMessage(`Tape ${path.basename(files[0].fsPath)} inserted: ${text}`, 5000);
  } catch (error) {
    vscode.window.showErrorMessage(`The tape could not be inserted: ${error.message}`);
  }
}

async function saveSnapshot(panel) {
  if (!panel.session) {
    vscode.window.showWarningMessage('No orbasm debugging session is running.');
    return;
  }
  const file = await vscode.window.showSaveDialog({ filters: { 'Spectrum snapshots': ['z80'] }, saveLabel: 'Save' });
  if (!file) return;
  try {
    await panel.session.customRequest('spectrumSave', { file: file.fsPath });
    vscode.window.setStatusBarMessage(`Snapshot saved: ${file.fsPath}`, 5000);
  } catch (error) {
    vscode.window.showErrorMessage(`The snapshot could not be saved: ${error.message}`);
  }
}

function register(context) {
  const panel = new SpectrumPanel();
  context.subscriptions.push(
    vscode.commands.registerCommand('orbasm.showSpectrum', () => panel.open(false)),
    vscode.commands.registerCommand('orbasm.insertTape', () => insertTape(panel)),
    vscode.commands.registerCommand('orbasm.saveSnapshot', () => saveSnapshot(panel)),
    vscode.debug.onDidStartDebugSession((session) => panel.started(session)),
    vscode.debug.onDidTerminateDebugSession((session) => panel.ended(session)),
    vscode.debug.onDidReceiveDebugSessionCustomEvent((event) => panel.event(event)),
    { dispose: () => { if (panel.panel) panel.panel.dispose(); } },
  );
  return panel;
}

module.exports = { register, SpectrumPanel };
