// orbasm's real output, parsed and placed on the sources of the run.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { assemble, runOrbasm } = require('../src/run');
const { parseOutput } = require('../src/report');
const { collectSources, displayName } = require('../src/sources');
const { decodeCp866 } = require('../src/cp866');
const { ORBASM, orbasmMissing: skip } = require('./lib/needs');

// A fresh directory holding the files { relative path: text }.
function project(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-editor-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

// The diagnostics as "relative path:line(1-based):column code severity message".
function summary(result, dir) {
  return result.diagnostics.map((d) => `${path.relative(dir, d.path)}:${d.line + 1}:${d.startColumn + 1} ${d.code ?? '-'} ${d.severity} ${d.message}`);
}

test('display names follow the loader', () => {
  const table = [
    ['root.a80', 'root'], ['Root', 'root'], ['SUB\\Dir\\Inc.A80', '\\inc'], ['sub/deep/inc2.a80', '/inc2'],
    ['lib.v1\\x', '\\x'], ['labels.sym', 'labels'], ['bad.txt', null], ['dot.', null],
  ];
  for (const [name, display] of table) assert.strictEqual(displayName(name), display, name);
});

test('errors of pass 2 in included files in other directories and in a macro expansion', { skip }, async () => {
  const dir = project({
    'main.a80': [
      'SHOW\tMAC', '\tLD\tA,=0', '\tLD\tB,=5', '\tENDM',
      '\tORG\t#8000', '*F src\\Parts\\Screen', '\tSHOW\t3', '\tLD\tA,MISSING', '\tNOP', '',
    ].join('\r\n'),
    // Found as "src/parts/screen.a80" ignoring case: on disk it is Src/parts/SCREEN.a80.
    'Src/parts/SCREEN.a80': '; screen\n\tNOP\n*F lib/deep/far.a80\n\tLD\tA,1\n',
    'lib/Deep/far.a80': '\tNOP\n\tJR\t40000\n\tLD\tA,GONE\n\tLD\tHL,GONE+1\n',
  });
  const result = await assemble(ORBASM, path.join(dir, 'main.a80'), dir);
  assert.strictEqual(result.status, 3, result.output);
  assert.deepStrictEqual(result.sources.map((s) => s.display), ['main', '\\screen', '/far']);
  assert.deepStrictEqual(summary(result, dir), [
    'lib/Deep/far.a80:2:2 21 error Слишком большой относительный переход',
    // Body line 2 of SHOW (34465), reported with the calling file's name.
    'main.a80:3:7 37 error =5 - параметр МАКРО не определён (macro SHOW, called in main)',
    'main.a80:3:7 12 error Выражение составлено некорректно (macro SHOW, called in main)',
    'lib/Deep/far.a80:3:7 - warning GONE: *СИМВОЛ НЕОПРЕДЕЛЁН*',
    'lib/Deep/far.a80:4:8 - warning GONE: *СИМВОЛ НЕОПРЕДЕЛЁН*',
    'main.a80:8:7 - warning MISSING: *СИМВОЛ НЕОПРЕДЕЛЁН*',
  ]);
});

test('the raw output is CP866 and is parsed from its bytes', { skip }, async () => {
  const dir = project({ 'a.a80': '\tLD\tQ,1\n' });
  const run = await runOrbasm(ORBASM, 'a.a80', dir);
  // "Ошибка" as CP866 bytes.
  assert.ok(run.stdout.includes(Buffer.from([0x8e, 0xe8, 0xa8, 0xa1, 0xaa, 0xa0])));
  const parsed = parseOutput(run.stdout);
  assert.deepStrictEqual(parsed.reports.map((r) => [r.name, r.line, r.code, r.message]), [['a', 1, 1, 'Неверный операнд']]);
  assert.strictEqual(parsed.reports[0].echo, '\tLD\tQ,\xb21');
});

test('a macro expansion is placed on the body that the echo shows', { skip }, async () => {
  // Two macros defined in an included file, both with a second body line;
  // the error is in the second body line of the second macro.
  const dir = project({
    'top.a80': '*F defs/macros\n\tORG\t#8000\n\tONE\n\tTWO\n',
    'defs/macros.a80': 'ONE\tMAC\n\tNOP\n\tLD\tA,1\n\tENDM\nTWO\tMAC\n\tNOP\n\tLD\tA,(IX+200)\n\tENDM\n',
  });
  const result = await assemble(ORBASM, path.join(dir, 'top.a80'), dir);
  assert.notStrictEqual(result.status, 0, result.output);
  const first = summary(result, dir)[0];
  assert.strictEqual(first, 'defs/macros.a80:7:14 4 error Индекс в приделах от -128 до 127 (macro TWO, called in top)');
});

test('a fatal error in an included file and its system reason', { skip }, async () => {
  const dir = project({
    'prog.a80': '\tNOP\n*F inc/one\n',
    'inc/one.a80': '\tNOP\n*F inc/nothere\n',
  });
  const result = await assemble(ORBASM, path.join(dir, 'prog.a80'), dir);
  assert.strictEqual(result.status, 1, result.output);
  assert.deepStrictEqual(summary(result, dir), [
    'inc/one.a80:2:1 45 error Неудача при открытии файла (assembly stopped): Ошибка открытия исходного файла: No such file or directory',
  ]);
  assert.deepStrictEqual(collectSources('prog.a80', dir).map((s) => [s.display, s.path && path.relative(dir, s.path)]),
    [['prog', 'prog.a80'], ['/one', 'inc/one.a80'], ['/nothere', null]]);
});

test('a run that fails before any report still gives a diagnostic', { skip }, async () => {
  const dir = project({ 'x.a80': '' });
  fs.mkdirSync(path.join(dir, 'x.lst'));
  const result = await assemble(ORBASM, path.join(dir, 'x.a80'), dir);
  assert.strictEqual(result.status, 1);
  assert.strictEqual(result.diagnostics.length, 1);
  assert.match(result.diagnostics[0].message, /^orbasm ended with status 1: Ошибка открытия файла листинга/);
});

test('labels named like registers are warned about where they are defined', { skip }, async () => {
  const dir = project({ 'r.a80': 'hl\tNOP\nP\tNOP\n\tJP\thl\n' });
  const result = await assemble(ORBASM, path.join(dir, 'r.a80'), dir);
  const warnings = summary(result, dir).filter((s) => s.includes('warning'));
  assert.deepStrictEqual(warnings, [
    'r.a80:1:1 - warning hl: *ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*',
    'r.a80:2:1 - warning P: *ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*',
  ]);
});

test('files with the same display name are told apart by the echoed line', { skip }, async () => {
  const dir = project({
    'both.a80': '*F one/x\n*F two/x\n',
    'one/x.a80': '\tNOP\n\tLD\tA,1\n\tJR\t40000\n',
    'two/x.a80': '\tNOP\n\tJR\t40000\n',
  });
  const result = await assemble(ORBASM, path.join(dir, 'both.a80'), dir);
  assert.deepStrictEqual(summary(result, dir), [
    'one/x.a80:3:2 21 error Слишком большой относительный переход',
    'two/x.a80:2:2 21 error Слишком большой относительный переход',
  ]);
});

test('a macro without ENDM is reported on its MAC line', { skip }, async () => {
  const dir = project({ 'open.a80': 'M1\tMAC\n\tNOP\n\tENDM\n\tNOP\nM2\tMAC\n\tNOP\n' });
  const result = await assemble(ORBASM, path.join(dir, 'open.a80'), dir);
  assert.strictEqual(result.status, 1);
  assert.deepStrictEqual(summary(result, dir), ['open.a80:5:1 35 error МАКРО не завершается описанием ЕNDM (assembly stopped)']);
});

test('a label that moved between the passes is reported on its line', { skip }, async () => {
  // The parameter is 0 in pass 1, so LAB moves by ten bytes in pass 2.
  const dir = project({ 'moved.a80': 'PAD\tMAC\n\tDEFS\t=0\n\tENDM\n\tPAD\t10\nLAB\tNOP\n\tDEFW\tLAB\n' });
  const result = await assemble(ORBASM, path.join(dir, 'moved.a80'), dir);
  assert.strictEqual(result.status, 1, result.output);
  assert.deepStrictEqual(summary(result, dir), ['moved.a80:5:4 49 error Адрес метки во втором проходе отличается от первого']);
});

test('an undefined name is shown where it is used: 16 characters count, strings and comments are no use', { skip }, async () => {
  const dir = project({
    'long.a80': [
      '\tLD\tHL,VERYLONGNAMEOFALABEL1', '\tDEFM\t"VERYLONGNAMEOFALABEL1"', '\tNOP\t; VERYLONGNAMEOFALABEL1',
      '\tLD\tDE,VERYLONGNAMEOFALABEL2+1', '\tLD\tA,"V"', '',
    ].join('\n'),
  });
  const result = await assemble(ORBASM, path.join(dir, 'long.a80'), dir);
  assert.deepStrictEqual(summary(result, dir), [
    'long.a80:1:8 - warning VERYLONGNAMEOFAL: *СИМВОЛ НЕОПРЕДЕЛЁН*',
    'long.a80:4:8 - warning VERYLONGNAMEOFAL: *СИМВОЛ НЕОПРЕДЕЛЁН*',
  ]);
});

test('the problem matcher takes every report line of a terminal, in UTF-8 or not', { skip }, async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'));
  const [matcher] = manifest.contributes.problemMatchers;
  assert.strictEqual(matcher.name, 'orbasm');
  const pattern = new RegExp(matcher.pattern.regexp);
  const dir = project({ 'm.a80': '\tLD\tQ,1\n*F sub\\inc\n', 'sub/inc.a80': '\tNOP\n\tLD\tQ,2\n' });
  const run = await runOrbasm(ORBASM, 'm.a80', dir);
  // On a UTF-8 terminal orbasm's texts come transcoded; on another the CP866 bytes are read as UTF-8.
  for (const text of [decodeCp866(run.stdout), run.stdout.toString('utf8')]) {
    const found = text.split(/\r?\n/).map((l) => pattern.exec(l)).filter(Boolean)
      .map((m) => [m[matcher.pattern.file], m[matcher.pattern.line], m[matcher.pattern.code], m[matcher.pattern.message]]);
    assert.deepStrictEqual(found.map((f) => f.slice(0, 3)), [['m', '1', '1'], ['\\inc', '2', '1']]);
    assert.strictEqual(found[0][3].length > 0, true);
  }
  assert.strictEqual(decodeCp866(run.stdout).split('\n').filter((l) => pattern.test(l))[0].replace(pattern, '$4'), 'Неверный операнд');
});

test('columns count in the text that the editor shows for its encoding', () => {
  const { locateDiagnostics } = require('../src/locate');
  // A macro call with "ж" in UTF-8 (two bytes) before an undefined name.
  const files = [{ path: '/p/x.a80', display: 'x', lines: ['\tSHOW\t"\xd0\xb6",UNDEF'] }];
  const parsed = { reports: [], undefinedNames: ['UNDEF'], registerNames: [], fatal: false };
  for (const [encoding, column] of [['cp866', 11], ['utf8', 10]]) {
    const [d] = locateDiagnostics(parsed, files, '', encoding);
    assert.deepStrictEqual([d.startColumn, d.endColumn], [column, column + 5], encoding);
  }
});
