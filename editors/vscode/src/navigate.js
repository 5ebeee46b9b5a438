// The editor's knowledge of names: the outline of a source, go to
// definition, hover and find references, across the files of a run.
//
// A document belongs to the latest run that read it (its root and the files
// that the root includes); a document no run has read is a root of its own.
// Values come from the symbol table at the end of that root's listing, so
// they are those of the last clean run.
'use strict';

const vscode = require('vscode');
const fs = require('node:fs');
const path = require('node:path');
const { decodeCp866 } = require('./cp866');
const { collectSources, outputFile } = require('./sources');
const { sourceArgument } = require('./run');
const { indexReferences } = require('./locate');
const { findDefinitions, nameAt, parseSymbolTable, describePlace } = require('./symbols');
const { symbolKey } = require('./words');

const MAX_RUNS = 32;
const MAX_CANDIDATES = 200;  // sources read in one folder when looking for a root
const runs = [];  // { root, cwd, paths }, the latest first

// Called after each run: its root, working directory and sources.
function rememberRun(root, cwd, sources) {
  const at = runs.findIndex((r) => r.root === root);
  if (at >= 0) runs.splice(at, 1);
  runs.unshift({ root, cwd, paths: new Set(sources.map((s) => s.path).filter(Boolean)) });
  runs.length = Math.min(runs.length, MAX_RUNS);
}

function splitText(text) {
  return text.split(/\r\n|\r|\n/);
}

// The sources of a document's run, each with its lines as the editor shows
// them: an open document's own text, or the file decoded as the editor
// would read it.
function sourcesOf(document, options) {
  const file = document.uri.fsPath;
  const run = runs.find((r) => r.paths.has(file));
  const root = run ? run.root : file;
  const cwd = run ? run.cwd : options.workingDirectoryOf(document.uri);
  const sources = collectSources(sourceArgument(root, cwd), cwd);
  if (!sources.some((s) => s.path === file)) sources.push({ path: file, lines: [] });
  // (Only files: a diff shows an older text of the same path under another scheme.)
  const open = new Map(vscode.workspace.textDocuments.filter((d) => d.uri.scheme === 'file').map((d) => [d.uri.fsPath, d]));
  open.set(file, document);
  for (const source of sources) {
    if (!source.path) continue;
    const doc = open.get(source.path);
    if (doc) {
      source.lines = splitText(doc.getText());
      continue;
    }
    const utf8 = options.encodingOf(vscode.Uri.file(source.path)) === 'utf8';
    source.lines = source.lines.map((l) => {
      const bytes = Buffer.from(l, 'latin1');
      return utf8 ? bytes.toString('utf8') : decodeCp866(bytes);
    });
  }
  // A file included twice is one file here.
  const seen = new Set();
  return { root, cwd, sources: sources.filter((s) => s.path && !seen.has(s.path) && seen.add(s.path)) };
}

// The symbol table of the root's listing, or an empty one.
function listingTable(root, cwd) {
  try {
    return parseSymbolTable(fs.readFileSync(outputFile(sourceArgument(root, cwd), cwd, '.lst'), 'latin1'));
  } catch {
    return new Map();
  }
}

// The definitions of a name (by its significant part) in the sources.
function definitionsOf(sources, key) {
  const found = [];
  for (const source of sources) {
    for (const d of findDefinitions(source.lines)) if (symbolKey(d.name) === key) found.push({ ...d, source });
  }
  return found;
}

function locationOf(source, line, start, end) {
  return new vscode.Location(vscode.Uri.file(source.path), new vscode.Range(line, start, line, end));
}

function nameUnder(document, position) {
  return nameAt(document.lineAt(position.line).text, position.character);
}

const SYMBOL_KINDS = { label: 'Field', equ: 'Constant', macro: 'Function' };

function documentSymbols(document) {
  const lines = splitText(document.getText());
  return findDefinitions(lines).map((d) => new vscode.DocumentSymbol(d.name, d.detail, vscode.SymbolKind[SYMBOL_KINDS[d.kind]],
    new vscode.Range(d.line, 0, d.endLine, lines[d.endLine].length), new vscode.Range(d.line, 0, d.line, d.name.length)));
}

function definition(document, position, options) {
  const at = nameUnder(document, position);
  if (!at) return null;
  const { sources } = sourcesOf(document, options);
  return definitionsOf(sources, symbolKey(at.name)).map((d) => locationOf(d.source, d.line, 0, d.name.length));
}

