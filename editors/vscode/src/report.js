// Parses orbasm's console output (the raw bytes, code page 866) into reports.
//
// The output is kept as a "binary" string (one char per byte) while it is
// taken apart, so that file names and echoed source bytes stay exact; only
// orbasm's own texts are decoded from CP866.
'use strict';

const { decodeCp866 } = require('./cp866');
const { MARKER } = require('./words');

// orbasm's own words, as their CP866 bytes in a binary string.
function cp866Binary(text) {
  let out = '';
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (c < 0x80) { out += ch; continue; }
    let found = -1;
    for (let b = 0x80; b < 0x100 && found < 0; b++) if (decodeCp866([b]) === ch) found = b;
    if (found < 0) throw new Error('not in CP866: ' + ch);
    out += String.fromCharCode(found);
  }
  return out;
}

function escapeRegExp(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Note that the first letters of the abort text are Latin A and Latin e at its end.
const ABORT_TEXT = cp866Binary('Aссемблированиe прекращено!');
const REPORT_LINE = new RegExp('^\\[(.*):(\\d+)\\] ' + escapeRegExp(cp866Binary('Ошибка')) + ' \\((-?\\d+)\\): (.*)$');
const UNDEFINED_LINE = new RegExp('^\\t(.+)\\t' + escapeRegExp(cp866Binary('*СИМВОЛ НЕОПРЕДЕЛЁН*')) + '$');
const REGISTER_LINE = new RegExp('^\\t(.+)\\t' + escapeRegExp(cp866Binary('*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*')) + '$');

function binaryOf(bytes) {
  return Buffer.from(bytes).toString('latin1');
}

// Takes the bytes of standard output and returns
//   reports: [{ name, line, code, message, echo, fatal }]
//     name:  the display name as a binary string (bytes of the file name)
//     echo:  the echoed source line with the marker, a binary string, or null
//   undefinedNames, registerNames: names (ASCII) of the two warnings
//   fatal: whether the run was stopped by a fatal error
function parseOutput(stdout) {
  const text = binaryOf(stdout);
  const lines = text.split('\n');
  const reports = [];
  const undefinedNames = [];
  const registerNames = [];
  let fatal = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].replace(/\r$/, '');
    let m = REPORT_LINE.exec(line);
    if (m) {
      const previous = i > 0 ? lines[i - 1] : '';
      reports.push({
        name: m[1],
        line: Number(m[2]),
        code: Number(m[3]),
        message: decodeCp866(Buffer.from(m[4], 'latin1')),
        echo: previous.includes(String.fromCharCode(MARKER)) ? previous : null,
        fatal: false,
      });
      continue;
    }
    if (line === ABORT_TEXT) {
      fatal = true;
      if (reports.length > 0) reports[reports.length - 1].fatal = true;
      continue;
    }
    m = UNDEFINED_LINE.exec(line);
    if (m) { undefinedNames.push(m[1]); continue; }
    m = REGISTER_LINE.exec(line);
    if (m) registerNames.push(m[1].trim());
  }
  return { reports, undefinedNames, registerNames, fatal };
}

module.exports = { parseOutput, cp866Binary };
