// The entry of the editor tests in CTest: runs the extension's unit tests
// (the *.test.js files of this folder, not those of its subfolders) with
// node's test runner. Tests that need a missing npm package skip
// themselves and the rest run; a run that passes without all the packages
// is reported as skipped (status 77), so that it is not taken for a whole one.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { missingPackages } = require('./lib/needs');

const tests = fs.readdirSync(__dirname).filter((f) => f.endsWith('.test.js')).sort().map((f) => path.join(__dirname, f));
const run = spawnSync(process.execPath, ['--test', ...tests], { stdio: 'inherit' });
if (run.status !== 0) process.exit(run.status === null ? 1 : run.status);
const missing = missingPackages();
if (missing.length > 0) {
  console.log(`skipped in part: the npm packages ${missing.join(', ')} are missing (run "npm ci" in editors/vscode)`);
  process.exit(77);
}
