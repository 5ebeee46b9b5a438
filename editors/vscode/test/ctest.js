// The entry of the editor tests in CTest: runs them with node's test runner,
// or reports them skipped (status 77) when the npm packages are missing.
'use strict';
const { spawnSync } = require('node:child_process');
const path = require('node:path');

for (const name of ['vscode-textmate', 'vscode-oniguruma']) {
  try {
    require.resolve(name, { paths: [path.join(__dirname, '..')] });
  } catch {
    console.log(`skipped: the npm package ${name} is missing (run "npm ci" in editors/vscode)`);
    process.exit(77);
  }
}
const tests = ['grammar.test.js', 'output.test.js', 'names.test.js', 'extension.test.js', 'package.test.js'].map((f) => path.join(__dirname, f));
const run = spawnSync(process.execPath, ['--test', ...tests], { stdio: 'inherit' });
process.exit(run.status === null ? 1 : run.status);
