// Names in sources and in the listing's symbol table.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runOrbasm } = require('../src/run');
const { findDefinitions, nameAt, parseSymbolTable, describePlace } = require('../src/symbols');
const { ORBASM, orbasmMissing: skip } = require('./lib/needs');

test('definitions: labels in column 1, EQU names and macros, not the lines of a macro body', () => {
  const lines = [
    '; LOOP in a comment', '*H NAME', '\tNOP', 'LD\tLD\tA,B', 'ELSE\tNOP', '[x\tNOP\t; c',
    'K\tEQU\t"a"+1\t; ;', 'SHOW\tMAC', 'X\tNOP', '\tENDM', 'A#1$_\tDEFM\t"a;b" ; t', 'OPEN\tMAC', '\tNOP',
  ];
  assert.deepStrictEqual(findDefinitions(lines).map((d) => [d.name, d.kind, d.line, d.endLine, d.detail]), [
    ['LD', 'label', 3, 3, 'LD\tA,B'], ['ELSE', 'label', 4, 4, 'NOP'], ['[x', 'label', 5, 5, 'NOP'],
    ['K', 'equ', 6, 6, '"a"+1'], ['SHOW', 'macro', 7, 9, ''], ['A#1$_', 'label', 10, 10, 'DEFM\t"a'],
    ['OPEN', 'macro', 11, 12, ''],
  ]);
});

test('the name under a column', () => {
  const table = [
    ['\tLD\tA,COLOUR+1', 9, 'COLOUR'], ['\tLD\tA,COLOUR+1', 6, 'COLOUR'], ['\tLD\tA,COLOUR+1', 12, 'COLOUR'],
    ['\tLD\tA,COLOUR+1', 14, null], ['\tJP\t#FF00', 5, null], ['\tLD\tA,=1', 7, null], ['\tJP\tA#1$', 7, 'A#1$'],
    ['[x\tNOP', 1, '[x'], ['[x\tNOP', 0, '[x'], ['\tDEFB\t12', 7, null], ['START\tNOP', 5, 'START'],
  ];
  for (const [line, column, name] of table) {
    const found = nameAt(line, column);
    assert.strictEqual(found && found.name, name, `${JSON.stringify(line)} at ${column}`);
  }
});

test('the symbol table of a real listing: values, places and marks', { skip }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-names-'));
  fs.writeFileSync(path.join(dir, 't.a80'), [
    'M1\tMAC', '\tNOP', '\tENDM', 'A1\tEQU\t300', 'BB\tEQU\t5', 'VERYLONGNAMEOFALABEL\tNOP', '\tORG\t#8000',
    'S\tDISP\t#100', 'Q\tNOP', '\tENDD', '\tJP\tS', '*P3', '\tORG\t#C000', 'PG\tNOP', '\tJP\tPG', '\tM1', '*G+', 'G\tNOP', '',
  ].join('\r\n'));
  const run = await runOrbasm(ORBASM, 't.a80', dir);
  assert.strictEqual(run.status, 0, run.stdout.toString('latin1'));
  const table = parseSymbolTable(fs.readFileSync(path.join(dir, 't.lst'), 'latin1'));
  const rows = [...table].map(([name, e]) => `${name} ${e.value} ${describePlace(e.kind)} ${e.mark}`.trim());
  assert.deepStrictEqual(rows, [
    'A1 300 set by EQU UNUSED', 'BB 5 a byte value UNUSED', 'G 49157 page 3 GLOBAL', 'M1 undefined macro',
    'PG 49152 page 3', 'Q 256 in a DISP block UNUSED', 'S 32768 main memory', 'VERYLONGNAMEOFAL 0 a byte value UNUSED',
  ]);
  assert.strictEqual(parseSymbolTable('no table here\r\n').size, 0);
});

test('the name under a column: [ \\ ] ^ ` begin a name where no name character comes before', () => {
  const table = [
    ['\tJP\t[x', 5, '[x'], ['\tJP\t[x', 4, '[x'], ['\tLD\tA,X^Y', 8, 'Y'], ['\tLD\tA,X^Y', 6, 'X'],
    ['\tLD\tA,(^Y)', 8, '^Y'], ['\tLD\tA,1+`b', 9, '`b'], ['\tLD\tA,X^^Y', 9, '^Y'],
  ];
  for (const [line, column, name] of table) {
    const found = nameAt(line, column);
    assert.strictEqual(found && found.name, name, `${JSON.stringify(line)} at ${column}`);
  }
});

// Macro bodies at their edges: the text, and the line of the ENDM that ends
// the body, or null where none does (orbasm reports error 35 then, and the
// body runs to the last line).
const BODY_EDGES = [
  { what: 'an indented ENDM ends the body', lines: ['M\tMAC', '\tNOP', '\tENDM'], end: 2 },
  { what: 'ENDM in column 1 is a label', lines: ['M\tMAC', '\tNOP', 'ENDM'], end: null },
  { what: 'a labelled ENDM ends the body', lines: ['M\tMAC', '\tNOP', 'X\tENDM', '\tNOP'], end: 2 },
  { what: 'endm in lower case, with a comment', lines: ['M\tMAC', '\tendm;x'], end: 1 },
  { what: 'a longer word is no ENDM', lines: ['M\tMAC', '\tENDMX', '\tNOP'], end: null },
  { what: 'a label that begins with [ is not passed over', lines: ['M\tMAC', '[x\tENDM'], end: null },
  { what: 'an indented MAC still opens a body', lines: ['\tMAC', '\tNOP'], end: null },
  { what: 'a MAC whose label cannot name a macro opens a body', lines: ['1\tMAC', '\tNOP', '\tENDM'], end: 2 },
  { what: 'a MAC in a body opens no second body', lines: ['M\tMAC', 'N\tMAC', '\tENDM'], end: 2 },
];

test('macro bodies end where orbasm ends them', { skip }, async () => {
  const { macroSpans, ERROR_MACRO_WITHOUT_ENDM } = require('../src/words');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-bodies-'));
  for (const [n, c] of BODY_EDGES.entries()) {
    fs.writeFileSync(path.join(dir, `b${n}.a80`), c.lines.join('\r\n') + '\r\n');
    const run = await runOrbasm(ORBASM, `b${n}.a80`, dir);
    const open = run.stdout.toString('latin1').includes(`(${ERROR_MACRO_WITHOUT_ENDM}):`);
    assert.strictEqual(open, c.end === null, `orbasm: ${c.what}`);
    assert.deepStrictEqual(macroSpans(c.lines).map((s) => [s.line, s.end, s.closed]),
      [[0, c.end ?? c.lines.length - 1, c.end !== null]], c.what);
  }
});
