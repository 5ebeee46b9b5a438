// Finds the source files of one orbasm run, as orbasm finds them: the root
// and every file that an include line "*F name" names, relative to the
// working directory, '\' read as '/', and a name that does not exist as
// written matched ignoring ASCII case, directory by directory. Each file gets
// the display name that orbasm's reports use for it.
//
// Names are handled as "binary" strings (one char per byte) so that they
// compare exactly with the names in orbasm's output.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const MAX_FILES = 64;
const MAX_DEPTH = 15;

function lastSeparator(name) {
  return Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
}

// The file's own name lowercased (ASCII only) and its extension cut off:
// { cut, sym, display } or null when the extension is neither a80 nor sym.
function splitName(name) {
  const sep = lastSeparator(name);
  const own = name.slice(sep + 1).replace(/[A-Z]/g, (c) => c.toLowerCase());
  let cut = name.slice(0, sep + 1) + own;
  let sym = false;
  const dot = cut.lastIndexOf('.');
  if (dot > sep) {
    const ext = cut.slice(dot + 1);
    if (ext !== 'a80' && ext !== 'sym') return null;
    sym = ext === 'sym';
    cut = cut.slice(0, dot);
  }
  const cutSep = lastSeparator(cut);
  return { cut, sym, display: cutSep < 0 ? cut : cut.slice(cutSep) };
}

// The display name that orbasm's reports give a file named so on its
// command line or in an include line; null for a name orbasm refuses.
function displayName(name) {
  const parts = splitName(name);
  return parts ? parts.display : null;
}

function isFile(p) {
  try { return fs.statSync(p).isFile(); } catch { return false; }
}

// The path of an existing file for a name to read, or null.
function resolveInput(binaryName, cwd) {
  const hostName = Buffer.from(binaryName.replace(/\\/g, '/'), 'latin1').toString('utf8');
  const full = path.resolve(cwd, hostName);
  if (isFile(full)) return full;
  let built = path.isAbsolute(hostName) ? '/' : cwd;
  const components = hostName.split('/').filter((c) => c !== '' && c !== '.');
  for (const component of components) {
    let candidate = path.join(built, component);
    if (!fs.existsSync(candidate)) {
      let entries;
      try { entries = fs.readdirSync(built); } catch { return null; }
      const lower = component.replace(/[A-Z]/g, (c) => c.toLowerCase());
      const match = entries.find((e) => e.replace(/[A-Z]/g, (c) => c.toLowerCase()) === lower);
      if (match === undefined) return null;
      candidate = path.join(built, match);
    }
    built = candidate;
  }
  return isFile(built) ? built : null;
}

// The text's lines as binary strings: it ends at its first zero byte, and
// CR LF, CR and LF all end a line.
function splitLines(bytes) {
  let text = Buffer.from(bytes).toString('latin1');
  const nul = text.indexOf('\0');
  if (nul >= 0) text = text.slice(0, nul);
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The name of an include line, or null when the line is none.
function includeName(line) {
  if (!line.startsWith('*F')) return null;
  let i = 2;
  while (line[i] === ' ' || line[i] === '\t') i++;
  let end = i;
  while (end < line.length && line.charCodeAt(end) > 0x20 && line[end] !== ';') end++;
  return line.slice(i, end);
}

// The path of an output (extension ".lst", ".z80", ...) of a run started as
// "orbasm name" in cwd: orbasm names every output after the root's own name,
// lowercased and its extension cut, in the root's directory.
function outputFile(name, cwd, extension) {
  const hostName = name.replace(/\\/g, '/');
  const own = path.basename(hostName).replace(/[A-Z]/g, (c) => c.toLowerCase()).replace(/\.[^.]*$/, '');
  return path.resolve(cwd, path.dirname(hostName), own + extension);
}

// Every source of a run started as "orbasm rootName" in cwd, in orbasm's
// file order: [{ index, name, display, path, lines }]. A file that is not
// found has path null and no lines (orbasm stops there with an error).
function collectSources(rootName, cwd) {
  const files = [];
  const visit = (name, depth) => {
    if (files.length >= MAX_FILES) return;
    const parts = splitName(name);
    const entry = { index: files.length, name, display: parts ? parts.display : null, path: null, lines: [] };
    files.push(entry);
    if (!parts) return;
    entry.path = resolveInput(parts.cut + (parts.sym ? '.sym' : '.a80'), cwd);
    if (!entry.path) return;
    try { entry.lines = splitLines(fs.readFileSync(entry.path)); } catch { entry.path = null; return; }
    for (const line of entry.lines) {
      const included = includeName(line);
      if (included !== null && depth + 1 < MAX_DEPTH) visit(included, depth + 1);
    }
  };
  visit(Buffer.from(rootName, 'utf8').toString('latin1'), 0);
  return files;
}

module.exports = { collectSources, displayName, outputFile, resolveInput, splitLines, includeName };
