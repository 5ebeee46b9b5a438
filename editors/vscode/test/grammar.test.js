// The grammar on tricky lines of the dialect and on the bundled examples.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { packageMissing } = require('./lib/needs');

const skip = packageMissing('vscode-textmate', 'vscode-oniguruma');
const { tokenizeLines } = skip ? {} : require('./lib/tokenize');

// The innermost scope that each text of the line gets; texts not named are not checked.
const CASES = [
  { line: 'LD\tLD\tA,B', expect: { LD: 'entity.name.function.label.a80' }, also: [['LD', 1, 'keyword.other.mnemonic.a80']] },
  { line: 'ELSE\tNOP', expect: { ELSE: 'entity.name.function.label.a80', NOP: 'keyword.other.mnemonic.a80' } },
  { line: 'ENDM\tRET', expect: { ENDM: 'entity.name.function.label.a80', RET: 'keyword.other.mnemonic.a80' } },
  { line: '\tELSE\t; other build', expect: { ELSE: 'keyword.control.conditional.a80', '; other build': 'comment.line.semicolon.a80' } },
  { line: '\tLD\tA,";" ; c', expect: { '";"': 'string.quoted.double.char.a80', '; c': 'comment.line.semicolon.a80' } },
  { line: '\tCP\t""";x', expect: { '"""': 'string.quoted.double.char.a80', ';x': 'comment.line.semicolon.a80' } },
  { line: '*F sub\\dir/inc.a80 ; x', expect: { '*F': 'keyword.control.directive.include.a80', 'sub\\dir/inc.a80': 'string.unquoted.filename.a80', '; x': 'comment.line.semicolon.a80' } },
  { line: '*B data\\font.bin,16,768', expect: { 'data\\font.bin': 'string.unquoted.filename.a80', 16: 'constant.numeric.decimal.a80' } },
  { line: '*H a;b', expect: { 'a;b': 'string.unquoted.message.a80' } },
  { line: '*L-', expect: { '*L-': 'keyword.control.directive.a80' } },
  { line: '*l+', expect: { '*l+': 'invalid.illegal.control-line.a80' } },
  { line: '\tDEFM\t"a;b" ; c', expect: { DEFM: 'keyword.other.directive.a80', '"a;b"': 'string.quoted.double.a80', '; c': 'comment.line.semicolon.a80' } },
  { line: '\tLD\tA,=3', expect: { A: 'variable.language.register.a80', '=3': 'variable.parameter.macro.a80' } },
  { line: '\tLD\tA,#FF', expect: { '#FF': 'constant.numeric.hex.a80' } },
  { line: '\tLD\tA,%1010', expect: { '%1010': 'constant.numeric.binary.a80' } },
  { line: '\tLD\tHL,A#1+B$', expect: { HL: 'variable.language.register.a80', 'A#1': 'variable.other.label.a80', B$: 'variable.other.label.a80' } },
  { line: '\tJR\tNZ,LOOP', expect: { NZ: 'keyword.other.condition.a80', LOOP: 'variable.other.label.a80' } },
  { line: '\tJP\tC,$+3', expect: { C: 'keyword.other.condition.a80', $: 'variable.language.location-counter.a80' } },
  { line: '\tEX\tAF,AF\'', expect: { "AF'": 'variable.language.register.a80' } },
  { line: '\tIF\tBUILD=FULL', expect: { IF: 'keyword.control.conditional.a80', BUILD: 'variable.other.label.a80', '=': 'keyword.operator.comparison.a80', FULL: 'variable.other.label.a80' } },
  { line: '\tIF\t0==1', expect: { '=': 'keyword.operator.comparison.a80', '=1': 'variable.parameter.macro.a80' } },
  { line: 'PRINT\tMAC\t; body follows', expect: { PRINT: 'entity.name.function.macro.a80', MAC: 'keyword.control.macro.a80' } },
  { line: '\tPRINT\t2,9,TITLE', expect: { PRINT: 'entity.name.function.macro.call.a80', 9: 'constant.numeric.decimal.a80', TITLE: 'variable.other.label.a80' } },
  { line: '\tld\t(ix+5),a', expect: { ld: 'keyword.other.mnemonic.a80', ix: 'variable.language.register.a80' } },
  { line: 'TOP\tEQU\t#8000', expect: { TOP: 'entity.name.function.label.a80', EQU: 'keyword.other.directive.a80', '#8000': 'constant.numeric.hex.a80' } },
];

function innermost(token) {
  return token.scopes[token.scopes.length - 1];
}

test('tricky lines get the scopes of the dialect', { skip }, async () => {
  const tokenized = await tokenizeLines(CASES.map((c) => c.line));
  CASES.forEach((c, i) => {
    const tokens = tokenized[i];
    const shown = tokens.map((t) => `${JSON.stringify(t.text)}=${innermost(t)}`).join(' ');
    for (const [text, scope] of Object.entries(c.expect)) {
      const token = tokens.find((t) => t.text === String(text));
      assert.ok(token, `${JSON.stringify(c.line)}: no token ${JSON.stringify(text)} in ${shown}`);
      assert.strictEqual(innermost(token), scope, `${JSON.stringify(c.line)}: ${JSON.stringify(text)} in ${shown}`);
    }
    for (const [text, nth, scope] of c.also || []) {
      const token = tokens.filter((t) => t.text === text)[nth];
      assert.strictEqual(token && innermost(token), scope, `${JSON.stringify(c.line)}: ${text} #${nth} in ${shown}`);
    }
  });
});

const EXAMPLES = path.join(__dirname, '..', '..', '..', 'examples');

test('every line of the examples is tokenized as its kind of line', { skip }, async () => {
  const files = fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.a80'));
  assert.ok(files.length > 0);
  for (const file of files) {
    const lines = fs.readFileSync(path.join(EXAMPLES, file), 'latin1').split(/\r\n|\r|\n/);
    const tokenized = await tokenizeLines(lines);
    lines.forEach((line, i) => {
      const where = `${file}:${i + 1} ${JSON.stringify(line)}`;
      const tokens = tokenized[i].filter((t) => t.text.trim() !== '');
      if (tokens.length === 0) return;
      const first = innermost(tokens[0]);
      if (line.startsWith(';')) assert.strictEqual(first, 'comment.line.semicolon.a80', where);
      else if (line.startsWith('*')) assert.match(first, /^keyword\.control\.directive/, where);
      else if (/^\S/.test(line)) assert.match(first, /^entity\.name\.function\.(label|macro)\.a80$/, where);
      else assert.match(first, /^(keyword\.|entity\.name\.function\.macro\.call)/, where);
      for (const t of tokens) assert.doesNotMatch(innermost(t), /^invalid/, where);
      // A comment is one token that runs to the end of the line.
      const comment = tokens.findIndex((t) => innermost(t).startsWith('comment.'));
      if (comment >= 0) assert.strictEqual(comment, tokens.length - 1, where);
    });
  }
});
