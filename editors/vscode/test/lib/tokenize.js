// Tokenizes lines with the extension's grammar through the engine VS Code uses.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const GRAMMAR_PATH = path.join(__dirname, '..', '..', 'syntaxes', 'a80.tmLanguage.json');

let grammarPromise = null;

function loadGrammar() {
  if (grammarPromise) return grammarPromise;
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  const onigLib = oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength)).then(() => ({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (s) => new oniguruma.OnigString(s),
  }));
  const registry = new textmate.Registry({
    onigLib,
    loadGrammar: async (scopeName) => {
      if (scopeName !== 'source.a80') return null;
      return textmate.parseRawGrammar(fs.readFileSync(GRAMMAR_PATH, 'utf8'), GRAMMAR_PATH);
    },
  });
  grammarPromise = registry.loadGrammar('source.a80');
  return grammarPromise;
}

// The tokens of each line: [{text, scopes}], the rule stack carried from line to line.
async function tokenizeLines(lines) {
  const grammar = await loadGrammar();
  let stack = textmate.INITIAL;
  const result = [];
  for (const line of lines) {
    const r = grammar.tokenizeLine(line, stack);
    result.push(r.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes })));
    stack = r.ruleStack;
  }
  return result;
}

module.exports = { loadGrammar, tokenizeLines };
