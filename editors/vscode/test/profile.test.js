// The profile in the editor: small programs assembled by orbasm and run by
// zxrun through the command "Orbasm: Profile", and the figures that the
// editor then shows after each line, against a table worked out by hand
// from the instructions' T-states (and, in contended memory, the figures
// of zxrun's own profile tests). Then the report's sums and the coverage.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { activateExtension, editorOf } = require('./lib/fake_vscode');
const { ORBASM, ZXRUN, orbasmMissing, zxrunMissing } = require('./lib/needs');
const { routineRows } = require('../src/profile_report');

const skip = orbasmMissing || zxrunMissing;
const ROM = '/usr/share/spectrum-roms/opense.rom';

const source = (lines) => lines.join('\r\n') + '\r\n';

// Runs "Orbasm: Profile" on the first file of a project; returns the
// state, the folder and, by file, the figures that each line shows.
async function profiled(files, extra = {}) {
  const folder = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-profile-')));
  for (const [name, lines] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), source(lines));
  const editors = Object.keys(files).map((name) => editorOf(path.join(folder, name)));
  const state = activateExtension({ folder, file: path.join(folder, Object.keys(files)[0]), editors,
    config: { executable: ORBASM, 'profile.zxrun': ZXRUN, 'profile.rom': ROM, ...extra } });
  const profile = await state.commands['orbasm.profile']();
  assert.ok(profile, `no profile: ${JSON.stringify([state.errors, state.warnings, state.output])}`);
  return { state, folder, profile, shows: (name) => figuresOf(editors[Object.keys(files).indexOf(name)]) };
}

// The after-line texts of an editor by 1-based line, and the lines of each other decoration kind.
function figuresOf(editor) {
  const out = { figures: new Map(), tinted: [], ran: [], never: [] };
  for (const [type, list] of editor.decorations) {
    if (type.options.after) for (const d of list) out.figures.set(d.range.l1 + 1, d.renderOptions.after.contentText);
    else if (type.options.backgroundColor) out.tinted.push(...list.map((r) => r.l1 + 1));
    else if (type.options.borderColor.startsWith('rgba(40')) out.ran.push(...list.map((r) => r.l1 + 1));
    else out.never.push(...list.map((r) => r.l1 + 1));
  }
  out.tinted.sort((a, b) => a - b);
  return out;
}

