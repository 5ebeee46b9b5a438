// The address map of a debugging session, in terms of the editor's files:
// the source line of an address (on the page mapped at 0xC000), the
// addresses of a source line for a breakpoint, and the nearest label. It is
// read from the map that orbmap writes, which is exact; where orbmap cannot
// be run, from orbasm's listing.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseListing } = require('./listing');
const { symbolKey } = require('../words');

function canonical(file) {
  const resolved = path.resolve(file);
  let real = resolved;
  try { real = fs.realpathSync.native(resolved); } catch { /* a file that is gone keeps its name */ }
  return process.platform === 'win32' ? real.toLowerCase() : real;
}

class AddressMap {
  // listing: what parseListing gives; sources: collectSources of the run.
  constructor(listing, sources) {
    this.symbols = listing.symbols;
    // File numbers to paths: orbmap gives them; the listing names each file
    // by its display name, so the sources of the run are taken in orbasm's
    // order, and a display name that differs there is looked up among all of them.
    this.paths = new Map(listing.paths || []);
    for (const [index, name] of listing.paths ? [] : listing.files) {
      const byIndex = sources[index];
      const match = byIndex && byIndex.display === name ? byIndex : sources.find((s) => s.display === name);
      if (match && match.path) this.paths.set(index, match.path);
    }
    if (!this.paths.has(0) && sources[0] && sources[0].path) this.paths.set(0, sources[0].path);
    // Every file that the run read, mapped or not.
    this.files = new Set([...sources.filter((s) => s.path).map((s) => canonical(s.path)),
      ...[...this.paths.values()].map(canonical)]);
    // Where the map came from: 'orbmap' or 'listing'.
    this.origin = listing.paths ? 'orbmap' : 'listing';

    this.byAddress = new Map();  // "address" or "address:page" -> first entry
    this.byLine = new Map();     // "path\nline" -> entries whose code the line produced
    for (const entry of listing.entries) {
      const key = entry.page === null ? `${entry.address}` : `${entry.address}:${entry.page}`;
      if (!this.byAddress.has(key)) this.byAddress.set(key, entry);
      this.addLine(entry.source, entry);
      // A breakpoint on a macro call line stops at the first instruction of the expansion.
      if (entry.caller) {
        const callKey = this.lineKey(entry.caller);
        if (callKey && !this.byLine.has(callKey)) this.addLine(entry.caller, entry);
      }
    }
    // The lines with code of each file, in order, for breakpoints on lines without.
    this.codeLines = new Map();
    for (const key of this.byLine.keys()) {
      const [file, line] = key.split('\n');
      if (!this.codeLines.has(file)) this.codeLines.set(file, []);
      this.codeLines.get(file).push(Number(line));
    }
    for (const lines of this.codeLines.values()) lines.sort((a, b) => a - b);
    this.labels = [...listing.labels].sort((a, b) => a[1] - b[1]);
  }

  lineKey(source) {
    const file = this.paths.get(source.file);
    return file ? `${canonical(file)}\n${source.line}` : null;
  }

  addLine(source, entry) {
    const key = this.lineKey(source);
    if (!key) return;
    if (!this.byLine.has(key)) this.byLine.set(key, []);
    this.byLine.get(key).push(entry);
  }

  // { path, line } of a listing source { file, line }.
  location(source) {
    return { path: this.paths.get(source.file) || null, line: source.line };
  }

  // The entry for PC with the given page mapped at 0xC000, or null.
  entryAt(pc, page) {
    if (pc < 0xC000) return this.byAddress.get(`${pc}`) || null;
    return this.byAddress.get(`${pc}:${page}`) || this.byAddress.get(`${pc}:-1`) || null;
  }

  // The first line from this one on in the file that produced code:
  // { line, entries } or null.
  codeAt(file, line) {
    const key = canonical(file);
    const lines = this.codeLines.get(key);
    if (!lines) return null;
    const found = lines.find((l) => l >= line);
    return found === undefined ? null : { line: found, entries: this.byLine.get(`${key}\n${found}`) };
  }

  // Whether the run read this file; and whether any of its lines produced code.
  readFile(file) {
    return this.files.has(canonical(file));
  }

  hasCode(file) {
    return this.codeLines.has(canonical(file));
  }

  // Whether an entry was produced by this very line (not by a macro call on it).
  producedBy(entry, file, line) {
    return entry.source.line === line && this.paths.has(entry.source.file) && canonical(this.paths.get(entry.source.file)) === canonical(file);
  }

