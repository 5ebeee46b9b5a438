// Runs a clean run's snapshot in an emulator: which file the run wrote, and
// the emulator's command line with that file in it.
'use strict';

const fs = require('node:fs');
const { spawn } = require('node:child_process');
const { outputFile } = require('./sources');

const SNAPSHOT = '${snapshot}';

// The snapshot that orbasm writes for a root source given to it as name in cwd.
function snapshotFile(name, cwd) {
  return outputFile(name, cwd, '.z80');
}

// Whether the run whose decoded output this is wrote the snapshot: orbasm
// says so ("Cохранён дамп памяти ZX Spectrum 128:") and the file is there. A
// *Z80 in a part that was not assembled writes none, and a file left by an
// earlier run is not this run's.
function wroteSnapshot(output, snapshot) {
  return output.includes('дамп памяти ZX Spectrum') && fs.existsSync(snapshot);
}

// The program and its arguments: each "${snapshot}" in the arguments is the
// snapshot's path; without one the path is the last argument.
function emulatorCommand(program, args, snapshot) {
  const list = Array.isArray(args) ? args.map(String) : [];
  const named = list.some((a) => a.includes(SNAPSHOT));
  const filled = list.map((a) => a.split(SNAPSHOT).join(snapshot));
  return { program, args: named ? filled : [...filled, snapshot] };
}

// Starts the emulator on its own, not waited for: resolves once it runs,
// rejects when it cannot be started.
function startEmulator(program, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { cwd, detached: true, stdio: 'ignore' });
    child.once('error', reject);
    child.once('spawn', () => {
      child.unref();
      resolve(child.pid);
    });
  });
}

module.exports = { snapshotFile, wroteSnapshot, emulatorCommand, startEmulator, SNAPSHOT };
