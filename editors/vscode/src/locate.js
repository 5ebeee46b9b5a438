// Places orbasm's reports on the files and lines of a run's sources.
//
// A report names its file by the display name only, so each one is matched
// against the display names of the run's sources. Lines of a macro
// expansion are numbered from MACRO_FIRST_LINE on and carry the name of the file that holds
// the call; such a report is placed on the body line of the macro that it
// echoes.
'use strict';

const {
  MACRO_FIRST_LINE, ERROR_MACRO_WITHOUT_ENDM, MARKER, symbolKey, nameStartsAt, nameEnd, statementWord, macroSpans,
} = require('./words');

function utf8(binary) {
  return Buffer.from(binary, 'latin1').toString('utf8');
}

// A line's bytes as the editor shows them, by the encoding that it reads the
// file with: columns are counted in that text. CP866 is one char a byte.
const SHOWN = { cp866: (binary) => binary, utf8 };

function shownAs(encoding) {
  return SHOWN[encoding] || SHOWN.cp866;
}

// Every macro body of the sources: { file, name, firstLine (0-based), count,
// closed }, where count is the number of lines that an expansion runs
// through (the body and its ENDM) and name is '' where orbasm defines no
// macro.
function findMacros(files) {
  return files.flatMap((file) => macroSpans(file.lines).map((span) => ({
    file, name: span.name, firstLine: span.line + 1, count: span.end - span.line, closed: span.closed,
  })));
}

// Where the marker stands in the echo of a source line: the byte offset at
// which removing it gives the line back, or the first marker.
function markerOffset(echo, sourceLine) {
  if (echo === null) return -1;
  const marker = String.fromCharCode(MARKER);
  let first = -1;
  for (let at = echo.indexOf(marker); at >= 0; at = echo.indexOf(marker, at + 1)) {
    if (first < 0) first = at;
    if (sourceLine !== undefined && echo.slice(0, at) + echo.slice(at + 1) === sourceLine) return at;
  }
  return first;
}

function echoMatches(echo, sourceLine) {
  if (echo === null || sourceLine === undefined) return false;
  const marker = String.fromCharCode(MARKER);
  for (let at = echo.indexOf(marker); at >= 0; at = echo.indexOf(marker, at + 1)) {
    if (echo.slice(0, at) + echo.slice(at + 1) === sourceLine) return true;
  }
  return false;
}

// The columns (UTF-16, as an editor counts them) of a range on a line.
function rangeOn(sourceLine, markerAt, shown) {
  if (sourceLine === undefined) return { startColumn: 0, endColumn: 0 };
  const endColumn = shown(sourceLine).length;
  let startColumn = markerAt >= 0 ? shown(sourceLine.slice(0, markerAt)).length : 0;
  if (startColumn >= endColumn) startColumn = shown(sourceLine).search(/\S|$/);
  if (startColumn >= endColumn) startColumn = 0;
  return { startColumn, endColumn };
}

// A report's place: { file, line (0-based), macro } or null.
function placeReport(report, files, macros) {
  const named = files.filter((f) => f.display === report.name && f.path);
  if (report.line >= MACRO_FIRST_LINE) {
    const k = report.line - MACRO_FIRST_LINE;
    const fits = macros.filter((m) => m.name !== '' && k < m.count);
    const echoed = fits.filter((m) => echoMatches(report.echo, m.file.lines[m.firstLine + k]));
    const macro = echoed[0] || fits[0];
    if (macro) return { file: macro.file, line: macro.firstLine + k, macro };
    return named[0] ? { file: named[0], line: 0, macro: null } : null;
  }
  const line = report.line - 1;
  const best = named.find((f) => echoMatches(report.echo, f.lines[line]))
    || named.find((f) => line < f.lines.length) || named[0];
  if (!best) return null;
  // A macro without ENDM is reported at the end of the text, after the last
  // line: it is shown on the MAC line that is left open.
  if (report.code === ERROR_MACRO_WITHOUT_ENDM) {
    const open = macros.find((m) => m.file === best && !m.closed);
    if (open) return { file: best, line: open.firstLine - 1, macro: null };
  }
  return { file: best, line: Math.max(0, Math.min(line, best.lines.length - 1)), macro: null };
}

