// "Orbasm: Profile" in a debugging session: the adapter started by the test
// support's DebugClient, and the editor's side on the stand-in, joined as
// the editor joins them (custom requests one way, stop events the other).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { activateExtension, editorOf } = require('./lib/fake_vscode');
const { ROOT, ORBASM, ZXRUN, orbasmMissing, zxrunMissing, packageMissing } = require('./lib/needs');

const ADAPTER = path.join(ROOT, 'src', 'debug', 'adapter.js');
const skip = packageMissing('@vscode/debugadapter-testsupport') || orbasmMissing || zxrunMissing;
const { DebugClient } = skip ? {} : require('@vscode/debugadapter-testsupport');

test('a session profiled from a stop for two frames, and from a stop to the next', { skip, timeout: 60000 }, async () => {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-profile-session-')));
  const program = path.join(dir, 'spin.a80');
  fs.writeFileSync(program, ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', 'SPIN\tJR\tSPIN', ''].join('\r\n'));
  const dc = new DebugClient(process.execPath, ADAPTER, 'orbasm');
  await dc.start();
  try {
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program, cwd: dir, orbasm: ORBASM, zxrun: ZXRUN, rom: '', stopOnEntry: true }),
      dc.assertStoppedLocation('entry', { path: program, line: 4 }),
    ]);
    const editor = editorOf(program);
    const session = { id: 's1', type: 'orbasm', configuration: { program, cwd: dir },
      customRequest: async (command, args) => (await dc.customRequest(command, args)).body };
    const state = activateExtension({ folder: dir, file: program, editors: [editor], debugSession: session,
      quickPick: 'For a number of frames from now…', inputBox: '2', config: {} });
    const tracker = state.debugTrackers.orbasm.createDebugAdapterTracker(session);
    dc.on('stopped', (event) => tracker.onDidSendMessage({ type: 'event', event: 'stopped', body: event.body }));

    // Two frames from T 0: DI, then JR 12 T-states each to the end of the second frame.
    const [profile] = await Promise.all([state.commands['orbasm.profile'](), dc.waitForEvent('continued')]);
    assert.ok(profile, JSON.stringify(state.errors));
    assert.ok(Math.abs(profile.total - 2 * 70908) < 12, `${profile.total} T-states`);
    const figures = [...editor.decorations].find(([type]) => type.options.after)[1];
    const spin = Math.round((profile.total - 4) / 12);
    assert.deepStrictEqual(figures.map((d) => [d.range.l1 + 1, d.renderOptions.after.contentText]),
      [[4, '1× 4 T 0.00%'], [5, `${spin.toLocaleString('en-US')}× ${(12 * spin).toLocaleString('en-US')} T 100.0%`]]);

    // Until the next stop: a pause ends it; only the JR ran.
    state.quickPick = 'From now until the next stop';
    const next = state.commands['orbasm.profile']();
    await dc.waitForEvent('continued');
    await dc.pauseRequest({ threadId: 1 });
    const second = await next;
    assert.ok(second && second.total > 0);
    assert.deepStrictEqual([...second.lines.values()].map((l) => l.line), [5]);
  } finally {
    await dc.stop();
  }
});
