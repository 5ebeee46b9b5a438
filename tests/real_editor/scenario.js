// The extension in a real editor: code-server with the extension's .vsix
// installed, driven in Debian's Chromium through playwright-core. The steps
// run in order on one workspace; each leaves a screenshot in the output
// folder, and a failure names its step.
//
// Usage: node scenario.js OUTPUT_DIR
// Environment: ORBASM and ZXRUN, the built programs. When the real editor or
// a program is missing the run says why and ends with status 77 (skipped);
// with REAL_EDITOR_REQUIRED=1 it ends with status 1 instead.
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const HERE = __dirname;
const PROJECT = path.join(HERE, '..', '..');
const EXTENSION = path.join(PROJECT, 'editors', 'vscode');
const SERVER = path.join(HERE, 'node_modules', 'code-server', 'out', 'node', 'entry.js');
const VSCE = path.join(EXTENSION, 'node_modules', '@vscode', 'vsce', 'vsce');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const ROM = '/usr/share/spectrum-roms/opense.rom';
const ORBASM = process.env.ORBASM || '';
const ZXRUN = process.env.ZXRUN || '';
const { decodeCp866 } = require(path.join(EXTENSION, 'src', 'cp866'));

// Text to CP866 bytes, by the extension's own table.
const CP866 = new Map([...Array(128).keys()].map((i) => [decodeCp866([0x80 + i]), 0x80 + i]));
function encodeCp866(text) {
  return Buffer.from([...text].map((ch) => (ch.charCodeAt(0) < 0x80 ? ch.charCodeAt(0) : CP866.get(ch))));
}

// ---- the workspace -------------------------------------------------------

// The root source and its included file, written in CP866 (the comments are
// Cyrillic). part.a80 holds an error on line 4 until the scenario deletes it.
const MAIN = [
  '; Проверка редактора: программа и её часть', // 1
  '*Z80', //                                       2
  '\tORG\t#8000', //                               3
  '\tENT\tSTART', //                               4
  'START\tDI', //                                  5
  '\tLD\tA,SEVEN', //                              6
  'LOOP\tINC\tA', //                               7 the breakpoint
  '\tCALL\tWORK', //                               8 where step over ends
  '\tJR\tLOOP', //                                 9
  '*F part', //                                   10
];
const PART = [
  '; Часть: значение и подпрограмма', // 1
  'SEVEN\tEQU\t7', //                    2
  'WORK\tLD\tB,A', //                    3
  '\tLD\tQ,1', //                        4 the error
  '\tRET', //                            5
];
const BREAK_LINE = 7;
const ERROR_LINE = 4;

// The demo of examples/ beside them: it waits for SPACE, for the Spectrum panel's step.
const DEMO = ['demo.a80', 'demo_z80.a80'];

function writeWorkspace(folder) {
  fs.mkdirSync(path.join(folder, '.vscode'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'main.a80'), encodeCp866(MAIN.join('\r\n') + '\r\n'));
  fs.writeFileSync(path.join(folder, 'part.a80'), encodeCp866(PART.join('\r\n') + '\r\n'));
  for (const name of DEMO) fs.copyFileSync(path.join(PROJECT, 'examples', name), path.join(folder, name));
  fs.writeFileSync(path.join(folder, '.vscode', 'launch.json'), JSON.stringify({
    version: '0.2.0',
    configurations: [
      { type: 'orbasm', request: 'launch', name: 'Debug main', program: '${workspaceFolder}/main.a80', rom: ROM },
      { type: 'orbasm', request: 'launch', name: 'Debug the demo', program: '${workspaceFolder}/demo_z80.a80', rom: ROM },
    ],
  }, null, 2));
}

// The editor's user settings: the default light theme (whose plain text is
// black, so that an uncoloured label shows), and nothing that opens by itself.
const USER_SETTINGS = {
  'workbench.colorTheme': 'Default Light Modern',
  'security.workspace.trust.enabled': false,
  'workbench.startupEditor': 'none',
  'workbench.tips.enabled': false,
  'workbench.enableExperiments': false,
  'workbench.welcomePage.walkthroughs.openOnInstall': false,
  'telemetry.telemetryLevel': 'off',
  'extensions.ignoreRecommendations': true,
  'update.mode': 'none',
  'git.enabled': false,
  'editor.minimap.enabled': false,
  'editor.hover.delay': 100,
  'chat.commandCenter.enabled': false,
  'debug.toolBarLocation': 'docked',
  'workbench.editor.enablePreview': false,
  // The terminal drawn in the page's text, where the scenario reads it.
  'terminal.integrated.gpuAcceleration': 'off',
};

