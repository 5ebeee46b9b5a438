// The debugger's address map, read from listings that orbasm writes: the
// address each line's code runs at (DISP, *P pages), macro expansions, and
// the listing switches that change the columns.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runOrbasm } = require('../src/run');
const { parseListing } = require('../src/debug/listing');
const { evaluate, parse, machineForm } = require('../src/debug/expression');
const { AddressMap } = require('../src/debug/address_map');
const { collectSources } = require('../src/sources');
const { ORBASM, orbasmMissing: skip } = require('./lib/needs');

// Assembles the files { name: lines } (main.a80 is the root) and maps its listing.
async function mapOf(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-listing-'));
  for (const [name, lines] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), lines.join('\r\n') + '\r\n');
  const run = await runOrbasm(ORBASM, 'main.a80', dir);
  assert.strictEqual(run.status, 0, run.stdout.toString('latin1'));
  return parseListing(fs.readFileSync(path.join(dir, 'main.lst')));
}

// The entries as "ADDR[:page] file:line[<call line]".
function entries(map) {
  return map.entries.map((e) => e.address.toString(16).toUpperCase() + (e.page === null ? '' : `:${e.page}`) +
    ` ${e.source.file}:${e.source.line}` + (e.caller ? `<${e.caller.file}:${e.caller.line}` : ''));
}

test('addresses of lines in included files, DISP blocks and pages', { skip }, async () => {
  const map = await mapOf({
    'main.a80': [
      '\tORG #8000',         // 1
      '\tNOP',               // 2
      '*F inc.a80',          // 3
      'HERE\tDISP $+#1000',  // 4: $ is the address of the DISP line
      '\tLD A,1',            // 5: runs at #9001
      '\tDISP #C100',        // 6: a second DISP replaces the offset
      '\tRET',               // 7: runs at #C100 on any page
      '\tENDD',              // 8
      '\tINC A',             // 9
      '*P3',                 // 10
      '\tORG #BFFF',         // 11
      '\tNOP',               // 12: below #C000, no page
      '\tNOP',               // 13: page 3
      '\tIF 1',              // 14: IF 1 is false (IF e assembles when e is zero)
      '*P5',                 // 15: not obeyed
      '\tENDIF',             // 16
      '\tORG #C100',         // 17
      '\tDISP #4000',        // 18
      '\tNOP',               // 19: stored in page 3, runs at #4000
      '\tENDD',              // 20
      '\tNOP',               // 21: page 3 again
    ],
    'inc.a80': ['; included', '\tXOR A'],
  });
  assert.deepStrictEqual([...map.files], [[0, 'main'], [1, 'inc']]);
  assert.deepStrictEqual(entries(map), [
    '8000 0:2', '8001 1:2', '9002 0:5', 'C100:-1 0:7', '8005 0:9', 'BFFF 0:12', 'C000:3 0:13', '4000 0:19', 'C101:3 0:21',
  ]);
  assert.strictEqual(map.symbols.get('HERE'), 0x8002);
});

test('macro expansions map to their body lines, with the call line', { skip }, async () => {
  const program = (switches) => ({
    'main.a80': [
      ...switches,           // lines 1 and 2
      '\tORG #8000',         // 3
      'TWICE\tMAC',          // 4
      '\tINC A',             // 5
      '\tIF 1',              // 6: false (IF e assembles when e is zero)
      '\tNOP',               // 7
      '\tENDIF',             // 8
      '\tINC A',             // 9
      '\tENDM',              // 10
      '\tTWICE',             // 11
      'AGAIN\tTWICE',        // 12
    ],
  });
  const listed = await mapOf(program(['*D-', '*C+']));
  assert.deepStrictEqual(entries(listed),
    ['8000 0:5<0:11', '8001 0:9<0:11', '8002 0:5<0:12', '8003 0:9<0:12']);
  // With *C- the code column is gone; the addresses stay.
  assert.deepStrictEqual(entries(await mapOf(program(['*C-', '*D+']))), entries(listed));
  // With *M- the expansion is not listed: the call line holds the address of its code.
  assert.deepStrictEqual(entries(await mapOf(program(['*M-', '*D+']))), ['8000 0:11', '8002 0:12']);
});

