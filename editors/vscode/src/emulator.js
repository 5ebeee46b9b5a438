// Runs a clean run's snapshot in an emulator: which file the run wrote, and
// the emulator's command line with that file in it.
'use strict';

const { spawn } = require('node:child_process');
const { outputFile } = require('./sources');

const SNAPSHOT = '${snapshot}';

// The snapshot that orbasm writes for a root source given to it as name in cwd.
function snapshotFile(name, cwd) {
  return outputFile(name, cwd, '.z80');
}

// Whether a source of the run asks for a snapshot (the control line *Z80).
function asksForSnapshot(sources) {
  return sources.some((s) => s.lines.some((line) => line.startsWith('*Z80')));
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

module.exports = { snapshotFile, asksForSnapshot, emulatorCommand, startEmulator, SNAPSHOT };
