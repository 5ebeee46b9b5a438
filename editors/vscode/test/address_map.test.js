// The address map from orbmap, against the listing's: lines under *L-, a
// macro body with *E in it, and two included files with one display name,
// which only orbmap's map places; and a debugging session that stops there.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runOrbasm } = require('../src/run');
const { collectSources } = require('../src/sources');
const { loadAddressMap } = require('../src/debug/address_map');
const { ROOT, ORBASM, ORBMAP, ZXRUN, orbasmMissing, orbmapMissing, zxrunMissing, packageMissing } = require('./lib/needs');

const FILES = {
  'main.a80': [
    '*Z80',            // 1
    '\tORG #8000',     // 2
    '\tENT START',     // 3
    'TWICE\tMAC',      // 4
    '\tINC B',         // 5: 8003 in the expansion
    '*E',              // 6
    '\tINC B',         // 7: 8004
    '\tENDM',          // 8
    'START\tDI',       // 9: 8000
    '\tLD B,0',        // 10: 8001
    '*L-',             // 11
    '\tTWICE',         // 12: the call, 8003 to 8005
    '*L+',             // 13
    '*F a/part.a80',   // 14
    '*F b/part.a80',   // 15
    '\tHALT',          // 16: 8009
  ],
  'a/part.a80': ['\tLD C,1'],           // 8005
  'b/part.a80': ['; b', '\tLD D,2'],    // 8007
};

// The files assembled by orbasm in a fresh folder, removed when the test ends.
async function assembled(t) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-map-')));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const [name, lines] of Object.entries(FILES)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), lines.join('\r\n') + '\r\n');
  }
  const run = await runOrbasm(ORBASM, 'main.a80', dir);
  assert.strictEqual(run.status, 0, run.stdout.toString('latin1'));
  return dir;
}

function mapOf(dir, orbmap) {
  return loadAddressMap({ orbmap, orbasm: ORBASM, name: 'main.a80', cwd: dir, listingFile: path.join(dir, 'main.lst'),
    sources: collectSources('main.a80', dir) });
}

// Where a breakpoint on each line lands: "line ADDR,ADDR" or null.
function placed(map, file, line) {
  const found = map.codeAt(file, line);
  return found && `${found.line} ${found.entries.map((e) => e.address.toString(16).toUpperCase()).join(',')}`;
}

test('orbmap places the lines that the listing cannot, and the listing serves without it', { skip: orbasmMissing || orbmapMissing }, async (t) => {
  const dir = await assembled(t);
  const main = path.join(dir, 'main.a80');
  const a = path.join(dir, 'a', 'part.a80');
  const b = path.join(dir, 'b', 'part.a80');
  const exact = await mapOf(dir, ORBMAP);
  const listed = await mapOf(dir, path.join(dir, 'no-orbmap-here'));
  assert.strictEqual(exact.origin, 'orbmap');
  assert.strictEqual(listed.origin, 'listing');
  // [file, line, with orbmap, with the listing]
  for (const [file, line, withMap, withListing] of [
    [main, 9, '9 8000', '9 8000'],
    [main, 5, '5 8003', '9 8000'],     // a body line under *L-: the listing knows none
    [main, 6, '7 8004', '9 8000'],     // *E: the next body line
    [main, 12, '12 8003', '16 8009'],  // the call line: the expansion's first byte
    [a, 1, '1 8005', '1 8005'],
    [b, 1, '2 8007', '2 8007'],        // both by the file's number
  ]) {
    assert.strictEqual(placed(exact, file, line), withMap, `orbmap: ${path.relative(dir, file)}:${line}`);
    assert.strictEqual(placed(listed, file, line), withListing, `listing: ${path.relative(dir, file)}:${line}`);
  }
  const body = exact.entryAt(0x8004, 0);
  assert.deepStrictEqual([exact.location(body.source), exact.location(body.caller)], [{ path: main, line: 7 }, { path: main, line: 12 }]);
  assert.deepStrictEqual([body.expansion.start, body.expansion.end], [0x8003, 0x8005]);
  assert.strictEqual(exact.symbols.get('START'), 0x8000);
  assert.strictEqual(exact.nameOf(0x8004), 'START+4');
  // No map is left behind, in the project or the temporary folder.
  assert.deepStrictEqual(fs.readdirSync(dir).filter((f) => f.endsWith('.orbmap')), []);
});

const sessionSkip = packageMissing('@vscode/debugadapter-testsupport') || orbasmMissing || orbmapMissing || zxrunMissing;

test('a session on orbmap\'s map stops in a body under *L- and in the second file named "part"', { skip: sessionSkip, timeout: 30000 }, async (t) => {
  const { DebugClient } = require('@vscode/debugadapter-testsupport');
  const dir = await assembled(t);
  const main = path.join(dir, 'main.a80');
  const b = path.join(dir, 'b', 'part.a80');
  const dc = new DebugClient(process.execPath, path.join(ROOT, 'src', 'debug', 'adapter.js'), 'orbasm');
  await dc.start();
  try {
    let placedLines;
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        const inMain = (await dc.setBreakpointsRequest({ source: { path: main }, breakpoints: [{ line: 7 }] })).body.breakpoints;
        const inB = (await dc.setBreakpointsRequest({ source: { path: b }, breakpoints: [{ line: 2 }] })).body.breakpoints;
        placedLines = [...inMain, ...inB].map((p) => [p.verified, p.line]);
        await dc.configurationDoneRequest();
      }),
      dc.launch({ program: main, cwd: dir, orbasm: ORBASM, orbmap: ORBMAP, zxrun: ZXRUN, rom: '' }),
      dc.assertStoppedLocation('breakpoint', { path: main, line: 7 }),
    ]);
    assert.deepStrictEqual(placedLines, [[true, 7], [true, 2]]);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.deepStrictEqual(frames.map((f) => [f.source.path, f.line]), [[main, 7], [main, 12]]);
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { path: b, line: 2 })]);
  } finally {
    await dc.stop();
  }
});