test('breakpoint lines: the next line with code, macro bodies and call lines, pages', { skip }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-map-'));
  for (const name of ['main.a80', 'sub.a80']) fs.copyFileSync(path.join(__dirname, 'fixtures', 'debug', name), path.join(dir, name));
  const run = await runOrbasm(ORBASM, 'main.a80', dir);
  assert.strictEqual(run.status, 0);
  const map = new AddressMap(parseListing(fs.readFileSync(path.join(dir, 'main.lst'))), collectSources('main.a80', dir));
  const at = (file, line) => {
    const found = map.codeAt(path.join(dir, file), line);
    return found && [found.line, ...found.entries.map((e) => e.address.toString(16) + (e.page === null ? '' : `:${e.page}`))];
  };
  assert.deepStrictEqual(at('sub.a80', 1), [3, '802d']);        // a comment line moves on
  assert.deepStrictEqual(at('main.a80', 16), [16, '800d']);     // the call line: the expansion's first instruction
  assert.deepStrictEqual(at('main.a80', 9), [9, '800f']);       // a body line: its code in each expansion
  assert.deepStrictEqual(at('main.a80', 7), [8, '800d']);       // the MAC line moves into the body
  assert.deepStrictEqual(at('main.a80', 31), [32, 'a000']);     // DISP: the address the code runs at
  assert.deepStrictEqual(at('main.a80', 39), [39, 'c000:1']);   // page 1 at #C000
  assert.strictEqual(at('main.a80', 41), null);                 // nothing after the last line with code
  assert.strictEqual(map.entryAt(0xC000, 0), null);             // page 0 holds no code at #C000
  assert.deepStrictEqual(map.entryAt(0xC000, 1).source, { file: 0, line: 39 });
  assert.strictEqual(map.nameOf(0x802F), 'SUB+2');
});

test('expressions are evaluated left to right on 16-bit values', () => {
  const symbols = new Map([['X', 5], ['A$B', 7]]);
  const cases = [
    ['2+3*4', 20], ['0-7/2', 0xFFFD], ['-7%2', 0xFFFF], ['#FFF9/2', 0x7FFC], ['-1*2/2', 32767],
    ['-100*300', 35536], ['#FFFF+#FFFF', 0xFFFE], ['7%%11', 1], ['%101|8', 13], ['"A"+1', 66],
    ['X*2', 10], ['A$B', 7], ['$+2', 0x8002], ['70000', 70000 & 0xFFFF], ['5 ; comment', 5],
  ];
  for (const [text, value] of cases) assert.deepStrictEqual(evaluate(text, (n) => symbols.get(n), 0x8000), { value }, text);
  for (const text of ['300*300', '#FFFF+1*2', '1/0', 'Y', '5 6', '#', '(1)', '']) {
    assert.ok(evaluate(text, (n) => symbols.get(n)).error, text);
  }
});

test('a condition for the machine: labels become numbers, registers, flags and memory reads stay', () => {
  const symbols = new Map([['BUF', 0x8024], ['FC', 7]]);
  const cases = [
    ["(BUF+1)=A && FZ || W(SP)<>SUB2", { error: 'SUB2 is not defined' }],
    ["(BUF+1)=a && fz || W(sp)>=-1", { text: '(#8024+#1)=A&&FZ||W(SP)>=-#1' }],
    ["de'+FC", { text: "DE'+#7" }],  // a label named like a flag is the label
    ['$-2', { text: 'PC-#2' }],
  ];
  for (const [text, form] of cases) assert.deepStrictEqual(machineForm(parse(text).tree, (n) => symbols.get(n)), form, text);
});
