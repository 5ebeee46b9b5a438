// The word rules of orbasm's sources, as the assembler reads them: which
// characters make a name and may begin one, how many of them count, the
// label and the statement word of a line, the macro bodies of a text, and
// the numbers that orbasm's reports give macro lines.
//
// Lines are strings of one char per byte or decoded text alike: the rules
// concern ASCII characters only.
'use strict';

// Lines of a macro expansion are numbered from here on; such a report
// carries the name of the file that holds the call.
const MACRO_FIRST_LINE = 34464;
// Reported at the end of the text when a macro body has no ENDM.
const ERROR_MACRO_WITHOUT_ENDM = 35;
// The byte that an error report puts into its echo of the line, where
// scanning stopped.
const MARKER = 0xb2;
// Only the first 16 characters of a name count; letter case matters.
const SIGNIFICANT = 16;

// A character of a name.
const NAME_CHAR = /^[A-Za-z0-9$_#]$/;
// The first character of a name: every byte from 'A' to 'z', so besides the
// letters and '_' also [ \ ] ^ and ` (which are no name characters).
const NAME_START = /^[A-z]$/;
// The first character of a name that MAC or EQU can define.
const DEFINED_NAME_START = /^[A-Za-z_]$/;

function isNameChar(c) {
  return NAME_CHAR.test(c);
}

function isNameStart(c) {
  return NAME_START.test(c);
}

// The part of a name that tells it from other names.
function symbolKey(name) {
  return name.slice(0, SIGNIFICANT);
}

// Whether a name begins at index i of a line: a character that may begin one
// which does not continue a name before it ("X^Y" is X xor Y, "(^Y)" names ^Y).
function nameStartsAt(line, i) {
  return isNameStart(line[i]) && (i === 0 || !isNameChar(line[i - 1]));
}

// The end of the name that begins at index i.
function nameEnd(line, i) {
  let end = i + 1;
  while (end < line.length && isNameChar(line[end])) end++;
  return end;
}

// The label of a line: the name in column 1, or '' when the line begins with
// a blank or with a character that cannot begin a name.
function labelOf(line) {
  return isNameStart(line[0]) ? line.slice(0, nameEnd(line, 0)) : '';
}

// The name that a MAC or EQU line gives its macro or constant, or '' when
// its label cannot be one: orbasm reports that, and the label stays a label
// (the body of such a MAC line is still read as a body).
function definedNameOf(line) {
  return DEFINED_NAME_START.test(line[0]) ? labelOf(line) : '';
}

const isBlank = (c) => c === ' ' || c === '\t';
const isLetter = (c) => /^[A-Za-z]$/.test(c);
const isEndChar = (c) => c === undefined || c.charCodeAt(0) <= 0x20 || c === ';';
// A control line ('*') and a comment line (';') hold no statement.
const holdsStatement = (line) => line[0] !== '*' && line[0] !== ';';

// The word (upper case) after the blanks from index i, when it is letters
// that an end character follows; else ''.
function wordAfter(line, i) {
  while (isBlank(line[i])) i++;
  let end = i;
  while (end < line.length && isLetter(line[end])) end++;
  return end > i && isEndChar(line[end]) ? line.slice(i, end).toUpperCase() : '';
}

// Where the statement of a line begins, after the label and the blanks
// (the pass reads a label as a character that may begin a name and the name
// characters after it); -1 for a control line or a comment line.
function statementStart(line) {
  if (!holdsStatement(line)) return -1;
  let i = 0;
  if (!isBlank(line[0])) {
    if (isNameStart(line[0])) i = 1;
    while (i < line.length && isNameChar(line[i])) i++;
  }
  while (isBlank(line[i])) i++;
  return i;
}

// The statement word of a line (upper case) or ''.
function statementWord(line) {
  const i = statementStart(line);
  return i < 0 ? '' : wordAfter(line, i);
}

// Whether a line of a macro body ends the body: its word is ENDM. A body
// line's label is passed over as name characters only, so ENDM in column 1
// is a label and goes on, while "X ENDM" ends the body (with an error for
// the label).
function endsMacroBody(line) {
  if (!holdsStatement(line)) return false;
  let i = 0;
  while (i < line.length && isNameChar(line[i])) i++;
  return wordAfter(line, i) === 'ENDM';
}

// The macro bodies of a text's lines, in order: { line, end, closed, name }
// with 0-based lines. Every line whose statement word is MAC begins one
// (with or without a name, see definedNameOf); it runs to the line that ends
// it (closed), or to the last line of the text when none does, which orbasm
// reports as error 35.
function macroSpans(lines) {
  const spans = [];
  for (let i = 0; i < lines.length; i++) {
    if (statementWord(lines[i]) !== 'MAC') continue;
    let end = i + 1;
    while (end < lines.length && !endsMacroBody(lines[end])) end++;
    const closed = end < lines.length;
    spans.push({ line: i, end: closed ? end : lines.length - 1, closed, name: definedNameOf(lines[i]) });
    i = end;
  }
  return spans;
}

module.exports = {
  MACRO_FIRST_LINE, ERROR_MACRO_WITHOUT_ENDM, MARKER, SIGNIFICANT,
  isNameChar, isNameStart, symbolKey, nameStartsAt, nameEnd, labelOf, definedNameOf,
  statementStart, statementWord, endsMacroBody, macroSpans,
};
