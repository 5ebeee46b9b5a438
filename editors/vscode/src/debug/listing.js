// Reads orbasm's listing as the debugger's address map: which source line
// (file and line, and for a macro expansion the body line and the call line)
// produced the code at each address, and the values of the symbols.
//
// Every pass-2 line of the listing holds the address column (blank when the
// line produced no byte), the code column, the file number, the line number
// (MAKPO for the lines of a macro expansion) and the source text. The address
// is where the bytes are stored; the map gives the address the code runs at:
// inside a DISP block the DISP address, and from 0xC000 on the page that *P
// selected. The listing is read as a binary string (one char per byte), so
// that source bytes compare as orbasm saw them.
'use strict';

const { evaluate } = require('./expression');
const { parseSymbolTable } = require('../symbols');
const { isNameChar, symbolKey, definedNameOf, statementStart, statementWord, endsMacroBody } = require('../words');

const MACRO_MARK = 'M\x80\x8a\x90\x8e';   // "MАКРО": a macro call line
const OFF_MARK = '  off   ';               // a line in a false IF branch
const TEXT_MARK = '........';              // a line listed as text (definition, include, ENDM)

// One listed source line, or null for any other line of the listing.
//   { address (stored, or null), macroCall, off, text, file, line (null in an expansion), source }
function parseLine(raw) {
  let m = /^(.{5})\xb3(.{8})[\xb3\xb5](\d{2,}):(\d{4,}|MAKPO)\t(.*)$/s.exec(raw);
  let code = null;
  let more = false;
  if (m) {
    code = m[2];
    more = raw[14] === '\xb5';
  } else {
    // With *C- the code column is " │ ".
    m = /^(.{5}) \xb3 ()(\d{2,}):(\d{4,}|MAKPO)\t(.*)$/s.exec(raw);
    if (!m) return null;
  }
  const column = m[1];
  let address = null;
  if (/^\d{5}$/.test(column)) address = Number(column) & 0xFFFF;
  else if (/^#[0-9A-F]{4}$/.test(column)) address = parseInt(column.slice(1), 16);
  return {
    address,
    macroCall: column === MACRO_MARK,
    off: code === OFF_MARK,
    textKind: code === TEXT_MARK,
    // The bytes that the code column shows; "more" when the line made more than fit.
    bytes: code && /^([0-9A-F]{2})+ *$/.test(code) ? code.trim().length / 2 : 0,
    more,
    file: Number(m[3]),
    line: m[4] === 'MAKPO' ? null : Number(m[4]),
    text: m[5],
  };
}

// The statement word (as written and upper case) and its operand; the word
// of a control line or a comment line is empty.
function statement(text) {
  const start = Math.max(0, statementStart(text));
  let i = start;
  while (i < text.length && isNameChar(text[i])) i++;
  const word = text.slice(start, i);
  while (text[i] === ' ' || text[i] === '\t') i++;
  return { word, upper: word.toUpperCase(), operand: text.slice(i) };
}

// The page of a *P line, or null when the line is none (or orbasm refuses it).
function pageLine(text) {
  const m = /^\*P([0-9A-Fa-f]+)(?:[\x00-\x20;]|$)/.exec(text);
  if (!m) return null;
  const page = parseInt(m[1], 16);
  return page < 32 ? page : null;
}

// The file lines at the head: "... [NN]:  display name".
function fileLine(raw) {
  const m = /^[\x80-\xff][^\[]* \[(\d{2})\]:  (.*)$/s.exec(raw);
  return m ? { index: Number(m[1]), display: m[2] } : null;
}

// The address map of a listing (a Buffer or a binary string):
//   files: Map index -> display name
//   entries: [{ address, page, length, source: {file, line}, caller: {file, line} | null,
//               expansion: { caller, start, end } | null }]
//     page: the page for an address from 0xC000 on, -1 for code that runs
//     there on any page (moved by DISP), null below 0xC000; length: the
//     bytes of the line; expansion: the addresses from start to before end
//     that one macro call produced, shared by the entries of that call
//   symbols: Map name -> value; labels: those of them that are addresses
function parseListing(listing) {
  const text = Buffer.isBuffer(listing) ? listing.toString('latin1') : listing;
  const rows = text.split(/\r\n|\r|\n/);
  const files = new Map();
  const symbols = new Map();
  const labels = new Map();  // the symbols that are addresses of code or data
  const entries = [];
  const macros = new Map();  // name -> { file, line } of its MAC line

  let page = 0;
  let disp = 0;
  let pendingDisp = null;    // the operand of a DISP line, until the address it applies to is known
  let defining = false;      // between a MAC line and its ENDM
  let expansion = null;      // { def, index, caller }

  // The file lines and the symbol table first: a DISP operand may name any label.
  for (const [name, { value, kind }] of parseSymbolTable(text)) {
    if (value === undefined) continue;  // a macro
    symbols.set(name, value & 0xFFFF);
    // "Def in EQU" and "Byte" (a value below 256) are no code addresses.
    if (kind !== 'Def in EQU' && kind !== 'Byte') labels.set(name, value & 0xFFFF);
  }
  const listed = [];
  for (const raw of rows) {
    const row = parseLine(raw);
    if (row) { listed.push(row); continue; }
    const file = fileLine(raw);
    if (file) files.set(file.index, file.display);
  }

  for (const row of listed) {
    let source;
    let caller = null;
    if (row.line === null) {
      // The k-th line of an expansion is the k-th line of the body, whatever it is.
      if (!expansion) continue;
      source = { file: expansion.def.file, line: expansion.def.line + 1 + expansion.index };
      caller = expansion.caller;
      expansion.index += 1;
    } else {
      expansion = null;
      source = { file: row.file, line: row.line };
    }
    if (row.off) continue;
    const st = statement(row.text);

    const selected = pageLine(row.text);
    if (selected !== null) page = selected;

    if (defining) {
      if (row.line !== null && endsMacroBody(row.text)) defining = false;
      continue;
    }
    if (row.line !== null && statementWord(row.text) === 'MAC') {
      const name = definedNameOf(row.text);
      if (name) macros.set(symbolKey(name), { file: row.file, line: row.line });
      defining = true;
      continue;
    }
    if (row.macroCall || (row.textKind && row.line !== null && macros.has(symbolKey(st.word)))) {
      const def = macros.get(symbolKey(st.word));
      if (def) expansion = { def, index: 0, caller: source, range: { caller: source, start: null, end: null } };
      // With *M- the expansion is not listed and the call line shows its address.
      if (row.address === null) continue;
    }

    if (st.upper === 'DISP') pendingDisp = st.operand;
    else if (st.upper === 'ENDD' || st.upper === 'ORG') { disp = 0; pendingDisp = null; }

    if (row.address === null) continue;
    if (pendingDisp !== null) {
      // The DISP line took the address of the line after it: this one.
      const result = evaluate(pendingDisp, (name) => symbols.get(name), (row.address + disp) & 0xFFFF);
      if (result.value !== undefined) disp = (result.value - row.address) & 0xFFFF;
      pendingDisp = null;
    }
    const address = (row.address + disp) & 0xFFFF;
    let entryPage = null;
    if (disp !== 0) entryPage = address >= 0xC000 ? -1 : null;
    else if (address >= 0xC000) entryPage = page;
    entries.push({ address, page: entryPage, length: row.bytes, more: row.more, source, caller,
      expansion: row.line === null && expansion ? expansion.range : null });
  }
  // A line with more bytes than its column shows runs to the next line's address.
  for (let k = 0; k < entries.length; k++) {
    const entry = entries[k];
    const next = entries[k + 1];
    if (entry.more && next && next.address > entry.address) entry.length = next.address - entry.address;
    delete entry.more;
  }
  for (const entry of entries) {
    const range = entry.expansion;
    if (!range) continue;
    if (range.start === null) Object.assign(range, { start: entry.address, end: entry.address });
    range.start = Math.min(range.start, entry.address);
    range.end = Math.max(range.end, entry.address + entry.length);
  }
  return { files, entries, symbols, labels };
}

module.exports = { parseListing, parseLine, statement };