// ---- editor helpers --------------------------------------------------------

const KEY = os.platform() === 'darwin' ? 'Meta' : 'Control';
const TIMEOUT = 20000;

async function pause(ms) { await new Promise((r) => setTimeout(r, ms)); }

// Waits until check() returns a true value (it may throw meanwhile); fails with what() otherwise.
async function until(check, what, timeout = TIMEOUT) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) { last = error; }
    if (Date.now() > end) throw new Error(`${typeof what === 'function' ? await what() : what}${last ? ` (${last.message})` : ''}`);
    await pause(200);
  }
}

function activeEditor(page) {
  return page.locator('.editor-group-container.active .editor-instance .monaco-editor').first();
}

// Whether a debugging session runs: its toolbar shows, or a stop is marked
// in any editor (the active group may be the Spectrum panel's, which holds
// no text editor).
async function debugging(page) {
  if (await page.locator('.debug-toolbar').first().isVisible().catch(() => false)) return true;
  return (await page.locator('.monaco-editor .codicon-debug-stackframe').count()) > 0;
}

async function activeTabName(page) {
  return (await page.locator('.editor-group-container.active .tab.active .label-name').first().textContent()).trim();
}

// Clicks the row of the open Quick Input list whose label starts with text
// (a command's label may go on with a note in brackets).
async function clickQuickRow(page, text) {
  const rows = page.locator('.quick-input-list .monaco-list-row');
  const index = await until(async () => {
    const labels = await rows.evaluateAll((list) => list.map((row) => (row.querySelector('.label-name') || row).textContent.trim()));
    const i = labels.findIndex((label) => label === text || label.startsWith(text + ' '));
    return i >= 0 ? i + 1 : 0;
  }, async () => `no "${text}" in the list: ${JSON.stringify(await rows.allInnerTexts().catch(() => []))}`);
  await rows.nth(index - 1).click();
}

async function runCommand(page, title) {
  await page.keyboard.press('F1');
  const input = page.locator('.quick-input-widget input');
  await input.waitFor({ state: 'visible' });
  await input.fill('>' + title);
  await clickQuickRow(page, title);
}

// Opens a file through Quick Open.
async function openFile(page, name) {
  await page.keyboard.press(`${KEY}+p`);
  const input = page.locator('.quick-input-widget input');
  await input.waitFor({ state: 'visible' });
  await input.fill(name);
  await clickQuickRow(page, name);
  await until(async () => (await activeTabName(page)) === name, async () => `${name} did not open (the active tab is ${await activeTabName(page).catch((e) => e.message)})`);
  await activeEditor(page).locator('.view-lines').waitFor();
}

// Puts the cursor on line:column (1-based, characters) of the active editor.
async function goTo(page, line, column) {
  await page.keyboard.press(`${KEY}+p`);
  const input = page.locator('.quick-input-widget input');
  await input.waitFor({ state: 'visible' });
  await input.fill(`:${line}:${column}`);
  await pause(300);
  await page.keyboard.press('Enter');
  // (The status bar counts columns as drawn, a tab to the next multiple of 8.)
  await until(async () => (await cursorPosition(page)).startsWith(`Ln ${line}, `), `the cursor did not reach line ${line}`);
}

// The cursor's place as the status bar shows it, e.g. "Ln 3, Col 1".
async function cursorPosition(page) {
  const text = await page.locator('#status\\.editor\\.selection').first().textContent();
  return text.trim();
}

async function statusBarText(page) {
  return (await page.locator('.statusbar').first().innerText()).replace(/\s+/g, ' ');
}

