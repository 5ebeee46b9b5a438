// Runs orbasm on one file and turns what it printed into diagnostics.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const { decodeCp866 } = require('./cp866');
const { parseOutput } = require('./report');
const { collectSources } = require('./sources');
const { locateDiagnostics } = require('./locate');

// The name to give orbasm for a file: relative to the working directory
// when the file lies inside it (reports and outputs then read as the user
// expects), else absolute.
function sourceArgument(file, cwd) {
  const relative = path.relative(cwd, file);
  return relative !== '' && !relative.startsWith('..') && !path.isAbsolute(relative) ? relative : file;
}

// Runs "executable name" in cwd with standard input closed, so that orbasm
// never waits for a key. Resolves to { status, stdout, stderr } (Buffers),
// or rejects when the program cannot be started.
function runOrbasm(executable, name, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(executable, [name], { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.on('error', reject);
    child.on('close', (status, signal) => resolve({
      status: status === null ? -1 : status,
      signal,
      stdout: Buffer.concat(out),
      stderr: Buffer.concat(err),
    }));
  });
}

// Assembles file (an absolute path) in cwd: { status, output (decoded
// text of both streams), diagnostics, sources }. encoding is the one the
// editor reads sources with, for the columns of the diagnostics.
async function assemble(executable, file, cwd, encoding = 'cp866') {
  const name = sourceArgument(file, cwd);
  const run = await runOrbasm(executable, name, cwd);
  // orbasm's texts carry BEL bytes; an editor shows them as boxes.
  const stdoutText = decodeCp866(run.stdout).replace(/\x07/g, '');
  const stderrText = decodeCp866(run.stderr).replace(/\x07/g, '');
  const sources = collectSources(name, cwd);
  const parsed = parseOutput(run.stdout);
  const diagnostics = locateDiagnostics(parsed, sources, stderrText, encoding);
  // A run that failed without a report (the root file or the listing could
  // not be opened, an output could not be written) still shows what it said.
  if (run.status !== 0 && parsed.reports.length === 0) {
    const said = (stderrText.trim() || stdoutText.trim().split('\n').pop() || '').trim();
    diagnostics.push({ path: file, line: 0, startColumn: 0, endColumn: 0, severity: 'error', code: undefined,
      message: `orbasm ended with status ${run.status}` + (said ? `: ${said}` : '') });
  }
  return { status: run.status, errors: parsed.reports.length, output: stdoutText + stderrText, diagnostics, sources };
}

// One line on a run's result, for the task's terminal and the status bar:
// the count of the error reports, or the exit status of a run that failed
// without one.
function resultLine({ status, errors }) {
  if (errors > 0) return `orbasm: ${errors} error${errors === 1 ? '' : 's'}`;
  return status === 0 ? 'orbasm: no errors' : `orbasm ended with status ${status}`;
}

module.exports = { assemble, resultLine, runOrbasm, sourceArgument };