  // The nearest label at or below an address, as "NAME" or "NAME+n".
  nameOf(address) {
    let best = null;
    for (const [name, value] of this.labels) {
      if (value > address) break;
      best = [name, value];
    }
    if (!best || address - best[1] > 0x1000) return '';
    return address === best[1] ? best[0] : `${best[0]}+${address - best[1]}`;
  }
}

// The page of a run address as a map entry holds it: null below 0xC000
// (the same memory whatever is mapped), -1 for displaced code that runs
// there on any page, else the page that must be mapped at 0xC000.
function entryPage(field, address) {
  if (address < 0xC000) return null;
  return field === '*' ? -1 : Number(field);
}

// The address map of orbmap's text, in the form that parseListing gives,
// with the paths of the files by number:
//   paths: Map index -> absolute path; entries, symbols, labels as parseListing's.
function parseOrbmap(text) {
  const lines = text.split('\n');
  if (lines[0] !== 'orbmap 1') throw new Error('not a map of orbmap 1');
  const paths = new Map();
  const entries = [];
  const symbols = new Map();
  const labels = new Map();
  let range = null;  // the addresses of the expansion under way
  for (const line of lines.slice(1)) {
    const fields = line.split('\t');
    if (fields[0] === 'file') {
      paths.set(Number(fields[1]), fields.slice(2).join('\t'));
    } else if (fields[0] === 'code') {
      const [, , length, , run, runPage, file, sourceLine, callFile, callLine] = fields;
      const address = parseInt(run, 16);
      const caller = callFile === '-' ? null : { file: Number(callFile), line: Number(callLine) };
      // The rows of one expansion follow each other, all with the same call line.
      if (!caller) range = null;
      else if (!range || range.caller.file !== caller.file || range.caller.line !== caller.line) {
        range = { caller, start: address, end: address };
      }
      const entry = { address, page: entryPage(runPage, address), length: Number(length),
        source: { file: Number(file), line: Number(sourceLine) }, caller, expansion: range };
      if (range) {
        range.start = Math.min(range.start, address);
        range.end = Math.max(range.end, address + entry.length);
      }
      entries.push(entry);
    } else if (fields[0] === 'label') {
      const [, name, value, page] = fields;
      symbols.set(symbolKey(name), parseInt(value, 16));
      if (page !== 'equ') labels.set(symbolKey(name), parseInt(value, 16));
    }
  }
  return { paths, entries, symbols, labels };
}

// Runs orbmap on the program's source (name as orbasm was given it, in
// cwd): resolves to the map's text, or null when orbmap cannot be started
// or fails. The map is written to a folder of its own, removed afterwards.
function runOrbmap(executable, name, cwd) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbmap-'));
  const file = path.join(dir, 'program.orbmap');
  const done = (text) => {
    fs.rmSync(dir, { recursive: true, force: true });
    return text;
  };
  return new Promise((resolve) => {
    const child = spawn(executable, [name, file], { cwd, stdio: 'ignore' });
    child.on('error', () => resolve(done(null)));
    child.on('close', (status) => {
      let text = null;
      if (status === 0) {
        try { text = fs.readFileSync(file, 'utf8'); } catch { /* no map after all */ }
      }
      resolve(done(text));
    });
  });
}

// The orbmap to run: the one the launch names, else the one beside the
// orbasm that assembled the program, else orbmap on PATH.
function orbmapExecutable(orbmap, orbasm) {
  if (orbmap) return orbmap;
  if (orbasm && path.basename(orbasm) !== orbasm) {
    const beside = path.join(path.dirname(orbasm), process.platform === 'win32' ? 'orbmap.exe' : 'orbmap');
    if (fs.existsSync(beside)) return beside;
  }
  return 'orbmap';
}

// The address map of an assembled program: orbmap's, or the listing's
// (listingFile) when orbmap cannot be run. name and cwd: as orbasm was run;
// sources: collectSources of the run.
async function loadAddressMap({ orbmap, orbasm, name, cwd, listingFile, sources }) {
  const text = await runOrbmap(orbmapExecutable(orbmap, orbasm), name, cwd);
  if (text !== null) {
    try {
      return new AddressMap(parseOrbmap(text), sources);
    } catch { /* an orbmap of another format: the listing serves */ }
  }
  return new AddressMap(parseListing(fs.readFileSync(listingFile)), sources);
}

module.exports = { AddressMap, parseOrbmap, loadAddressMap, orbmapExecutable };