const KIND_WORDS = { label: 'label', equ: 'EQU', macro: 'macro' };

// The hover of a name: its value and kind from the last run's listing, and
// the line that defines it.
function hover(document, position, options) {
  const at = nameUnder(document, position);
  if (!at) return null;
  const { root, cwd, sources } = sourcesOf(document, options);
  const key = symbolKey(at.name);
  const defined = definitionsOf(sources, key);
  const entry = listingTable(root, cwd).get(key);
  if (!entry && defined.length === 0) return null;
  const text = new vscode.MarkdownString();
  if (entry) {
    const kind = defined[0] ? KIND_WORDS[defined[0].kind] : KIND_WORDS[entry.kind] || '';
    const place = entry.kind === 'macro' || (kind === 'EQU' && entry.kind === 'Def in EQU') ? '' : describePlace(entry.kind);
    const words = [kind, place, entry.mark.toLowerCase()].filter(Boolean);
    const value = entry.value === undefined ? '' : ` = #${entry.value.toString(16).toUpperCase()} (${entry.value})`;
    // A name may hold markdown's own characters ([ \ ] ^ ` _): it goes in as text.
    text.appendMarkdown('**');
    text.appendText(key);
    text.appendMarkdown(`**${value}${words.length ? ': ' + words.join(', ') : ''}\n\n`);
  }
  for (const d of defined.slice(0, 3)) {
    text.appendMarkdown(`${path.basename(d.source.path)}:${d.line + 1}\n`);
    text.appendCodeblock(d.source.lines[d.line], 'orbasm');
  }
  return new vscode.Hover(text, new vscode.Range(position.line, at.start, position.line, at.end));
}

function references(document, position, context, options) {
  const at = nameUnder(document, position);
  if (!at) return null;
  const { sources } = sourcesOf(document, options);
  const key = symbolKey(at.name);
  // The lines are text as shown already: columns count as they stand.
  const uses = (indexReferences(sources, (s) => s).get(key) || []).map((r) => locationOf(r.file, r.line, r.startColumn, r.endColumn));
  if (!context || context.includeDeclaration !== false) {
    for (const d of definitionsOf(sources, key)) uses.unshift(locationOf(d.source, d.line, 0, d.name.length));
  }
  return uses;
}

// options: workingDirectoryOf(uri), where a root is assembled; encodingOf(uri),
// the encoding that the editor reads a source with.
function registerNavigation(context, options) {
  const selector = { language: 'orbasm' };
  context.subscriptions.push(
    vscode.languages.registerDocumentSymbolProvider(selector, { provideDocumentSymbols: documentSymbols }),
    vscode.languages.registerDefinitionProvider(selector, { provideDefinition: (d, p) => definition(d, p, options) }),
    vscode.languages.registerHoverProvider(selector, { provideHover: (d, p) => hover(d, p, options) }),
    vscode.languages.registerReferenceProvider(selector, { provideReferences: (d, p, c) => references(d, p, c, options) }),
  );
}

// The root source that a file belongs to, for a debugging session started
// in it: the root of the latest run that read it, else the source in the
// file's folder or the workspace folder that includes it with the most files
// (the outermost root), else the file itself. workingDirectoryOf(uri) gives
// where a root is assembled. Returns { root, cwd }.
function rootOf(file, workingDirectoryOf) {
  const run = runs.find((r) => r.paths.has(file));
  if (run) return { root: run.root, cwd: run.cwd };
  const folder = vscode.workspace.getWorkspaceFolder(vscode.Uri.file(file));
  const dirs = [...new Set([path.dirname(file), folder ? folder.uri.fsPath : path.dirname(file)])];
  let best = null;
  for (const dir of dirs) {
    let names = [];
    try { names = fs.readdirSync(dir).filter((n) => /\.a80$/i.test(n)).slice(0, MAX_CANDIDATES); } catch { continue; }
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (candidate === file) continue;
      const cwd = workingDirectoryOf(vscode.Uri.file(candidate));
      const sources = collectSources(sourceArgument(candidate, cwd), cwd);
      if (sources.some((s) => s.path === file) && (!best || sources.length > best.count)) best = { root: candidate, cwd, count: sources.length };
    }
  }
  return best ? { root: best.root, cwd: best.cwd } : { root: file, cwd: workingDirectoryOf(vscode.Uri.file(file)) };
}

module.exports = { registerNavigation, rememberRun, rootOf };