// The line number (1-based) drawn at the height of an element of the active editor.
async function lineAt(page, locator) {
  const box = await locator.boundingBox();
  const numbers = activeEditor(page).locator('.margin-view-overlays .line-numbers');
  const count = await numbers.count();
  for (let i = 0; i < count; i++) {
    const b = await numbers.nth(i).boundingBox();
    if (b && box.y + box.height / 2 >= b.y && box.y + box.height / 2 < b.y + b.height) return Number((await numbers.nth(i).textContent()).trim());
  }
  return null;
}

async function lineNumberBox(page, line) {
  const number = activeEditor(page).locator('.margin-view-overlays .line-numbers').filter({ hasText: new RegExp(`^\\s*${line}\\s*$`) }).first();
  return number.boundingBox();
}

// The text of the active editor as shown (the editor draws spaces as no-break spaces).
async function shownText(page) {
  return (await activeEditor(page).locator('.view-lines').innerText()).replace(/\u00a0/g, ' ');
}

// The canvas of the Spectrum panel, inside the webview's two frames.
function spectrumScreen(page) {
  return page.frameLocator('iframe.webview.ready').frameLocator('#active-frame').locator('canvas#screen');
}

// What the panel's canvas shows: its frame count, the colour of its top left
// (border) pixel, and a digest of all its pixels.
async function spectrumShows(page) {
  return spectrumScreen(page).evaluate((canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let digest = 0;
    for (let i = 0; i < data.length; i += 4) digest = (digest * 31 + data[i] * 7 + data[i + 1] * 3 + data[i + 2]) >>> 0;
    return { frames: Number(canvas.dataset.frames || -1), corner: [data[0], data[1], data[2]], digest, scale: Number(canvas.dataset.scale) };
  });
}

async function terminalText(page) {
  return (await page.locator('.part.panel .xterm-rows').first().innerText()).replace(/\u00a0/g, ' ');
}

// ---- the steps ---------------------------------------------------------------