// Hand-worked cases: [file, line, the figures shown]. A figure that ends
// in "%" is the whole text; others are its beginning (the share depends on
// a preamble that the case does not count).
const LOOP_AT_8000 = ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', '\tLD\tB,100', 'LOOP\tNOP', '\tDJNZ\tLOOP', '\tHALT'];
// Waits from the snapshot's start (T 0) to T 16641, where #6000 is reached
// as the screen's line 10 begins its contended stretch (zxrun's tests).
const TO_LINE_10 = ['\tLD\tBC,639', 'WAIT\tDEC\tBC', '\tLD\tA,B', '\tOR\tC', '\tJR\tNZ,WAIT', '\tNOP', '\tNOP'];
const CASES = [
  {
    name: 'the loop in uncontended memory',
    // 4 + 7 + 100 x 4 + (99 x 13 + 8) + 4 = 1710 T-states.
    files: { 'loop.a80': LOOP_AT_8000 },
    shows: [
      ['loop.a80', 4, '1× 4 T 0.23%'],
      ['loop.a80', 5, '1× 7 T 0.41%'],
      ['loop.a80', 6, '100× 400 T 23.4%'],
      ['loop.a80', 7, '100× 1,295 T 75.7%'],
      ['loop.a80', 8, '1× 4 T 0.23%'],
    ],
  },
  {
    name: 'the loop in contended memory, while the screen is drawn',
    files: { 'slow.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', ...TO_LINE_10, '\tJP\t#6000',
      '\tORG\t#6000', '\tLD\tB,100', 'LOOP\tNOP', '\tDJNZ\tLOOP', '\tHALT'] },
    shows: [
      ['slow.a80', 14, '1× 17 T '],      // fetch waits 6, the operand's read 4
      ['slow.a80', 15, '100× 405 T '],   // zxrun's profile test: the same loop
      ['slow.a80', 16, '100× 2,127 T '],
    ],
  },
  {
    name: 'a CALL into an included file',
    // 4 + 10 + 17 + 4 in main; 7 + (13 + 8) + 10 in work: 73 T-states.
    files: {
      'main.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', '\tLD\tSP,#BF00', '\tCALL\tWORK', '\tHALT', '*F work'],
      'work.a80': ['; a subroutine', 'WORK\tLD\tB,2', 'W1\tDJNZ\tW1', '\tRET'],
    },
    shows: [
      ['main.a80', 6, '1× 17 T 23.3%'],
      ['work.a80', 2, '1× 7 T 9.59%'],
      ['work.a80', 3, '2× 21 T 28.8%'],
      ['work.a80', 4, '1× 10 T 13.7%'],
    ],
  },
  {
    name: 'a macro called twice',
    // 4 + 4 + 2 x (4 + 4) + 4 = 28 T-states; each body line runs once per call.
    files: { 'mac.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'TWICE\tMAC', '\tINC\tA', '\tNOP', '\tENDM',
      'START\tDI', '\tXOR\tA', '\tTWICE', '\tTWICE', '\tHALT'] },
    shows: [
      ['mac.a80', 5, '2× 8 T 28.6%'],
      ['mac.a80', 6, '2× 8 T 28.6%'],
      ['mac.a80', 10, 'Σ 1× 8 T 28.6% inclusive'],
      ['mac.a80', 11, 'Σ 1× 8 T 28.6% inclusive'],
      ['mac.a80', 12, '1× 4 T 14.3%'],
    ],
  },
  {
    name: 'code in pages 1 and 3 at #C000',
    // 4 + 10 + 10 + 7 + 12 + 17 + 7 + 12 + 17 + 4 = 100 in page 2;
    // page 1: 7 + 10, page 3: 7 + 4 + 10; 138 T-states.
    files: { 'paged.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', '\tLD\tSP,#BF00', '\tLD\tBC,#7FFD',
      '\tLD\tA,#11', '\tOUT\t(C),A', '\tCALL\tONE', '\tLD\tA,#13', '\tOUT\t(C),A', '\tCALL\tTHREE', '\tHALT',
      '*P1', '\tORG\t#C000', 'ONE\tLD\tD,1', '\tRET', '*P3', '\tORG\t#C000', 'THREE\tLD\tD,3', '\tINC\tD', '\tRET'] },
    shows: [
      ['paged.a80', 16, '1× 7 T 5.07%'],
      ['paged.a80', 17, '1× 10 T 7.25%'],
      ['paged.a80', 20, '1× 7 T 5.07%'],
      ['paged.a80', 21, '1× 4 T 2.90%'],
      ['paged.a80', 22, '1× 10 T 7.25%'],
    ],
  },
  {
    name: 'an interrupt taken at a HALT',
    // HALT from T 42: 4, then 17716 waits of 4 to the frame's end, then the
    // IM 2 acceptance, 19 (zxrun's test): 70868 at the HALT, 19 apart.
    files: { 'int.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI', '\tLD\tSP,#BF00', '\tLD\tA,#90', '\tLD\tI,A',
      '\tIM\t2', '\tEI', '\tHALT', '\tDI', '\tHALT', '\tORG\t#9000', '\tDEFS\t257,#A0', '\tORG\t#A0A0', '\tRET'] },
    shows: [
      ['int.a80', 10, '1× 70,868 T 99.9% + interrupt 19 T (1×)'],
      ['int.a80', 16, '1× 10 T 0.01%'],
    ],
  },
];

for (const c of CASES) {
  test(`profile figures: ${c.name}`, { skip, timeout: 30000 }, async () => {
    const { shows } = await profiled(c.files);
    for (const [file, line, expected] of c.shows) {
      const text = shows(file).figures.get(line);
      if (expected.endsWith('%') || expected.endsWith(')') || expected.endsWith('inclusive')) assert.strictEqual(text, expected, `${file}:${line}`);
      else assert.ok(text && text.startsWith(expected), `${file}:${line} shows ${text}, not ${expected}...`);
    }
  });
}

