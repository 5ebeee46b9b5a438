// A profile of a run in terms of the source: zxrun's counts by (page,
// address) given to the lines of the listing that produced the code, to the
// macro body lines (summed over the calls) and to the macro call lines (the
// total of their expansion, inclusive), with the routines, the coverage and
// the time that no source line owns (the ROM, code without a line, the
// interrupt's acceptance), so that every T-state of the run is counted once.
'use strict';

const { labelOf, statementWord } = require('./words');

// The T-states of one frame of the Spectrum 128.
const FRAME_TSTATES = 70908;

// The statements that place data: their lines are no code for coverage.
const DATA_WORDS = new Set(['DEFB', 'DEFW', 'DEFM', 'DEFS', 'DEFR']);

// The rows of zxrun's profile file:
// [{ page ('R' or 0..7), address, executions, tstates, reads, writes, interrupts, interruptTstates }].
function parseProfile(text) {
  const rows = [];
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const f = line.trim().split(' ');
    if (f.length !== 8) throw new Error(`not a row of a profile: ${JSON.stringify(line)}`);
    const [executions, tstates, reads, writes, interrupts, interruptTstates] = f.slice(2).map(Number);
    rows.push({ page: f[0] === 'R' ? 'R' : Number(f[0]), address: parseInt(f[1], 16),
      executions, tstates, reads, writes, interrupts, interruptTstates });
  }
  return rows;
}

// The paths of the listing's file numbers: its display names matched to the
// sources of the run (collectSources), by number first.
function filePaths(listing, sources) {
  const paths = new Map();
  for (const [index, name] of listing.files) {
    const byIndex = sources[index];
    const match = byIndex && byIndex.display === name ? byIndex : sources.find((s) => s.display === name);
    if (match && match.path) paths.set(index, match.path);
  }
  if (!listing.files.has(0) && sources[0] && sources[0].path) paths.set(0, sources[0].path);
  return paths;
}

const lineKey = (path, line) => `${path}\n${line}`;