// Each step is a named function of the context { page, folder }; a step that is
// added goes into STEPS in the place where its state is ready.
const STEPS = [
  ['open the CP866 workspace', async ({ page }) => {
    await openFile(page, 'main.a80');
    const text = await shownText(page);
    if (!text.includes(MAIN[0])) throw new Error(`the Cyrillic comment is not shown as Cyrillic: ${JSON.stringify(text.split('\n')[0])}`);
    const status = await statusBarText(page);
    for (const expected of ['CP 866', 'Orbasm Z80', 'Tab Size: 8']) {
      if (!status.includes(expected)) throw new Error(`the status bar shows no "${expected}": ${status}`);
    }
    // A label is drawn in a colour of its own, not in the plain text's.
    const label = activeEditor(page).locator('.view-line span span', { hasText: /^START$/ }).first();
    const plain = activeEditor(page).locator('.view-line span span', { hasText: /^,/ }).first();
    const [labelColour, plainColour] = [await label.evaluate((e) => getComputedStyle(e).color), await plain.evaluate((e) => getComputedStyle(e).color)];
    if (labelColour === plainColour) throw new Error(`the label START has the colour of plain text, ${labelColour}`);
  }],

  ['assemble: the error in the included file', async ({ page }) => {
    // The title-bar button is an icon, with the command's words as its tooltip.
    const button = page.locator('.editor-group-container.active .editor-actions a.action-label[aria-label^="Assemble Current File"]').first();
    await button.waitFor({ state: 'visible', timeout: TIMEOUT });
    if (!/\bcodicon-tools\b/.test(await button.getAttribute('class'))) throw new Error('the Assemble button has no icon');
    if ((await button.innerText()).trim() !== '') throw new Error('the Assemble button shows words');
    await button.click();
    await until(async () => (await statusBarText(page)).includes('orbasm: 1 error'), async () => `the status bar does not report the error: ${await statusBarText(page)}`);
    await openFile(page, 'part.a80');
    const squiggle = activeEditor(page).locator('.squiggly-error').first();
    await squiggle.waitFor({ timeout: TIMEOUT });
    const line = await lineAt(page, squiggle);
    if (line !== ERROR_LINE) throw new Error(`the error squiggle is on line ${line}, not ${ERROR_LINE}`);
    await runCommand(page, 'Problems: Focus on Problems View');
    await until(async () => {
      const text = await page.locator('.markers-panel').first().innerText();
      return text.includes('part.a80') && text.includes(`[Ln ${ERROR_LINE}, Col `) && text.includes('Неверный операнд');
    }, 'Problems has no entry for the error in part.a80');
  }],

  ['the task reports the assembler\'s result', async ({ page }) => {
    await openFile(page, 'main.a80');
    await runCommand(page, 'Tasks: Run Task');
    await clickQuickRow(page, 'orbasm');
    await clickQuickRow(page, 'orbasm: assemble current file');
    // Run without scanning the output for problems (the extension publishes them).
    const never = page.locator('.quick-input-list .monaco-list-row', { hasText: 'Continue without scanning' }).first();
    if (await never.isVisible({ timeout: 3000 }).catch(() => false)) await never.click();
    await until(async () => (await terminalText(page)).includes('orbasm: 1 error'), async () => `the task terminal shows no "orbasm: 1 error": ${await terminalText(page)}`);
    await until(async () => /terminal will be reused/i.test(await terminalText(page)), 'the task did not end');
    const text = await terminalText(page);
    if (/failed to launch/.test(text)) throw new Error(`the task reads as a launch failure: ${text}`);
  }],

  ['mend the error and assemble again', async ({ page, folder }) => {
    await openFile(page, 'part.a80');
    await goTo(page, ERROR_LINE, 1);
    await page.keyboard.press(`${KEY}+Shift+k`);
    await page.keyboard.press(`${KEY}+s`);
    await openFile(page, 'main.a80');
    await runCommand(page, 'Orbasm: Assemble Current File');
    await until(async () => (await page.locator('.squiggly-error').count()) === 0 && !(await statusBarText(page)).includes('error'),
      'the errors did not go away');
    await until(async () => fs.existsSync(path.join(folder, 'main.z80')), 'no snapshot was written');
  }],

  ['outline, hover and definition', async ({ page }) => {
    await runCommand(page, 'Explorer: Focus on Outline View');
    await until(async () => {
      const text = await page.locator('.pane', { has: page.locator('.pane-header', { hasText: /outline/i }) }).first().innerText();
      return text.includes('START') && text.includes('LOOP');
    }, 'the outline does not list START and LOOP');
    await activeEditor(page).click({ position: { x: 200, y: 5 } });
    await goTo(page, 6, 8); // SEVEN in "LD A,SEVEN", defined in part.a80
    await runCommand(page, 'Show or Focus Hover');
    const hover = page.locator('.monaco-hover:not(.hidden)').first();
    await until(async () => /SEVEN\s*= #7 \(7\)/.test(await hover.innerText()), async () => `the hover shows no value: ${await hover.innerText().catch(() => '')}`);
    await page.keyboard.press('Escape');
    await goTo(page, 8, 8); // WORK in "CALL WORK"
    await page.keyboard.press('F12');
    await until(async () => (await activeTabName(page)) === 'part.a80' && (await cursorPosition(page)) === 'Ln 3, Col 1',
      async () => `go to definition reached ${await activeTabName(page)} ${await cursorPosition(page)}, not part.a80 Ln 3, Col 1`);
  }],

  ['the profile decorations', async ({ page, out }) => {
    // Without a session "Orbasm: Profile" runs main for 500 frames; every
    // line of its loop then shows executions, T-states and share after it.
    await openFile(page, 'main.a80');
    await runCommand(page, 'Orbasm: Profile');
    const figures = async () => {
      const shown = await activeEditor(page).locator('.view-line span').evaluateAll((spans) => spans
        .map((span) => ({ text: getComputedStyle(span, '::after').content, box: span.getBoundingClientRect() }))
        .filter((s) => /×/.test(s.text)).map((s) => ({ text: JSON.parse(s.text), y: s.box.y + s.box.height / 2 })));
      const byLine = new Map();
      for (const line of [5, 6, 7, 8, 9]) {
        const box = await lineNumberBox(page, line);
        const found = shown.find((s) => s.y >= box.y && s.y < box.y + box.height);
        if (found) byLine.set(line, found.text);
      }
      return byLine;
    };
    const byLine = await until(async () => { const f = await figures(); return f.size === 5 ? f : null; },
      async () => `the lines of main show no profile figures: ${JSON.stringify([...(await figures())])}`, 60000);
    for (const [line, text] of byLine) {
      if (!/^[\d,]+× [\d,]+ T [\d.]+%$/.test(text)) throw new Error(`line ${line} shows "${text}"`);
    }
    // The loop's lines (INC A, CALL WORK, JR LOOP) ran as often as each
    // other, give or take the round that the run's end cut.
    const count = (line) => Number(byLine.get(line).split('×')[0].replace(/,/g, ''));
    if (!(count(7) > 0 && count(7) - count(9) <= 1 && count(9) <= count(8) && count(8) <= count(7))) {
      throw new Error(`the loop's lines ran ${count(7)}, ${count(8)} and ${count(9)} times`);
    }
    await activeEditor(page).screenshot({ path: path.join(out, 'profile-decorations.png') });
  }],

  ['breakpoint, F5, registers, step over', async ({ page }) => {
    await openFile(page, 'main.a80');
    const number = await lineNumberBox(page, BREAK_LINE);
    const glyphs = await activeEditor(page).locator('.margin-view-overlays').boundingBox();
    // The glyph margin is the strip left of the line numbers.
    await page.mouse.click(glyphs.x + 8, number.y + number.height / 2);
    const breakpoint = activeEditor(page).locator('.codicon-debug-breakpoint').first();
    await breakpoint.waitFor({ timeout: TIMEOUT });
    if ((await lineAt(page, breakpoint)) !== BREAK_LINE) throw new Error(`the breakpoint is on line ${await lineAt(page, breakpoint)}`);
    await page.keyboard.press('F5');
    const current = activeEditor(page).locator('.codicon-debug-stackframe').first();
    await current.waitFor({ timeout: 60000 });
    if ((await lineAt(page, current)) !== BREAK_LINE) throw new Error(`stopped on line ${await lineAt(page, current)}, not ${BREAK_LINE}`);
    // The check that later steps make for the session's end sees this one.
    if (!(await debugging(page))) throw new Error('a stopped session does not count as debugging');
    // LD A,SEVEN has run: A is 7, the high byte of AF.
    const af = page.locator('.debug-variables .monaco-list-row', { hasText: /^\s*AF\b/ }).first();
    await until(async () => /AF\s*[=:]?\s*#07[0-9A-F]{2}/.test(await af.innerText()), async () => `the Variables view shows no AF = #07..: ${await af.innerText().catch(() => 'no AF row')}`);
    await page.keyboard.press('F10');
    await until(async () => (await lineAt(page, current)) === BREAK_LINE + 1, async () => `step over stopped on line ${await lineAt(page, current)}`);
    // INC A has run.
    await until(async () => /AF\s*[=:]?\s*#08[0-9A-F]{2}/.test(await af.innerText()), async () => `after the step AF is not #08..: ${await af.innerText().catch(() => 'no AF row')}`);
  }],

  ['the Spectrum panel: the demo live, a key, no editor shortcut', async ({ page, out }) => {
    // The panel opened beside the source with the session; this one ends, and the demo's starts.
    await spectrumScreen(page).waitFor({ timeout: TIMEOUT });
    await page.keyboard.press('Shift+F5');
    await until(async () => !(await debugging(page)), 'the session of main did not end');
    await openFile(page, 'demo.a80');
    await runCommand(page, 'Debug: Select and Start Debugging');
    await clickQuickRow(page, 'Debug the demo');
    // Running, the screen changes: the demo draws its title, then its footer flashes.
    const seen = new Set();
    let first = null;
    let shown;
    await until(async () => {
      shown = await spectrumShows(page);
      if (shown.frames > 0) seen.add(shown.digest);
      if (first === null && shown.frames > 0) first = shown.frames;
      return seen.size >= 2 && shown.frames > first + 20 && shown.corner.join() === '0,0,215';
    }, async () => `the panel's screen did not change while the demo ran (${seen.size} pictures; now ${JSON.stringify(shown)})`, 30000);
    if (!(shown.scale >= 1)) throw new Error(`the screen is drawn at scale ${shown.scale}`);
    // Ctrl+P in the panel is SYMBOL SHIFT and P for the Spectrum, and no Quick Open.
    const screen = spectrumScreen(page);
    await screen.click();
    await page.keyboard.down('Control');
    await page.keyboard.down('p');
    const strip = page.frameLocator('iframe.webview.ready').frameLocator('#active-frame').locator('#keys');
    await until(async () => (await strip.getAttribute('data-held')) === 'P SYMBOL', async () => `the key strip shows "${await strip.getAttribute('data-held')}", not P and SYMBOL`);
    await page.keyboard.up('p');
    await page.keyboard.up('Control');
    await pause(500);
    if (await page.locator('.quick-input-widget').isVisible()) throw new Error('Ctrl+P in the panel opened Quick Open');
    await page.screenshot({ path: path.join(out, 'spectrum-panel.png') });
    // SPACE in the panel: the demo leaves its key loop and sets the white border of BASIC.
    await page.keyboard.down('Space');
    await until(async () => (await spectrumShows(page)).corner.join() === '215,215,215',
      async () => `the demo did not go on after SPACE: the border is ${(await spectrumShows(page)).corner}`);
    await page.keyboard.up('Space');
  }],

  ['stop debugging', async ({ page }) => {
    await page.keyboard.press('Shift+F5');
    await until(async () => !(await debugging(page)), 'the debugging session did not end');
  }],

  ['after the session: Ctrl+P and F1 in the panel reach the editor', async ({ page }) => {
    // The focus is still in the panel, where the session's last keys were typed.
    if (!(await page.evaluate(() => Boolean(document.activeElement && document.activeElement.matches('iframe.webview'))))) {
      throw new Error('the focus is not in the Spectrum panel after the session');
    }
    const input = page.locator('.quick-input-widget input');
    await page.keyboard.press(`${KEY}+p`);
    await input.waitFor({ state: 'visible', timeout: 5000 }).catch(() => { throw new Error('Ctrl+P in the panel after the session opened no Quick Open'); });
    await page.keyboard.press('Escape');
    await input.waitFor({ state: 'hidden' });
    // F1 and a command: the panel, the active editor, closes.
    const tab = page.locator('.tab .label-name', { hasText: /^Spectrum$/ });
    if ((await tab.count()) !== 1) throw new Error('there is no Spectrum tab');
    await runCommand(page, 'View: Close Editor');
    await until(async () => (await tab.count()) === 0 && (await page.locator('iframe.webview.ready').count()) === 0, 'the Spectrum panel did not close');
    await runCommand(page, 'Explorer: Focus on Outline View');
    await page.locator('.outline-tree .monaco-list-row').first().waitFor({ timeout: TIMEOUT });
  }],

];

// ---- running ---------------------------------------------------------------

function missing() {
  if (!fs.existsSync(SERVER)) return `code-server is not installed (run tests/real_editor/install.sh)`;
  try { require.resolve('playwright-core', { paths: [HERE] }); } catch { return 'playwright-core is not installed (run tests/real_editor/install.sh)'; }
  if (!fs.existsSync(CHROMIUM)) return `Chromium is not installed at ${CHROMIUM} (Debian: apt-get install chromium)`;
  if (!fs.existsSync(VSCE)) return 'the extension\'s npm packages are missing (run "npm ci" in editors/vscode)';
  if (!ORBASM || !fs.existsSync(ORBASM)) return `orbasm is not built (${ORBASM || 'ORBASM is not set'})`;
  if (!ZXRUN || !fs.existsSync(ZXRUN)) return `zxrun is not built (${ZXRUN || 'ZXRUN is not set'}; it needs libspectrum-dev and libz80ex-dev)`;
  if (!fs.existsSync(ROM)) return `the ROM ${ROM} is missing (Debian: apt-get install opense-basic)`;
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
  });
}

// A real browser on a loaded machine now and then misses a frame that a step
// waits for: a failed run is made once more in a fresh editor, and both
// runs' lines stay in the log (the first one's screenshots beside the
// second's), so that a flaky step is seen and a real fault still fails.
async function main() {
  const out = path.resolve(process.argv[2] || path.join(os.tmpdir(), 'orbasm-real-editor'));
  const status = await attempt(out);
  if (status !== 1 || !fs.existsSync(out)) return status;
  const first = `${out}-first-attempt`;
  fs.rmSync(first, { recursive: true, force: true });
  fs.renameSync(out, first);
  console.log(`real editor: the first run failed (its screenshots are in ${first}); one more, in a fresh editor`);
  return attempt(out);
}

async function attempt(out) {
  const why = missing();
  if (why) {
    if (process.env.REAL_EDITOR_REQUIRED === '1') { console.log(`real editor: required here, but ${why}`); return 1; }
    console.log(`real editor: skipped: ${why}`);
    return 77;
  }
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'orbasm-real-editor-'));
  const workspaceFolder = path.join(scratch, 'workspace');
  writeWorkspace(workspaceFolder);
  const userData = path.join(scratch, 'user-data');
  const extensions = path.join(scratch, 'extensions');
  fs.mkdirSync(path.join(userData, 'User'), { recursive: true });
  fs.writeFileSync(path.join(userData, 'User', 'settings.json'), JSON.stringify(USER_SETTINGS, null, 2));
  const config = path.join(scratch, 'config.yaml');
  fs.writeFileSync(config, 'auth: none\n');

  const vsix = path.join(out, 'orbasm.vsix');
  const pack = spawnSync(process.execPath, [VSCE, 'package', '--out', vsix], { cwd: EXTENSION, encoding: 'utf8' });
  if (pack.status !== 0) { console.log(`real editor: the .vsix could not be made:\n${pack.stdout}${pack.stderr}`); return 1; }

  // The programs are found on PATH, which VSCODE_CLI=1 hands on to the extension host.
  const env = { ...process.env, VSCODE_CLI: '1', PATH: [path.dirname(ORBASM), path.dirname(ZXRUN), process.env.PATH].join(path.delimiter) };
  const common = ['--config', config, '--user-data-dir', userData, '--extensions-dir', extensions];
  const install = spawnSync(process.execPath, [SERVER, ...common, '--install-extension', vsix], { env, encoding: 'utf8' });
  if (install.status !== 0) { console.log(`real editor: the .vsix could not be installed:\n${install.stdout}${install.stderr}`); return 1; }

  const port = await freePort();
  const log = fs.openSync(path.join(out, 'code-server.log'), 'w');
  const server = spawn(process.execPath, [SERVER, ...common, '--auth', 'none', '--bind-addr', `127.0.0.1:${port}`,
    '--disable-telemetry', '--disable-update-check', '--disable-workspace-trust', '--disable-getting-started-override', workspaceFolder],
  { env, stdio: ['ignore', log, log] });
  let browser;
  let failed = null;
  const started = Date.now();
  try {
    await until(() => new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    }), 'code-server did not start listening', 30000);
    const { chromium } = require(require.resolve('playwright-core', { paths: [HERE] }));
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    page.setDefaultTimeout(TIMEOUT);
    await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(workspaceFolder)}`);
    await page.locator('.monaco-workbench').waitFor({ timeout: 60000 });
    await page.locator('.explorer-folders-view .monaco-list-row', { hasText: 'main.a80' }).first().waitFor({ timeout: 60000 });
    for (const [index, [name, step]] of STEPS.entries()) {
      const shot = path.join(out, `${String(index + 1).padStart(2, '0')}-${name.replace(/[^A-Za-z0-9]+/g, '-').replace(/-$/, '')}.png`);
      const t0 = Date.now();
      try {
        await step({ page, folder: workspaceFolder, out });
        await page.screenshot({ path: shot });
        console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (error) {
        await page.screenshot({ path: shot.replace(/\.png$/, '-FAILED.png') }).catch(() => {});
        failed = `step "${name}" failed: ${error.message}`;
        break;
      }
    }
  } catch (error) {
    failed = `the editor did not come up: ${error.message}`;
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (failed) {
    console.log(`real editor: ${failed}\n(screenshots and code-server.log in ${out})`);
    return 1;
  }
  console.log(`real editor: ${STEPS.length} steps passed in ${((Date.now() - started) / 1000).toFixed(0)} s (screenshots in ${out})`);
  return 0;
}

main().then((status) => process.exit(status), (error) => { console.log(`real editor: ${error.stack}`); process.exit(1); });
