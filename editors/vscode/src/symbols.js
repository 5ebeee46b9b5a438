// The names of a source: where labels, EQU names and macros are defined,
// the name under a position, and the symbol table that a clean run leaves
// at the end of its listing (value and kind of every name).
//
// Lines are strings of one char per byte or decoded text alike: names are
// ASCII, so both give the same names and the same columns up to the name.
'use strict';

const { commandWord, isNameChar } = require('./locate');
const { cp866Binary } = require('./report');

// Only the first 16 characters of a name count; letter case matters.
const SIGNIFICANT = 16;
const LABEL = /^[A-Za-z_[\\\]^`][A-Za-z0-9$_#]*/;

function symbolKey(name) {
  return name.slice(0, SIGNIFICANT);
}

// The statement after the label and the command word, without its comment.
function operandText(line) {
  let i = 0;
  while (i < line.length && line.charCodeAt(i) > 0x20 && line[i] !== ';') i++;  // the label
  while (line[i] === ' ' || line[i] === '\t') i++;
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
// holds no labels. detail is the value text of an EQU, else the statement.
function findDefinitions(lines) {
  const found = [];
  let macro = null;
  lines.forEach((line, index) => {
    if (macro) {
      if (/^[ \t]/.test(line) && commandWord(line) === 'ENDM') {
        macro.endLine = index;
        macro = null;
      }
      return;
    }
    const m = LABEL.exec(line);
    if (!m) return;
    const word = commandWord(line);
    const definition = { name: m[0], kind: 'label', line: index, endLine: index, detail: '' };
    if (word === 'MAC') {
      definition.kind = 'macro';
      definition.endLine = lines.length - 1;
      macro = definition;
    } else if (word === 'EQU') {
      definition.kind = 'equ';
      definition.detail = operandText(line);
    } else {
      definition.detail = line.slice(m[0].length).replace(/;.*$/, '').trim();
    }
    found.push(definition);
  });
  return found;
}

// The name at a column of a line: { name, start, end } or null (a number,
// '$', a macro parameter or no name at all). Only a label in column 1 may
// begin with [ \ ] ^ or `.
function nameAt(line, column) {
  const label = LABEL.exec(line);
  if (label && column <= label[0].length) return { name: label[0], start: 0, end: label[0].length };
  let start = Math.min(column, line.length);
  while (start > 0 && isNameChar(line[start - 1])) start--;
  let end = start;
  while (end < line.length && isNameChar(line[end])) end++;
  if (end <= start || column > end) return null;
  const name = line.slice(start, end);
  if (!/[A-Za-z_]/.test(name[0]) || (start > 0 && line[start - 1] === '=')) return null;
  return { name, start, end };
}

// The symbol table at the end of a listing (its bytes as a "binary"
// string, one char per byte): Map of name (its significant part) -> { value, kind, mark } where
// value is a number (undefined for a macro), kind the listing's word for
// where the name lies ('Main', 'Byte', 'Def in EQU', 'Def in DISP', 'Pg #05',
// ' (]' for crossed, 'macro') and mark 'UNUSED', 'GLOBAL', 'CROSSED' or ''.
// Empty when the listing has no table (a run with errors, or L- at its end).
const TABLE_HEADING = cp866Binary('ТАБЛИЦА СИМВОЛОВ:');
const TABLE_ROW = /^(?: (GLOBAL)|(UNUSED)|(CROSSED))?\t(.{16})(?: #([0-9A-F]+)\t\d+\t(.*)| +\*\S+\*)$/;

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

module.exports = { findDefinitions, nameAt, parseSymbolTable, describePlace, symbolKey, SIGNIFICANT };
