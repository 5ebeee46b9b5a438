// The names of a source: where labels, EQU names and macros are defined,
// the name under a position, and the symbol table that a clean run leaves
// at the end of its listing (value and kind of every name).
//
// Lines are strings of one char per byte or decoded text alike: names are
// ASCII, so both give the same names and the same columns up to the name.
'use strict';

const { SIGNIFICANT, nameStartsAt, nameEnd, labelOf, definedNameOf, statementStart, statementWord, macroSpans } = require('./words');
const { cp866Binary } = require('./report');

// The statement after the label and the command word, without its comment.
function operandText(line) {
  let i = Math.max(0, statementStart(line));
  while (i < line.length && line.charCodeAt(i) > 0x20 && line[i] !== ';') i++;  // the command
  let end = i;
  let inString = false;
  while (end < line.length && (inString || line[end] !== ';')) {
    if (line[end] === '"') inString = !inString;
    end++;
  }
  return line.slice(i, end).trim();
}

// Every definition of the lines, in order: { name, kind: 'label' | 'equ' |
// 'macro', line, endLine, detail } with 0-based lines. A macro spans its MAC
// line to its ENDM line (to the last line when ENDM is missing); its body
// holds no labels. A MAC or EQU line whose label cannot name a macro or a
// constant defines a label, as orbasm does. detail is the value text of an EQU, else the
// statement.
function findDefinitions(lines) {
  const found = [];
  const spans = macroSpans(lines);
  for (let index = 0, next = 0; index < lines.length; index++) {
    const line = lines[index];
    const name = labelOf(line);
    const span = spans[next] && spans[next].line === index ? spans[next++] : null;
    let definition = null;
    if (span && span.name) definition = { kind: 'macro', endLine: span.end, detail: '' };
    else if (definedNameOf(line) && statementWord(line) === 'EQU') definition = { kind: 'equ', endLine: index, detail: operandText(line) };
    else if (name) definition = { kind: 'label', endLine: index, detail: line.slice(name.length).replace(/;.*$/, '').trim() };
    if (definition) found.push({ name, line: index, ...definition });
    if (span) index = span.end;
  }
  return found;
}

// The name at a column of a line: { name, start, end } or null (a number,
// '$', a macro parameter or no name at all). Names are read as the pass
// reads them, so only a label in column 1 or a name that no name character
// comes before may begin with [ \ ] ^ or `.
function nameAt(line, column) {
  for (let start = 0; start < line.length && start <= column; start++) {
    if (!nameStartsAt(line, start)) continue;
    const end = nameEnd(line, start);
    if (column <= end) return start > 0 && line[start - 1] === '=' ? null : { name: line.slice(start, end), start, end };
    start = end - 1;
  }
  return null;
}

// The symbol table at the end of a listing (its bytes as a "binary"
// string, one char per byte): Map of name (its significant part) -> { value, kind, mark } where
// value is a number (undefined for a macro), kind the listing's word for
// where the name lies ('Main', 'Byte', 'Def in EQU', 'Def in DISP', 'Pg #05',
// ' (]' for crossed, 'macro') and mark 'UNUSED', 'GLOBAL', 'CROSSED' or ''.
// Empty when the listing has no table (a run with errors, or L- at its end).
const TABLE_HEADING = cp866Binary('ТАБЛИЦА СИМВОЛОВ:');
const TABLE_ROW = new RegExp(`^(?: (GLOBAL)|(UNUSED)|(CROSSED))?\\t(.{${SIGNIFICANT}})(?: #([0-9A-F]+)\\t\\d+\\t(.*)| +\\*\\S+\\*)$`);

function parseSymbolTable(listing) {
  const table = new Map();
  const lines = listing.split('\n').map((l) => l.replace(/\r$/, ''));
  // The table follows the source lines; a source line never starts with
  // the heading's letters (it would be a label line of another text).
  let i = lines.lastIndexOf(TABLE_HEADING);
  if (i < 0) return table;
  for (i += 2; i < lines.length && lines[i] !== ''; i++) {
    const m = TABLE_ROW.exec(lines[i]);
    if (!m) break;
    const name = m[4].replace(/ +$/, '');
    const mark = m[1] || m[2] || m[3] || '';
    if (m[5] === undefined) table.set(name, { value: undefined, kind: 'macro', mark });
    else table.set(name, { value: parseInt(m[5], 16), kind: m[6], mark });
  }
  return table;
}

// What the listing's word for where a name lies means, for a reader.
function describePlace(kind) {
  const page = /^Pg #([0-9A-F]{2})$/.exec(kind);
  if (page) return `page ${parseInt(page[1], 16)}`;
  return {
    Main: 'main memory', Byte: 'a byte value', 'Def in EQU': 'set by EQU', 'Def in DISP': 'in a DISP block',
    ' (]': 'crossed reference', macro: 'macro',
  }[kind] || kind;
}

module.exports = { findDefinitions, nameAt, parseSymbolTable, describePlace };
