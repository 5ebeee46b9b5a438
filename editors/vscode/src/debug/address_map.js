// The address map of a debugging session, in terms of the editor's files:
// the source line of an address (on the page mapped at 0xC000), the
// addresses of a source line for a breakpoint, and the nearest label.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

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
    // File numbers to paths: the listing names each file by its display
    // name; the sources of the run are taken in orbasm's order, and a
    // display name that differs there is looked up among all of them.
    this.paths = new Map();
    for (const [index, name] of listing.files) {
      const byIndex = sources[index];
      const match = byIndex && byIndex.display === name ? byIndex : sources.find((s) => s.display === name);
      if (match && match.path) this.paths.set(index, match.path);
    }
    if (!listing.files.has(0) && sources[0] && sources[0].path) this.paths.set(0, sources[0].path);
    // Every file that the run read, mapped or not.
    this.files = new Set(sources.filter((s) => s.path).map((s) => canonical(s.path)));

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

module.exports = { AddressMap };