// The names used in the statement part of the lines (not in column 1,
// comments, strings or control lines), by their significant part: one pass
// over the sources for all the names.
function indexReferences(files, shown = SHOWN.cp866) {
  const index = new Map();
  for (const file of files) {
    file.lines.forEach((line, lineIndex) => {
      if (line.startsWith('*') || line.startsWith(';')) return;
      let i = 0;
      if (line.length > 0 && line[0] !== ' ' && line[0] !== '\t') while (i < line.length && line.charCodeAt(i) > 0x20 && line[i] !== ';') i++;
      const defm = statementWord(line) === 'DEFM';
      let inString = false;
      while (i < line.length) {
        const c = line[i];
        if (inString) { if (c === '"') inString = false; i++; continue; }
        if (c === ';') break;
        if (c === '"') {
          if (defm) { inString = true; i++; continue; }
          i += line[i + 2] === '"' ? 3 : 1;
          continue;
        }
        if (nameStartsAt(line, i)) {
          const end = nameEnd(line, i);
          const key = symbolKey(line.slice(i, end));
          if (!index.has(key)) index.set(key, []);
          index.get(key).push({ file, line: lineIndex, startColumn: shown(line.slice(0, i)).length, endColumn: shown(line.slice(0, end)).length });
          i = end;
          continue;
        }
        i++;
      }
    });
  }
  return index;
}

// Labels defined in column 1 with exactly this name.
function findDefinitions(files, name) {
  const found = [];
  for (const file of files) {
    file.lines.forEach((line, index) => {
      const m = /^[^\s;*]+/.exec(line);
      if (m && m[0] === name) found.push({ file, line: index, startColumn: 0, endColumn: name.length });
    });
  }
  return found;
}

// The diagnostics of one run: [{ path, line, startColumn, endColumn, severity, code, message }]
// with 0-based lines. stderrText (decoded) is added to a fatal error's message.
// A report whose file is not among the sources is put on the root file's first
// line with its own [name:line]. Columns count in the text that the editor
// shows for the encoding it reads sources with ('cp866' or 'utf8').
function locateDiagnostics(parsed, files, stderrText = '', encoding = 'cp866') {
  const shown = shownAs(encoding);
  const macros = findMacros(files);
  const root = files[0];
  const diagnostics = [];
  for (const report of parsed.reports) {
    const place = placeReport(report, files, macros);
    let message = report.message;
    if (place && place.macro) message += ` (macro ${utf8(place.macro.name)}, called in ${utf8(report.name)})`;
    if (report.fatal) {
      message += ' (assembly stopped)';
      if (stderrText.trim() !== '') message += ': ' + stderrText.trim();
    }
    if (!place) {
      diagnostics.push({ path: root && root.path, line: 0, startColumn: 0, endColumn: 0, severity: 'error', code: report.code,
        message: `[${utf8(report.name)}:${report.line}] ${message}` });
      continue;
    }
    const sourceLine = place.file.lines[place.line];
    const range = rangeOn(sourceLine, markerOffset(report.echo, sourceLine), shown);
    diagnostics.push({ path: place.file.path, line: place.line, ...range, severity: 'error', code: report.code, message });
  }
  const references = parsed.undefinedNames.length > 0 ? indexReferences(files, shown) : new Map();
  for (const name of parsed.undefinedNames) {
    for (const ref of references.get(symbolKey(name)) || []) {
      diagnostics.push({ path: ref.file.path, line: ref.line, startColumn: ref.startColumn, endColumn: ref.endColumn,
        severity: 'warning', code: undefined, message: `${name}: *СИМВОЛ НЕОПРЕДЕЛЁН*` });
    }
  }
  for (const name of parsed.registerNames) {
    for (const def of findDefinitions(files, name)) {
      diagnostics.push({ path: def.file.path, line: def.line, startColumn: def.startColumn, endColumn: def.endColumn,
        severity: 'warning', code: undefined, message: `${name}: *ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*` });
    }
  }
  return diagnostics;
}

module.exports = { locateDiagnostics, findMacros, indexReferences, shownAs };
