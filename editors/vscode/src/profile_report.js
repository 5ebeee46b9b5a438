// The profile report: the routines with their totals and their share of the
// frame time, the hottest lines and the macro calls, as a Markdown document
// for the editor and as CSV for a spreadsheet.
'use strict';

const path = require('node:path');
const { decodeCp866 } = require('./cp866');
const { FRAME_TSTATES, share, grouped, percent } = require('./profile');

const HOTTEST = 20;

// The rows that the time of the run divides into, largest first: the
// routines, then the interrupt's acceptance, the ROM and the code without a
// source line; their T-states add up to the total.
function routineRows(profile) {
  const rows = profile.routines.map((r) => ({ kind: 'routine', name: r.name, path: r.path, line: r.line, executions: r.executions, tstates: r.tstates }));
  rows.sort((a, b) => b.tstates - a.tstates || a.name.localeCompare(b.name));
  const { interrupt, rom, unmapped } = profile.other;
  if (interrupt.tstates > 0) rows.push({ kind: 'interrupt', name: 'interrupt', path: null, line: null, executions: interrupt.executions, tstates: interrupt.tstates });
  if (rom.tstates > 0) rows.push({ kind: 'rom', name: 'ROM', path: null, line: null, executions: rom.executions, tstates: rom.tstates });
  if (unmapped.tstates > 0) rows.push({ kind: 'unmapped', name: 'no source line', path: null, line: null, executions: unmapped.executions, tstates: unmapped.tstates });
  return rows;
}

function hottestLines(profile, count = HOTTEST) {
  return [...profile.lines.values()].filter((l) => l.tstates > 0)
    .sort((a, b) => b.tstates - a.tstates || a.path.localeCompare(b.path) || a.line - b.line).slice(0, count);
}

const where = (base, file, line) => (file ? `${path.relative(base, file) || path.basename(file)}:${line}` : '');
const sourceText = (text) => decodeCp866(Buffer.from(text || '', 'latin1')).replace(/\t/g, ' ').replace(/\s+/g, ' ').trim();
const cell = (text) => String(text).replace(/\|/g, '\\|');
const perFrame = (tstates, frames) => (frames > 0 ? tstates / frames : 0);

// The report as Markdown. base: the folder that file names are given from;
// title: what ran.
function reportMarkdown(profile, { base, title }) {
  const { total, frames } = profile;
  const out = [];
  out.push(`# Profile of ${title}`, '');
  out.push(`${grouped(total)} T-states: ${frames.toFixed(2)} frames of ${grouped(FRAME_TSTATES)} T-states. `
    + 'A share of the total is also the share of each frame\'s time. '
    + 'Command "Orbasm: Copy Profile Report as CSV" copies the tables.', '');
  out.push('## Routines', '', '| routine | at | executions | T-states | T-states per frame | share of frame time |', '|---|---|--:|--:|--:|--:|');
  for (const r of routineRows(profile)) {
    out.push(`| ${cell(r.name)} | ${cell(where(base, r.path, r.line))} | ${grouped(r.executions)} | ${grouped(r.tstates)} | ${grouped(perFrame(r.tstates, frames))} | ${percent(share(r.tstates, total))} |`);
  }
  out.push(`| **total** | | | **${grouped(total)}** | **${grouped(perFrame(total, frames))}** | **${percent(total > 0 ? 100 : 0)}** |`, '');
  out.push('The interrupt row is the acceptance of the frame interrupts; HALT\'s waiting counts at its line.', '');
  out.push(`## Hottest lines`, '', '| line | source | routine | executions | T-states | share |', '|---|---|---|--:|--:|--:|');
  for (const l of hottestLines(profile)) {
    out.push(`| ${cell(where(base, l.path, l.line))} | \`${cell(sourceText(l.text))}\` | ${cell(l.routine)} | ${grouped(l.executions)} | ${grouped(l.tstates)} | ${percent(share(l.tstates, total))} |`);
  }
  const calls = [...profile.calls.values()].sort((a, b) => b.tstates - a.tstates);
  if (calls.length > 0) {
    out.push('', '## Macro calls (inclusive: their expansion\'s total, not in the sums)', '',
      '| line | source | executions | T-states | share |', '|---|---|--:|--:|--:|');
    for (const c of calls) {
      out.push(`| ${cell(where(base, c.path, c.line))} | \`${cell(sourceText(c.text))}\` | ${grouped(c.executions)} | ${grouped(c.tstates)} | ${percent(share(c.tstates, total))} |`);
    }
  }
  return out.join('\n') + '\n';
}

function csvField(value) {
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// The report as CSV: the routine rows (with the total), every line, and the
// macro calls (inclusive).
function reportCsv(profile, { base }) {
  const { total, frames } = profile;
  const rows = [['kind', 'name', 'file', 'line', 'executions', 'tstates', 'tstates_per_frame', 'share_percent']];
  const figures = (tstates) => [tstates, perFrame(tstates, frames).toFixed(1), share(tstates, total).toFixed(4)];
  const file = (p) => (p ? path.relative(base, p) || path.basename(p) : '');
  for (const r of routineRows(profile)) rows.push([r.kind, r.name, file(r.path), r.line === null ? '' : r.line, r.executions, ...figures(r.tstates)]);
  rows.push(['total', '', '', '', '', ...figures(total)]);
  const lines = [...profile.lines.values()].sort((a, b) => a.path.localeCompare(b.path) || a.line - b.line);
  for (const l of lines) rows.push(['line', sourceText(l.text), file(l.path), l.line, l.executions, ...figures(l.tstates)]);
  for (const c of profile.calls.values()) rows.push(['call (inclusive)', sourceText(c.text), file(c.path), c.line, c.executions, ...figures(c.tstates)]);
  return rows.map((r) => r.map(csvField).join(',')).join('\r\n') + '\r\n';
}

module.exports = { reportMarkdown, reportCsv, routineRows, hottestLines };
