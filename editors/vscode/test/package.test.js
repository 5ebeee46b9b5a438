// The extension packages into a .vsix without a network, with what it needs
// at run time (the debug adapter's npm packages among it) and nothing of its
// tests.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const { ROOT, packageMissing } = require('./lib/needs');

const VSCE = path.join(ROOT, 'node_modules', '@vscode', 'vsce', 'vsce');

function vsce(args) {
  const run = spawnSync(process.execPath, [VSCE, ...args], { cwd: ROOT, encoding: 'utf8' });
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
  return run.stdout;
}

test('the .vsix holds the manifest, the grammar and the code, and no tests', { skip: packageMissing('@vscode/vsce', '@vscode/debugadapter') }, () => {
  const files = vsce(['ls']).split('\n').filter(Boolean).sort();
  assert.deepStrictEqual(files.filter((f) => !f.startsWith('node_modules/')), [
    'LICENSE', 'README.md', 'icon.png', 'language-configuration.json', 'package.json', 'src/cp866.js',
    'src/debug/adapter.js', 'src/debug/address_map.js', 'src/debug/breakpoint_commands.js', 'src/debug/editor.js',
    'src/debug/expression.js', 'src/debug/listing.js', 'src/debug/profile_request.js', 'src/debug/session.js',
    'src/debug/zx_keys.js', 'src/debug/zx_machine.js', 'src/debug/zx_panel.js', 'src/debug/zx_webview.js',
    'src/debug/zxrun.js',
    'src/emulator.js', 'src/extension.js', 'src/locate.js', 'src/navigate.js', 'src/profile.js', 'src/profile_report.js',
    'src/profile_view.js', 'src/report.js', 'src/run.js',
    'src/sources.js', 'src/symbols.js', 'src/words.js', 'syntaxes/a80.tmLanguage.json',
  ]);
  // Every module that the debug adapter loads from node_modules is packaged.
  require('../src/debug/session');
  const loaded = Object.keys(require.cache).map((f) => path.relative(ROOT, f).split(path.sep).join('/'))
    .filter((f) => f.startsWith('node_modules/'));
  assert.ok(loaded.length > 0);
  for (const f of loaded) assert.ok(files.includes(f), f);
  // Every file that the manifest names is packaged.
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
  const named = [manifest.main, manifest.icon, ...manifest.contributes.grammars.map((g) => g.path),
    ...manifest.contributes.languages.map((l) => l.configuration)].map((p) => path.normalize(p));
  for (const p of named) assert.ok(files.includes(p), p);

  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-vsix-')), 'orbasm.vsix');
  vsce(['package', '--out', out]);
  const bytes = fs.readFileSync(out);
  assert.strictEqual(bytes.subarray(0, 2).toString('latin1'), 'PK');
  assert.ok(bytes.includes(Buffer.from('extension/syntaxes/a80.tmLanguage.json')));
  assert.ok(bytes.includes(Buffer.from('extension/LICENSE')));
});

test('the extension carries the project\'s licence', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
  assert.strictEqual(manifest.license, 'MIT');
  assert.ok(manifest.repository && manifest.repository.url, 'a repository');
  assert.ok(fs.readFileSync(path.join(ROOT, 'LICENSE')).equals(fs.readFileSync(path.join(ROOT, '..', '..', 'LICENSE'))),
    'editors/vscode/LICENSE is a copy of the project\'s LICENSE');
});

test('the launch arguments that the debug adapter declares are the manifest\'s', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
  const launch = manifest.contributes.debuggers[0].configurationAttributes.launch;
  const session = fs.readFileSync(path.join(ROOT, 'src', 'debug', 'session.js'), 'utf8');
  const typedef = /@typedef \{DebugProtocol\.LaunchRequestArguments & \{\n([^]*?)\n \* \}\} LaunchArguments/.exec(session);
  assert.ok(typedef, 'the LaunchArguments typedef');
  const fields = [...typedef[1].matchAll(/^ \* {3}(\w+)(\??):/gm)];
  assert.deepStrictEqual(fields.map((f) => f[1]).sort(), Object.keys(launch.properties).sort());
  assert.deepStrictEqual(fields.filter((f) => f[2] === '').map((f) => f[1]), launch.required);
});