// Builds the profile of a run.
//   rows: parseProfile's; listing: parseListing's; sources: collectSources' of the run.
// Returns { total, frames, lines, calls, routines, other, coverage }:
//   lines: Map key -> { path, line, text, executions, tstates, interrupts, interruptTstates, routine }
//     (tstates without the interrupt's acceptance, which other.interrupt holds)
//   calls: Map key -> { path, line, text, executions, tstates } (inclusive: the whole expansion)
//   routines: [{ name, path, line, tstates, executions, lines: [line records] }]
//   other: { interrupt, rom, unmapped }: each { tstates, executions } (interrupt: count in executions)
//   coverage: Map path -> { ran: [lines], never: [lines] } (1-based lines, data lines left out)
function buildProfile(rows, listing, sources) {
  const paths = filePaths(listing, sources);
  const textOf = new Map(sources.filter((s) => s.path).map((s) => [s.path, s.lines]));
  const sourceText = (path, line) => ((textOf.get(path) || [])[line - 1] || '');

  // Every byte of every entry, first entry first: "address" below 0xC000,
  // "address:page" from there, "address:*" for moved code on any page.
  const byByte = new Map();
  for (const entry of listing.entries) {
    for (let k = 0; k < Math.max(1, entry.length); k++) {
      const a = (entry.address + k) & 0xFFFF;
      let key = `${a}`;
      if (a >= 0xC000) key = entry.page === -1 || entry.page === null ? `${a}:*` : `${a}:${entry.page}`;
      if (!byByte.has(key)) byByte.set(key, entry);
    }
  }
  const entryOf = (row) => {
    if (row.page === 'R') return null;
    if (row.address < 0xC000) return byByte.get(`${row.address}`) || null;
    return byByte.get(`${row.address}:${row.page}`) || byByte.get(`${row.address}:*`) || null;
  };
  const locate = (source) => {
    const path = paths.get(source.file);
    return path ? { path, line: source.line } : null;
  };

  const lines = new Map();
  const calls = new Map();
  const other = { interrupt: { tstates: 0, executions: 0 }, rom: { tstates: 0, executions: 0 }, unmapped: { tstates: 0, executions: 0 } };
  let total = 0;
  const lineRecord = (map, at) => {
    const key = lineKey(at.path, at.line);
    if (!map.has(key)) {
      map.set(key, { path: at.path, line: at.line, text: sourceText(at.path, at.line).trimEnd(),
        executions: 0, tstates: 0, interrupts: 0, interruptTstates: 0 });
    }
    return map.get(key);
  };
  for (const row of rows) {
    total += row.tstates;
    if (row.executions === 0 && row.tstates === 0) continue;  // data only
    other.interrupt.tstates += row.interruptTstates;
    other.interrupt.executions += row.interrupts;
    const own = row.tstates - row.interruptTstates;
    const entry = entryOf(row);
    const at = entry && locate(entry.source);
    if (!at) {
      const bucket = row.page === 'R' ? other.rom : other.unmapped;
      bucket.tstates += own;
      bucket.executions += row.executions;
      continue;
    }
    const record = lineRecord(lines, at);
    record.executions += row.executions;
    record.tstates += own;
    record.interrupts += row.interrupts;
    record.interruptTstates += row.interruptTstates;
    const caller = entry.caller && locate(entry.caller);
    if (caller) {
      const call = lineRecord(calls, caller);
      call.tstates += own;
      // The call ran as often as its expansion's first instruction.
      if (entry.expansion && entry.address === entry.expansion.start) call.executions += row.executions;
    }
  }

  // Routines: a label (or a macro's name on its MAC line) and the lines
  // after it up to the next one in the same file; lines before the first
  // label of a file make a routine named after the file.
  const labelLines = new Map();  // path -> ascending [{ line, name }]
  for (const record of lines.values()) {
    if (labelLines.has(record.path)) continue;
    const found = [];
    (textOf.get(record.path) || []).forEach((text, i) => {
      const name = labelOf(text);
      if (name && statementWord(text) !== 'EQU') found.push({ line: i + 1, name });
    });
    labelLines.set(record.path, found);
  }
  const routines = new Map();
  for (const record of lines.values()) {
    let head = null;
    for (const label of labelLines.get(record.path)) {
      if (label.line > record.line) break;
      head = label;
    }
    const name = head ? head.name : `(${displayOf(sources, record.path)} before its first label)`;
    const key = lineKey(record.path, head ? head.line : 0);
    if (!routines.has(key)) routines.set(key, { name, path: record.path, line: head ? head.line : 0, tstates: 0, executions: 0, lines: [] });
    const routine = routines.get(key);
    routine.tstates += record.tstates;
    routine.executions += record.executions;
    routine.lines.push(record);
    record.routine = name;
  }

  // Coverage: every line that produced code, ran or not; a call line ran
  // when any of its expansion did.
  const coverage = new Map();
  const seen = new Set();
  const mark = (at, ran) => {
    const key = lineKey(at.path, at.line);
    if (seen.has(key)) return;
    seen.add(key);
    if (!coverage.has(at.path)) coverage.set(at.path, { ran: [], never: [] });
    coverage.get(at.path)[ran ? 'ran' : 'never'].push(at.line);
  };
  for (const entry of listing.entries) {
    if (entry.length === 0) continue;
    const at = locate(entry.source);
    if (!at || DATA_WORDS.has(statementWord(sourceText(at.path, at.line)))) continue;
    const record = lines.get(lineKey(at.path, at.line));
    mark(at, Boolean(record && record.executions > 0));
  }
  for (const entry of listing.entries) {
    const caller = entry.caller && locate(entry.caller);
    if (!caller || entry.length === 0) continue;
    const call = calls.get(lineKey(caller.path, caller.line));
    mark(caller, Boolean(call && call.tstates > 0));
  }
  for (const c of coverage.values()) { c.ran.sort((a, b) => a - b); c.never.sort((a, b) => a - b); }

  return { total, frames: total / FRAME_TSTATES, lines, calls, routines: [...routines.values()], other, coverage };
}

function displayOf(sources, path) {
  const source = sources.find((s) => s.path === path);
  return source && source.display ? source.display : require('node:path').basename(path);
}

// A share of the total as a percentage, or 0 for an empty profile.
function share(tstates, total) {
  return total > 0 ? (100 * tstates) / total : 0;
}

const grouped = (n) => Math.round(n).toLocaleString('en-US');
const percent = (p) => `${p.toFixed(p >= 10 || p === 0 ? 1 : 2)}%`;

// The figures that the editor shows after a line: executions, T-states and
// the share of the total; a call line's total is marked inclusive.
function lineFigures(record, total) {
  let text = `${grouped(record.executions)}× ${grouped(record.tstates)} T ${percent(share(record.tstates, total))}`;
  if (record.interrupts > 0) text += ` + interrupt ${grouped(record.interruptTstates)} T (${grouped(record.interrupts)}×)`;
  return text;
}

function callFigures(call, total) {
  return `Σ ${grouped(call.executions)}× ${grouped(call.tstates)} T ${percent(share(call.tstates, total))} inclusive`;
}

// The tint of a line by its share: 0 (none) to 4 (the hottest).
const HEAT_LEVELS = [1, 5, 15, 40];
function heatOf(sharePercent) {
  let level = 0;
  for (const bound of HEAT_LEVELS) if (sharePercent >= bound) level++;
  return level;
}

module.exports = { FRAME_TSTATES, parseProfile, buildProfile, share, lineFigures, callFigures, heatOf, HEAT_LEVELS, grouped, percent, lineKey };
