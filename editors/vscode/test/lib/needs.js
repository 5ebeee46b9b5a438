// What the tests need from outside the extension's own code: the programs
// orbasm, orbmap and zxrun (where CTest names them, else where the release build
// leaves them) and the npm packages of package.json. Each "missing" value
// is false when the need is met, else the reason to give test()'s skip.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..');
const BUILD = path.join(ROOT, '..', '..', 'build', 'release');

const ORBASM = process.env.ORBASM || path.join(BUILD, 'assembler', 'orbasm');
const ZXRUN = process.env.ZXRUN || path.join(BUILD, 'tools', 'zxrun');
const ORBMAP = process.env.ORBMAP || path.join(BUILD, 'mapper', 'orbmap');

const orbasmMissing = fs.existsSync(ORBASM) ? false : `orbasm not built at ${ORBASM}`;
const orbmapMissing = fs.existsSync(ORBMAP) ? false : `orbmap not built at ${ORBMAP}`;
const zxrunMissing = fs.existsSync(ZXRUN) ? false : `zxrun not built at ${ZXRUN} (it needs libspectrum-dev and libz80ex-dev)`;

function isInstalled(name) {
  return fs.existsSync(path.join(ROOT, 'node_modules', name, 'package.json'));
}

// The reason that the first of these npm packages is missing, or false.
function packageMissing(...names) {
  const missing = names.find((name) => !isInstalled(name));
  return missing === undefined ? false : `the npm package ${missing} is missing (run "npm ci" in editors/vscode)`;
}

// The packages of package.json (its dependencies and devDependencies) that are not installed.
function missingPackages() {
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
  return Object.keys({ ...manifest.dependencies, ...manifest.devDependencies }).filter((name) => !isInstalled(name));
}

module.exports = { ROOT, ORBASM, ORBMAP, ZXRUN, orbasmMissing, orbmapMissing, zxrunMissing, packageMissing, missingPackages };