test('the report: routines sum their lines, the time outside the source has rows, the shares make 100%', { skip, timeout: 30000 }, async () => {
  // The frame interrupt in IM 1 runs the ROM's handler; code written at run
  // time (a RET at #9000) has no source line.
  const { state, profile } = await profiled({ 'sums.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI',
    '\tLD\tSP,#BF00', '\tLD\tA,#C9', '\tLD\t(#9000),A', '\tCALL\t#9000', '\tIM\t1', '\tEI', '\tHALT', 'NEXT\tDI', '\tLD\tB,3',
    'LOOP\tDJNZ\tLOOP', '\tHALT'] });
  const rows = routineRows(profile);
  const byName = new Map(rows.map((r) => [r.name, r]));
  assert.deepStrictEqual(byName.get('no source line').tstates, 10);
  assert.strictEqual(byName.get('interrupt').executions, 1);
  assert.ok(byName.get('ROM').tstates > 0);
  assert.strictEqual(byName.get('LOOP').tstates, 13 + 13 + 8 + 4);
  for (const routine of profile.routines) assert.strictEqual(routine.tstates, routine.lines.reduce((s, l) => s + l.tstates, 0), routine.name);
  assert.strictEqual(rows.reduce((s, r) => s + r.tstates, 0), profile.total);

  // The CSV has the same rows, and its shares add up to 100.
  await state.commands['orbasm.copyProfileCsv']();
  const csv = state.clipboard.trim().split('\r\n').map((line) => line.split(','));
  const head = csv[0];
  const kinds = csv.filter((r) => ['routine', 'interrupt', 'rom', 'unmapped'].includes(r[0]));
  assert.deepStrictEqual(kinds.map((r) => r[1]), rows.map((r) => r.name));
  const sum = kinds.reduce((s, r) => s + Number(r[head.indexOf('share_percent')]), 0);
  assert.ok(Math.abs(sum - 100) < 0.001, `the shares add up to ${sum}`);

  await state.commands['orbasm.profileReport']();
  const report = state.shownDocuments[0].getText();
  assert.match(report, /\| interrupt \| {2}\| 1 \| /);
  assert.match(report, /\| no source line \| {2}\| 1 \| 10 \| /);
  assert.match(report, /\| \*\*total\*\* \| \| \| \*\*[\d,]+\*\* \| \*\*70,908\*\* \| \*\*100\.0%\*\* \|/);
});

test('coverage marks the branch not taken, not data; the toggle and the clear command', { skip, timeout: 30000 }, async () => {
  const { state, shows } = await profiled({ 'cover.a80': ['*Z80', '\tORG\t#8000', '\tENT\tSTART', 'START\tDI',
    '\tXOR\tA', '\tJR\tZ,SKIP', '\tINC\tA', 'SKIP\tHALT', 'DATA\tDEFB\t1,2', '\tDEFW\t3', '\tDEFM\t"AB"', '\tDEFS\t2',
    '\tDEFR\t2'] });
  assert.deepStrictEqual(shows('cover.a80').ran, [4, 5, 6, 8]);
  assert.deepStrictEqual(shows('cover.a80').never, [7]);
  assert.deepStrictEqual(shows('cover.a80').tinted, [4, 5, 6, 8]);

  await state.commands['orbasm.toggleProfile']();
  assert.strictEqual(shows('cover.a80').figures.size, 0);
  assert.deepStrictEqual(shows('cover.a80').tinted, []);
  assert.deepStrictEqual(shows('cover.a80').never, [7]);
  await state.commands['orbasm.toggleProfile']();
  assert.strictEqual(shows('cover.a80').figures.size, 4);
  await state.commands['orbasm.clearCoverage']();
  assert.deepStrictEqual([shows('cover.a80').ran, shows('cover.a80').never], [[], []]);
  assert.strictEqual(shows('cover.a80').figures.size, 4);
});
