// The debug adapter of launch type "orbasm": assembles the program with
// orbasm, runs its snapshot on zxrun, and maps between source lines and
// addresses through the listing.
// @ts-check
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {
  LoggingDebugSession, InitializedEvent, StoppedEvent, TerminatedEvent, OutputEvent, Event, CapabilitiesEvent,
  InvalidatedEvent, MemoryEvent, Thread, StackFrame, Source, Scope, Breakpoint, Handles,
} = require('@vscode/debugadapter');
const { assemble, sourceArgument } = require('../run');
const { outputFile } = require('../sources');
const { snapshotFile, wroteSnapshot } = require('../emulator');
const { AddressMap, loadAddressMap } = require('./address_map');
const { parse, evaluateTree, symbolsOf } = require('./expression');
const {
  PORTS, breakTail, dataIdOf, watchedOf, describeWatched, wpCommand, parseWatch, evaluateNumber,
} = require('./breakpoint_commands');
const { Zxrun } = require('./zxrun');
const { SpectrumMachine } = require('./zx_machine');
const { profileRequest } = require('./profile_request');

/** @import { DebugProtocol } from '@vscode/debugprotocol' */

/**
 * The arguments of a launch: the attributes of "launch" in package.json.
 * @typedef {DebugProtocol.LaunchRequestArguments & {
 *   program: string,
 *   cwd?: string,
 *   orbasm?: string,
 *   orbmap?: string,
 *   zxrun?: string,
 *   rom?: string,
 *   stopOnEntry?: boolean,
 *   realtime?: boolean,
 *   skipInterrupts?: boolean,
 *   history?: boolean,
 * }} LaunchArguments
 */

/**
 * What a variables reference stands for: a scope, or the bytes around an address.
 * @typedef {{ kind: 'registers' | 'flags' | 'memory' | 'around' | 'ports' | 'tstates', address?: number }} VariablesOf
 */

/**
 * The registers of a stop by the names of zxrun's reply (AF, AF', 7FFD, FRAMES, ...).
 * @typedef {Record<string, number>} Registers
 */

/**
 * zxrun's "stopped" line; a watchpoint's has by, read|write|in|out, value and id.
 * @typedef {{ reason: string, pc?: number, page?: number, frames?: number, [field: string]: any }} StopEvent
 */

/**
 * A breakpoint as zxrun holds it; "body" when the line that asked for it
 * produced the code itself (not through a macro call on it); "tail" the
 * condition, hit count and log message of zxrun's "break" command ('' for
 * a plain breakpoint); "at" the line that asked for it.
 * @typedef {{ address: number, page: number | null, body: boolean, tail?: string, at?: { path: string, line: number } }} Placed
 */

/**
 * A watchpoint that zxrun holds: its number there, the adapter's breakpoint
 * id, what it watches, how, and whether the Debug Console set it.
 * @typedef {{ id: number, dapId: number, watched: import('./breakpoint_commands').Watched, access: string, console: boolean }} Watch
 */

const THREAD = 1;
const DEFAULT_ROM = '/usr/share/spectrum-roms/opense.rom';
/** @type {Record<string, string>} */
const STOP_REASONS = {
  breakpoint: 'breakpoint', step: 'step', pause: 'pause', frames: 'pause', halt: 'halt',
  watchpoint: 'data breakpoint', back: 'step', history: 'step',
};
// The key of instruction breakpoints among those of the sources.
const INSTRUCTIONS = '\0instructions';
// A step over a macro call goes by single steps this many times, then runs
// to the end of the expansion (a loop inside it).
const RANGE_STEPS = 256;

const REGISTER_PAIRS = ['AF', 'BC', 'DE', 'HL', 'IX', 'IY', 'SP', 'PC', "AF'", "BC'", "DE'", "HL'"];
/** @type {Array<[string, number]>} */
const FLAGS = [['S', 7], ['Z', 6], ['Y', 5], ['H', 4], ['X', 3], ['P/V', 2], ['N', 1], ['C', 0]];
// The memory scope: 32 bytes around each of these registers.
const MEMORY_AROUND = ['HL', 'IX', 'SP'];
// The first bytes of CALL and CALL cc, and the mask and pattern of RST n:
// what a return address on the stack follows.
const CALL_OPCODES = new Set([0xCD, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC]);
const isRst = (/** @type {number} */ b) => (b & 0xC7) === 0xC7;

// The requests of the protocol that this adapter does not serve: each is
// answered with an error that names it.
const UNSUPPORTED = [
  'attach', 'restart', 'restartFrame', 'goto', 'source', 'terminateThreads',
  'stepInTargets', 'gotoTargets', 'completions', 'exceptionInfo', 'loadedSources', 'cancel', 'breakpointLocations',
];
// The flags of the Flags scope by the names that "set" takes (Y and X, the
// undocumented bits 5 and 3, are set through F).
/** @type {Record<string, string>} */
const FLAG_NAMES = { S: 'FS', Z: 'FZ', H: 'FH', 'P/V': 'FPV', N: 'FN', C: 'FC' };
// The most that zxrun's "starts" and "disasm" give at once.
const STARTS_CHUNK = 0x100;
const DISASM_CHUNK = 0x400;

/** @param {number} n */
const hex = (n) => n.toString(16).toUpperCase();
/** @param {number} n */
const hex4 = (n) => '#' + hex(n).padStart(4, '0');
/** @param {number} n */
const hex2 = (n) => '#' + hex(n).padStart(2, '0');
// Bytes as a memory view shows them: "3E 05 C9".
/** @param {number[]} bytes */
const bytesText = (bytes) => bytes.map((b) => hex(b).padStart(2, '0')).join(' ');

// zxrun's "disasm" reply: [{ address, bytes (hex pairs), text }].
/** @param {string} reply */
function parseDisasm(reply) {
  return reply.split('\t').filter(Boolean).map((item) => {
    const m = /^([0-9A-F]{4}) ([0-9A-F]+) (.*)$/.exec(item.trim());
    return m ? { address: parseInt(m[1], 16), bytes: m[2], text: m[3] } : null;
  }).filter((x) => x !== null);
}

class OrbasmDebugSession extends LoggingDebugSession {
  constructor() {
    super();
    this.setDebuggerLinesStartAt1(true);
    this.setDebuggerColumnsStartAt1(true);
    /** @type {Handles<VariablesOf>} */
    this.handles = new Handles();
    /** @type {Map<string, Placed[]>} path -> the breakpoints of its lines */
    this.breakpointsBySource = new Map();
    /** @type {() => void} */
    this.configurationDone = () => {};
    /** @type {Promise<void>} */
    this.configured = new Promise((resolve) => { this.configurationDone = resolve; });
    /** @type {Zxrun | null} */
    this.machine = null;
    // The Spectrum panel's frames, keys, tape and snapshots.
    this.spectrum = new SpectrumMachine((event) => this.sendEvent(event));
    /** @type {AddressMap | null} */
    this.map = null;
    /** @type {Registers | null} */
    this.regs = null;
    this.entry = 0;
    this.skipInterrupts = true;
    this.running = false;
    // A step of several zxrun commands is going on; a pause ends it.
    this.busy = false;
    this.pauseWanted = false;
    /** @type {{ resolve: (e: StopEvent) => void, reject: (e: Error) => void } | null} the step that waits for a stop */
    this.pendingStop = null;
    // At the first address of a macro call the call line is the current
    // line (a step over runs the whole expansion), until a step into
    // enters the body.
    /** @type {{ caller: { file: number, line: number }, start: number, end: number } | null} */
    this.callView = null;
    // SP just after an interrupt that a step went into: step out may leave it.
    /** @type {number | null} */
    this.handlerSP = null;
    // What zxrun holds: "break" lines by their address and page.
    /** @type {Map<string, string>} */
    this.sentBreaks = new Map();
    /** @type {Watch[]} */
    this.watches = [];
    this.nextDapId = 1;
    // The T-states since the load at the last stop, and since the stop before.
    this.tstatesTotal = 0;
    this.tstatesLast = 0;
    this.history = false;
    // A step back or a reverse run took the machine back: zxrun's record
    // of the calls is no longer what the stack holds.
    this.rewound = false;

    for (const command of UNSUPPORTED) {
      /** @type {any} */ (this)[`${command}Request`] = (/** @type {DebugProtocol.Response} */ response) => {
        this.sendErrorResponse(response, { id: 10, format: `This debugger does not support the request "${command}".` });
      };
    }
  }

  /** @param {DebugProtocol.InitializeResponse} response */
  initializeRequest(response) {
    // Only what works: the rest is left out, and its requests fail.
    response.body = {
      supportsConfigurationDoneRequest: true,
      supportsEvaluateForHovers: true,
      supportsReadMemoryRequest: true,
      supportsTerminateRequest: true,
      supportsConditionalBreakpoints: true,
      supportsHitConditionalBreakpoints: true,
      supportsLogPoints: true,
      supportsDataBreakpoints: true,
      supportsDataBreakpointBytes: true,
      supportsDisassembleRequest: true,
      supportsInstructionBreakpoints: true,
      supportsSteppingGranularity: true,
      supportsSetVariable: true,
      supportsSetExpression: true,
      supportsWriteMemoryRequest: true,
      supportsStepBack: true,
    };
    this.sendResponse(response);
  }

  // Requests for kinds of breakpoints that do not exist here: an empty set
  // is what there is already, anything else fails.
  /**
   * @param {DebugProtocol.SetFunctionBreakpointsResponse} response
   * @param {DebugProtocol.SetFunctionBreakpointsArguments} args
   */
  setFunctionBreakPointsRequest(response, args) {
    if ((args.breakpoints || []).length > 0) {
      this.sendErrorResponse(response, { id: 10, format: 'This debugger has no function breakpoints: set a breakpoint on the label\'s line.' });
      return;
    }
    response.body = { breakpoints: [] };
    this.sendResponse(response);
  }

  /**
   * @param {DebugProtocol.SetExceptionBreakpointsResponse} response
   * @param {DebugProtocol.SetExceptionBreakpointsArguments} args
   */
  setExceptionBreakPointsRequest(response, args) {
    if ((args.filters || []).length > 0 || (args.filterOptions || []).length > 0 || (args.exceptionOptions || []).length > 0) {
      this.sendErrorResponse(response, { id: 10, format: 'The Z80 has no exceptions to break on.' });
      return;
    }
    this.sendResponse(response);
  }

  /** @param {DebugProtocol.ConfigurationDoneResponse} response */
  configurationDoneRequest(response) {
    this.sendResponse(response);
    this.configurationDone();
  }

  /**
   * @param {DebugProtocol.LaunchResponse} response
   * @param {LaunchArguments} args
   */
  async launchRequest(response, args) {
    try {
      await this.prepare(args);
    } catch (error) {
      if (this.machine) this.machine.quit();
      this.sendErrorResponse(response, 1, error.message);
      this.sendEvent(new TerminatedEvent());
      return;
    }
    this.sendEvent(new InitializedEvent());
    await this.configured;
    if (!args.stopOnEntry) {
      try {
        this.running = true;
        await this.machine.send('run');
        this.sendResponse(response);
      } catch (error) {
        this.sendErrorResponse(response, 1, error.message);
      }
      return;
    }
    // zxrun stops too, so that it knows the machine stands at a stop: a
    // breakpoint at the entry, which a run meets before the first instruction.
    try {
      const restore = await this.breakFor(this.entry, null);
      this.sendResponse(response);
      const event = await this.untilStop('run');
      await restore();
      await this.announce(event, 'entry');
    } catch (error) {
      this.sendEvent(new OutputEvent(`The program could not be stopped at its entry: ${error.message}\n`, 'stderr'));
    }
  }

  /** @param {LaunchArguments} args */
  async prepare(args) {
    if (!args.program) throw new Error('The launch configuration needs "program": the root source.');
    const program = path.resolve(args.cwd || process.cwd(), args.program);
    const cwd = args.cwd ? path.resolve(args.cwd) : path.dirname(program);
    if (!fs.existsSync(program)) throw new Error(`The program ${program} does not exist.`);
    const orbasm = args.orbasm || 'orbasm';
    let result;
    try {
      result = await assemble(orbasm, program, cwd);
    } catch (error) {
      throw new Error(`orbasm could not be started (${orbasm}): ${error.message}`);
    }
    this.sendEvent(new OutputEvent(result.output, 'console'));
    // The editor shows the reports as problems (a clean run clears them).
    this.sendEvent(new Event('orbasmAssembled', {
      root: program, cwd, diagnostics: result.diagnostics, sources: result.sources.map((s) => s.path).filter(Boolean),
    }));
    const name = sourceArgument(program, cwd);
    if (result.status !== 0) {
      if (result.output.includes('Не указана директива ENT')) {
        throw new Error('The program has *Z80 but no ENT: the debugger starts it at its ENT address.');
      }
      const first = result.diagnostics.find((d) => d.severity === 'error');
      if (first && first.message.startsWith('orbasm ended with status')) throw new Error(first.message);
      const where = first && first.path ? `: ${path.basename(first.path)}:${first.line + 1}: ${first.message}` : '';
      throw new Error(`orbasm ended with status ${result.status}${where}`);
    }
    const snapshot = snapshotFile(name, cwd);
    if (!wroteSnapshot(result.output, snapshot)) {
      throw new Error('orbasm wrote no snapshot: the program needs the control line *Z80 and an ENT address.');
    }
    this.map = await loadAddressMap({ orbmap: args.orbmap, orbasm, name, cwd,
      listingFile: outputFile(name, cwd, '.lst'), sources: result.sources });
    this.skipInterrupts = args.skipInterrupts !== false;

    const zxArgs = ['--rom', args.rom === undefined ? DEFAULT_ROM : args.rom];
    if (args.realtime) zxArgs.push('--realtime');
    this.machine = new Zxrun(args.zxrun || 'zxrun', zxArgs, { cwd });
    this.machine.on('stopped', (event) => this.stopped(event));
    this.machine.on('exit', () => {
      if (this.pendingStop) this.pendingStop.reject(new Error('zxrun ended'));
      this.pendingStop = null;
      this.sendEvent(new TerminatedEvent());
    });
    this.machine.on('error', () => {});  // a program that cannot start fails its first command
    this.machine.on('log', (event) => this.logged(event));
    try {
      const loaded = await this.machine.send(`load ${snapshot}`);
      this.entry = parseInt(loaded.replace(/^pc=/, ''), 16);
    } catch (error) {
      throw new Error(`zxrun (${args.zxrun || 'zxrun'}) cannot run the snapshot: ${error.message}`);
    }
    // The history that step back and reverse continue go through.
    this.history = args.history !== false;
    if (this.history) await this.machine.send('history on');
    else this.sendEvent(new CapabilitiesEvent({ supportsStepBack: false }));
    await this.spectrum.attach(this.machine);
  }

  // A stop from zxrun: the end of a command that a step waits for, or a
  // stop of a run, which is announced.
  /** @param {StopEvent} event */
  stopped(event) {
    if (this.pendingStop) {
      const { resolve } = this.pendingStop;
      this.pendingStop = null;
      resolve(event);
      return;
    }
    this.announce(event, STOP_REASONS[event.reason] || event.reason);
  }

  // Sends a command that ends in a stop; resolves to that stop, which is
  // not announced.
  /**
   * @param {string} command
   * @returns {Promise<StopEvent>}
   */
  untilStop(command) {
    return new Promise((resolve, reject) => {
      this.pendingStop = { resolve, reject };
      this.machine.send(command).catch((error) => {
        this.pendingStop = null;
        reject(error);
      });
    });
  }

  // Tells the editor of a stop. At the first address of a macro call the
  // call line is the current line, unless a step into entered the body or
  // a breakpoint of a body line (and none of the call line) stopped there.
  /**
   * @param {StopEvent} event
   * @param {string} reason
   * @param {{ inside?: boolean }} [options]
   */
  async announce(event, reason, options = {}) {
    this.running = false;
    this.regs = null;
    this.handles.reset();
    this.callView = null;
    try {
      const regs = await this.registers();
      if (this.handlerSP !== null && regs.SP > this.handlerSP) this.handlerSP = null;
      const entry = this.map.entryAt(regs.PC, regs['7FFD'] & 7);
      const range = entry && entry.expansion;
      if (!options.inside && range && regs.PC === range.start) {
        const placed = this.placedAt(regs.PC, regs['7FFD'] & 7);
        const bodyOnly = placed.length > 0 && placed.every((p) => p.body);
        if (!(reason === 'breakpoint' && bodyOnly)) this.callView = range;
      }
    } catch { /* the stack trace asks again */ }
    try {
      const m = /total=(\d+)/.exec(await this.machine.send('tstates'));
      const total = m ? Number(m[1]) : this.tstatesTotal;
      this.tstatesLast = total - this.tstatesTotal;
      this.tstatesTotal = total;
    } catch { /* the machine has gone */ }
    /** @type {DebugProtocol.StoppedEvent} */
    const stop = new StoppedEvent(reason, THREAD);
    if (event.reason === 'halt') stop.body.description = 'HALT with interrupts disabled: the program cannot go on';
    if (event.reason === 'history') stop.body.description = 'The oldest step that the history holds';
    if (event.reason === 'watchpoint') {
      const text = await this.accessText(event).catch((error) => error.message);
      const watch = this.watches.find((w) => w.id === event.id);
      stop.body.description = `Data breakpoint: ${text}`;
      stop.body.text = text;
      if (watch) stop.body.hitBreakpointIds = [watch.dapId];
      this.sendEvent(new OutputEvent(`Data breakpoint: ${text}\n`, 'console'));
    }
    this.sendEvent(stop);
  }

  // What a watchpoint's stop caught: "LD (HL),A at #8010 (LOOP+2) wrote #5A to #9000 (BUF)".
  /** @param {StopEvent} event */
  async accessText(event) {
    const by = event.by;
    const [instruction] = parseDisasm(await this.machine.send(`disasm ${hex(by)} 1`));
    const where = (/** @type {number} */ a) => {
      const name = this.map.nameOf(a);
      return name ? `${hex4(a)} (${name})` : hex4(a);
    };
    const value = hex2(event.value);
    let access;
    if (event.write !== undefined) access = `wrote ${value} to ${where(event.write)}`;
    else if (event.read !== undefined) access = `read ${value} from ${where(event.read)}`;
    else if (event.out !== undefined) access = `wrote ${value} to port ${hex4(event.out)}`;
    else access = `read ${value} from port ${hex4(event.in)}`;
    return `${instruction ? instruction.text : '?'} at ${where(by)} ${access}`;
  }

  // A logpoint's line from zxrun, in the Debug Console beside its source line.
  /** @param {{ pc: number, page: number, text: string }} event */
  logged(event) {
    const [placed] = this.placedAt(event.pc, event.page).filter((p) => p.tail && p.tail.includes(' log '));
    /** @type {DebugProtocol.OutputEvent} */
    const output = new OutputEvent(event.text + '\n', 'console');
    if (placed && placed.at) {
      output.body.source = new Source(path.basename(placed.at.path), placed.at.path);
      output.body.line = this.convertDebuggerLineToClient(placed.at.line);
    }
    this.sendEvent(output);
  }

  // The breakpoints at an address with a page at 0xC000; with "plain",
  // only those that stop at every arrival.
  /**
   * @param {number} address
   * @param {number | undefined} page
   * @param {boolean} [plain]
   */
  placedAt(address, page, plain = false) {
    const found = [];
    for (const list of this.breakpointsBySource.values()) {
      for (const p of list) {
        if (plain && p.tail) continue;
        if (p.address === address && (p.page === null || p.page < 0 || address < 0xC000 || p.page === page)) found.push(p);
      }
    }
    return found;
  }

  // Gives zxrun the breakpoints of every source and the instruction
  // breakpoints: only those that changed, since setting a breakpoint again
  // starts its hit count again. Of two at one address the first is kept.
  async placeBreakpoints() {
    /** @type {Map<string, string>} */
    const wanted = new Map();
    for (const list of this.breakpointsBySource.values()) {
      for (const { address, page, tail } of list) {
        const key = `${hex(address)}` + (page === null || page < 0 ? '' : ` ${page}`);
        if (!wanted.has(key)) wanted.set(key, `break ${key}${tail || ''}`);
      }
    }
    for (const key of [...this.sentBreaks.keys()]) {
      if (wanted.has(key)) continue;
      await this.machine.send(`clear ${key}`);
      this.sentBreaks.delete(key);
    }
    for (const [key, line] of wanted) {
      if (this.sentBreaks.get(key) === line) continue;
      await this.machine.send(line);
      this.sentBreaks.set(key, line);
    }
  }

  // A plain breakpoint for the adapter's own use (the entry, the end of a
  // macro call); resolves to what puts back the one it replaced, if any.
  /**
   * @param {number} address
   * @param {number | null} page
   */
  async breakFor(address, page) {
    const key = `${hex(address)}` + (page === null ? '' : ` ${page}`);
    await this.machine.send(`break ${key}`);
    return async () => {
      const line = this.sentBreaks.get(key);
      await this.machine.send(line || `clear ${key}`);
    };
  }

  // A step: responds at once, does the work (zxrun commands ending in a
  // stop) and announces where it ended.
  /**
   * @param {DebugProtocol.Response} response
   * @param {() => Promise<StopEvent>} work
   */
  async step(response, work) {
    if (this.busy || this.running) {
      this.sendErrorResponse(response, 2, 'The machine is running: pause it first.');
      return;
    }
    this.busy = true;
    this.pauseWanted = false;
    this.regs = null;
    this.handles.reset();
    this.sendResponse(response);
    let event;
    try {
      event = await work();
    } catch (error) {
      this.busy = false;
      if (this.machine.exited) return;
      this.sendEvent(new OutputEvent(`The step failed: ${error.message}\n`, 'stderr'));
      event = { reason: 'pause' };
    }
    this.busy = false;
    await this.announce(event, this.pauseWanted ? 'pause' : STOP_REASONS[event.reason] || event.reason);
  }

  // One zxrun step ("step" or "over"). With skipInterrupts a step that the
  // frame interrupt took goes on until the interrupt's routine returns; when
  // the interrupt came before the instruction ran, the step is made again.
  /**
   * @param {string} command
   * @returns {Promise<StopEvent>}
   */
  async stepOnce(command) {
    let event = { reason: 'step' };
    for (let attempt = 0; attempt < 3; attempt++) {
      const before = await this.machine.registers();
      event = await this.untilStop(command);
      if (event.reason !== 'step') return event;
      const after = await this.machine.registers();
      // Accepting an interrupt pushes PC and clears IFF1; DI clears it without a push.
      const entered = before.IFF1 === 1 && after.IFF1 === 0 && after.SP === ((before.SP - 2) & 0xFFFF);
      if (!entered) return event;
      if (!this.skipInterrupts) {
        this.handlerSP = after.SP;
        return event;
      }
      const back = await this.untilStop('out');
      if (back.reason !== 'step' || this.pauseWanted || back.pc !== before.PC) return back;
    }
    return event;
  }

  // Steps until PC leaves the addresses of a macro call (or a breakpoint,
  // a pause or the machine's end stops it first); a loop inside is run
  // through with a breakpoint at the end of the expansion.
  /**
   * @param {{ start: number, end: number }} range
   * @returns {Promise<StopEvent>}
   */
  async stepRange(range) {
    const inside = (/** @type {number} */ pc) => pc >= range.start && pc < range.end;
    let event = { reason: 'step', pc: range.start, page: 0 };
    for (let n = 0; n < RANGE_STEPS; n++) {
      event = await this.stepOnce('over');
      if (event.reason !== 'step' || this.pauseWanted || !inside(event.pc)) return event;
      if (this.placedAt(event.pc, event.page, true).length > 0) return { ...event, reason: 'breakpoint' };
    }
    const end = range.end & 0xFFFF;
    const restore = await this.breakFor(end, end >= 0xC000 ? event.page : null);
    try {
      event = await this.untilStop('run');
    } finally {
      await restore();
    }
    if (event.reason === 'breakpoint' && event.pc === end && this.placedAt(end, event.page).length === 0) return { ...event, reason: 'step' };
    return event;
  }

  /** @param {DebugProtocol.ContinueResponse} response */
  async continueRequest(response) {
    if (this.busy) {
      this.sendErrorResponse(response, 2, 'A step is going on: pause it first.');
      return;
    }
    this.regs = null;
    this.handles.reset();
    try {
      this.running = true;
      await this.machine.send('run');
      this.sendResponse(response);
    } catch (error) {
      this.running = false;
      this.sendErrorResponse(response, 2, error.message);
    }
  }

  /**
   * @param {DebugProtocol.NextResponse} response
   * @param {DebugProtocol.NextArguments} args
   */
  nextRequest(response, args) {
    const range = args && args.granularity === 'instruction' ? null : this.callView;
    this.step(response, () => (range ? this.stepRange(range) : this.stepOnce('over')));
  }

  /**
   * @param {DebugProtocol.StepInResponse} response
   * @param {DebugProtocol.StepInArguments} args
   */
  async stepInRequest(response, args) {
    if (this.callView && !this.busy && !this.running && !(args && args.granularity === 'instruction')) {
      // Into the body of the macro: the same address, the body's first line.
      this.sendResponse(response);
      await this.announce({ reason: 'step' }, 'step', { inside: true });
      return;
    }
    this.step(response, () => this.stepOnce('step'));
  }

  // Out of a macro's body: to the end of its expansion; out of a routine:
  // until it returns. With no return address on the stack there is nothing
  // to step out of, and the reply says so.
  /** @param {DebugProtocol.StepOutResponse} response */
  async stepOutRequest(response) {
    let range = null;
    try {
      if (this.busy || this.running) throw new Error('The machine is running: pause it first.');
      const regs = await this.registers();
      const entry = this.map.entryAt(regs.PC, regs['7FFD'] & 7);
      if (!this.callView && entry && entry.expansion) range = entry.expansion;
      else {
        const why = await this.noRoutine(regs);
        if (why) throw new Error(why);
      }
    } catch (error) {
      this.sendErrorResponse(response, 9, error.message);
      return;
    }
    this.step(response, () => (range ? this.stepRange(range) : this.untilStop('out')));
  }

  // Why there is no routine to return from, or '' when the word at SP is a
  // return address: it follows a CALL or an RST, or it is the interrupted
  // address of an interrupt that a step went into.
  /** @param {Registers} regs */
  async noRoutine(regs) {
    if (this.handlerSP !== null && regs.SP <= this.handlerSP) return '';
    const { bytes: word } = await this.machine.memory(regs.SP, 2);
    const back = word[0] | (word[1] << 8);
    const { bytes } = await this.machine.memory((back - 3) & 0xFFFF, 3);
    if (CALL_OPCODES.has(bytes[0]) || isRst(bytes[2])) return '';
    return `Step out: this is the top level, there is no routine to return from (the word at SP ${hex4(regs.SP)} is ${hex4(back)}, which follows no CALL or RST).`;
  }

  /** @param {DebugProtocol.PauseResponse} response */
  async pauseRequest(response) {
    if (this.busy) this.pauseWanted = true;
    try {
      await this.machine.send('pause');
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 2, error.message);
    }
  }

  /** @param {DebugProtocol.ThreadsResponse} response */
  threadsRequest(response) {
    response.body = { threads: [new Thread(THREAD, 'Z80')] };
    this.sendResponse(response);
  }

  /** @returns {Promise<Registers>} */
  async registers() {
    if (!this.regs) this.regs = await this.machine.registers();
    return this.regs;
  }

  /**
   * @param {DebugProtocol.SetBreakpointsResponse} response
   * @param {DebugProtocol.SetBreakpointsArguments} args
   */
  async setBreakPointsRequest(response, args) {
    const file = args.source.path;
    const unplaced = (/** @type {string} */ message) => {
      const b = /** @type {DebugProtocol.Breakpoint} */ (new Breakpoint(false));
      b.message = message;
      return b;
    };
    if (!this.machine || !this.map) {
      response.body = { breakpoints: (args.breakpoints || []).map(() => unplaced('The program is not running.')) };
      this.sendResponse(response);
      return;
    }
    const base = path.basename(file);
    const placed = [];
    /** @type {Placed[]} */
    const points = [];
    for (const requested of args.breakpoints || []) {
      const line = this.convertClientLineToDebugger(requested.line);
      const found = this.map.codeAt(file, line);
      let tail = '';
      try {
        tail = breakTail(requested, this.symbol());
      } catch (error) {
        placed.push(unplaced(error.message));
        continue;
      }
      if (found) {
        placed.push(new Breakpoint(true, this.convertDebuggerLineToClient(found.line)));
        for (const entry of found.entries) {
          points.push({
            address: entry.address, page: entry.page, body: this.map.producedBy(entry, file, found.line) && entry.caller !== null,
            tail, at: { path: file, line: found.line },
          });
        }
      } else if (!this.map.readFile(file)) {
        placed.push(unplaced(`${base} is not a source of this program: neither the root nor a file that it includes.`));
      } else if (!this.map.hasCode(file)) {
        placed.push(unplaced(this.map.origin === 'orbmap' ? `${base} produced no code.`
          : `The listing holds no code of ${base}: it has none, or it is assembled under *L-.`));
      } else {
        placed.push(unplaced(`No line of ${base} from line ${line} to its end produced code.`));
      }
    }
    this.breakpointsBySource.set(path.resolve(file), points);
    try {
      await this.placeBreakpoints();
    } catch (error) {
      this.sendErrorResponse(response, 3, error.message);
      return;
    }
    response.body = { breakpoints: placed };
    this.sendResponse(response);
  }

  // A label lookup of the program.
  symbol() {
    return this.map ? symbolsOf(this.map.symbols) : () => undefined;
  }

  // Breakpoints on addresses, from the Disassembly view: on any page.
  /**
   * @param {DebugProtocol.SetInstructionBreakpointsResponse} response
   * @param {DebugProtocol.SetInstructionBreakpointsArguments} args
   */
  async setInstructionBreakpointsRequest(response, args) {
    /** @type {DebugProtocol.Breakpoint[]} */
    const placed = [];
    /** @type {Placed[]} */
    const points = [];
    for (const requested of args.breakpoints || []) {
      const address = (parseInt(requested.instructionReference, 16) + (requested.offset || 0)) & 0xFFFF;
      if (!this.machine || Number.isNaN(address)) {
        placed.push({ verified: false, message: this.machine ? 'No address.' : 'The program is not running.' });
        continue;
      }
      try {
        const tail = breakTail(requested, this.symbol());
        const entry = this.map.entryAt(address, this.regs ? this.regs['7FFD'] & 7 : 0);
        const at = entry && this.map.location(entry.source);
        points.push({ address, page: null, body: false, tail, at: at && at.path ? { path: at.path, line: at.line } : undefined });
        placed.push({ verified: true, instructionReference: '0x' + address.toString(16) });
      } catch (error) {
        placed.push({ verified: false, message: error.message });
      }
    }
    this.breakpointsBySource.set(INSTRUCTIONS, points);
    try {
      if (this.machine) await this.placeBreakpoints();
    } catch (error) {
      this.sendErrorResponse(response, 3, error.message);
      return;
    }
    response.body = { breakpoints: placed };
    this.sendResponse(response);
  }

  // What a data breakpoint on a variable or an expression would watch: a
  // port of the Ports scope, the bytes that a Memory scope's row shows, an
  // address (a label, a number, an expression, "ADDRESS, LENGTH").
  /**
   * @param {DebugProtocol.DataBreakpointInfoResponse} response
   * @param {DebugProtocol.DataBreakpointInfoArguments} args
   */
  async dataBreakpointInfoRequest(response, args) {
    const accessTypes = /** @type {DebugProtocol.DataBreakpointAccessType[]} */ (['write', 'read', 'readWrite']);
    /** @param {import('./breakpoint_commands').Watched} watched */
    const reply = (watched) => {
      response.body = { dataId: dataIdOf(watched), description: describeWatched(watched), accessTypes, canPersist: false };
      this.sendResponse(response);
    };
    /** @param {string} why */
    const none = (why) => {
      response.body = { dataId: null, description: why };
      this.sendResponse(response);
    };
    try {
      const what = args.variablesReference ? this.handles.get(args.variablesReference) : null;
      if (what && what.kind === 'ports') {
        const known = PORTS.find(([p]) => hex4(p) === args.name);
        if (!known) { none(`${args.name} is no port of the Ports scope.`); return; }
        reply({ kind: 'port', port: known[0], mask: known[1] });
        return;
      }
      if (what && what.kind === 'memory') {
        const reg = /^\((\w+)\)$/.exec(args.name);
        const regs = await this.registers();
        if (!reg || regs[reg[1]] === undefined) { none(`${args.name} is no memory row.`); return; }
        reply({ kind: 'mem', address: regs[reg[1]], length: 1 });
        return;
      }
      if (what) { none('Registers, flags and counts cannot be watched: watch memory or a port.'); return; }
      let text = args.name;
      let length = args.bytes || 1;
      const comma = /^(.*),\s*(\S+)$/.exec(text);
      if (!args.asAddress && comma) {
        text = comma[1];
        length = await this.number(comma[2]);
      }
      const address = args.asAddress && /^0x[0-9a-f]+$/i.test(text) ? parseInt(text, 16) & 0xFFFF : await this.number(text);
      if (length < 1 || length > 0x10000) { none('A watched length is from 1 to 65536 bytes.'); return; }
      reply({ kind: 'mem', address, length });
    } catch (error) {
      none(error.message);
    }
  }

  // The value of an expression of the debugger's language now (labels
  // only while the machine runs).
  /** @param {string} text */
  async number(text) {
    const stopped = this.machine && !this.machine.exited && !this.running && !this.busy;
    const regs = stopped ? await this.registers() : null;
    return evaluateNumber(text, { symbol: this.symbol(), regs, read: (a, size) => this.readValue(a, size) });
  }

  // The byte or the little-endian word at an address.
  /**
   * @param {number} address
   * @param {number} size
   */
  async readValue(address, size) {
    const { bytes } = await this.machine.memory(address, size);
    return size === 1 ? bytes[0] : bytes[0] | (bytes[1] << 8);
  }

  // The editor's data breakpoints, in place of those it set before; the
  // Debug Console's watchpoints stay.
  /**
   * @param {DebugProtocol.SetDataBreakpointsResponse} response
   * @param {DebugProtocol.SetDataBreakpointsArguments} args
   */
  async setDataBreakpointsRequest(response, args) {
    try {
      if (!this.machine) throw new Error('The program is not running.');
      for (const w of this.watches.filter((x) => !x.console)) await this.machine.send(`wp clear ${hex(w.id)}`);
      this.watches = this.watches.filter((x) => x.console);
      /** @type {DebugProtocol.Breakpoint[]} */
      const placed = [];
      for (const requested of args.breakpoints || []) {
        const watched = watchedOf(requested.dataId);
        if (!watched) { placed.push({ verified: false, message: `No data breakpoint "${requested.dataId}".` }); continue; }
        if (requested.condition || requested.hitCondition) {
          placed.push({ verified: false, message: 'A data breakpoint takes no condition and no hit count here.' });
          continue;
        }
        const watch = await this.addWatch(watched, requested.accessType || 'write', false);
        placed.push({ verified: true, id: watch.dapId, message: `${requested.accessType || 'write'}: ${describeWatched(watched)}` });
      }
      response.body = { breakpoints: placed };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 3, error.message);
    }
  }

  /**
   * @param {import('./breakpoint_commands').Watched} watched
   * @param {string} access
   * @param {boolean} fromConsole
   */
  async addWatch(watched, access, fromConsole) {
    const id = parseInt(await this.machine.send(wpCommand(watched, access)), 16);
    /** @type {Watch} */
    const watch = { id, dapId: this.nextDapId++, watched, access, console: fromConsole };
    this.watches.push(watch);
    return watch;
  }

  // The Debug Console's "watch" command: "watch port #7FFD mask #8002
  // write", "watch mem BUF 4 rw", "watch" (the list), "watch clear [N]".
  /** @param {string} text */
  async watchCommand(text) {
    const words = text.trim().split(/\s+/).filter(Boolean);
    const listed = (/** @type {Watch} */ w) => `${w.dapId}: ${w.access} ${describeWatched(w.watched)}`;
    if (words.length === 0) return this.watches.length ? this.watches.map(listed).join('\n') : 'No watchpoints.';
    if (words[0].toLowerCase() === 'clear') {
      const gone = words[1] ? this.watches.filter((w) => w.console && String(w.dapId) === words[1]) : this.watches.filter((w) => w.console);
      if (words[1] && gone.length === 0) throw new Error(`No watchpoint ${words[1]} of the Debug Console.`);
      for (const w of gone) await this.machine.send(`wp clear ${hex(w.id)}`);
      this.watches = this.watches.filter((w) => !gone.includes(w));
      return `Cleared ${gone.length}.`;
    }
    const { watched, access } = await parseWatch(text, (t) => this.number(t));
    return `Watchpoint ${listed(await this.addWatch(watched, access, true))}`;
  }

  /** @param {DebugProtocol.StackTraceResponse} response */
  async stackTraceRequest(response) {
    try {
      const regs = await this.registers();
      const pc = regs.PC;
      const page = regs['7FFD'] & 7;
      const frames = [];
      const entry = this.map.entryAt(pc, page);
      const title = [this.map.nameOf(pc), hex4(pc)].filter(Boolean).join(' ');
      /**
       * @param {number} id
       * @param {string} name
       * @param {{ path: string | null, line: number } | null} at
       * @param {number} [address]
       */
      const frame = (id, name, at, address = pc) => {
        /** @type {DebugProtocol.StackFrame} */
        const f = new StackFrame(id, name, at && at.path ? new Source(path.basename(at.path), at.path) : undefined,
          at ? this.convertDebuggerLineToClient(at.line) : 0);
        f.instructionPointerReference = '0x' + address.toString(16);
        return f;
      };
      if (this.callView) {
        frames.push(frame(0, title, this.map.location(this.callView.caller)));
      } else if (entry) {
        frames.push(frame(0, title, this.map.location(entry.source)));
        if (entry.caller) frames.push(frame(1, 'macro call', this.map.location(entry.caller)));
      } else {
        frames.push(frame(0, title + (pc < 0x4000 ? ' (ROM)' : ''), null));
      }
      // The callers: the CALL or RST before each return address, or the
      // instruction that the interrupt stopped.
      for (const caller of await this.callers(regs)) {
        const site = caller.kind === 'call' ? (caller.back - 3) & 0xFFFF : caller.kind === 'rst' ? (caller.back - 1) & 0xFFFF : caller.back;
        const at = this.map.entryAt(site, caller.page === null ? page : caller.page);
        let name = [this.map.nameOf(site), hex4(site)].filter(Boolean).join(' ') + (site < 0x4000 ? ' (ROM)' : '');
        if (caller.kind === 'interrupt') name = `interrupt at ${name}`;
        if (caller.guess) name += ' (a guess: the stack was changed)';
        const f = frame(frames.length, name, at ? this.map.location(at.source) : null, site);
        if (caller.guess) f.presentationHint = 'subtle';
        frames.push(f);
      }
      response.body = { stackFrames: frames, totalFrames: frames.length };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 4, error.message);
    }
  }

  // The return addresses on the stack, innermost first: zxrun's record of
  // the CALLs, RSTs and interrupts. After a step back that record is not
  // what the stack held then, so the stack is read instead: a word that
  // follows a CALL or an RST is a frame, a guess unless zxrun agrees.
  /** @param {Registers} regs */
  async callers(regs) {
    const reply = await this.machine.send('stack');
    const followed = reply.split(' ').filter(Boolean).map((field) => {
      const [back, kind, sp, page, guess] = field.split(',');
      return { back: parseInt(back, 16), kind, sp: parseInt(sp, 16), page: page === '-' ? null : Number(page), guess: guess === '1' };
    });
    if (!this.rewound) return followed;
    const depth = Math.min(0x80, 0x10000 - regs.SP);
    if (depth < 2) return [];
    const { bytes } = await this.machine.memory(regs.SP, depth);
    const words = [];
    for (let i = 0; i + 1 < depth; i += 2) words.push({ back: bytes[i] | (bytes[i + 1] << 8), sp: regs.SP + i });
    const found = [];
    for (const { back, sp } of words) {
      const known = followed.find((f) => f.back === back && f.sp === sp && !f.guess);
      if (known) { found.push(known); continue; }
      const { bytes: before } = await this.machine.memory((back - 3) & 0xFFFF, 3);
      const kind = CALL_OPCODES.has(before[0]) ? 'call' : isRst(before[2]) ? 'rst' : null;
      if (kind) found.push({ back, kind, sp, page: null, guess: true });
    }
    return found;
  }

  /** @param {DebugProtocol.ScopesResponse} response */
  scopesRequest(response) {
    response.body = {
      scopes: [
        new Scope('Registers', this.handles.create({ kind: 'registers' }), false),
        new Scope('Flags', this.handles.create({ kind: 'flags' }), false),
        new Scope('Memory', this.handles.create({ kind: 'memory' }), false),
        new Scope('Ports', this.handles.create({ kind: 'ports' }), false),
        new Scope('T-states', this.handles.create({ kind: 'tstates' }), false),
      ],
    };
    this.sendResponse(response);
  }

  /**
   * @param {DebugProtocol.VariablesResponse} response
   * @param {DebugProtocol.VariablesArguments} args
   */
  async variablesRequest(response, args) {
    try {
      const what = this.handles.get(args.variablesReference);
      const regs = await this.registers();
      /** @type {DebugProtocol.Variable[]} */
      let variables = [];
      if (what && what.kind === 'registers') {
        variables = REGISTER_PAIRS.map((name) => ({
          name, value: hex4(regs[name]), variablesReference: 0, memoryReference: '0x' + regs[name].toString(16),
        }));
        variables.push(
          { name: 'I', value: hex2(regs.I), variablesReference: 0 },
          { name: 'R', value: hex2(regs.R), variablesReference: 0 },
          { name: 'IM', value: String(regs.IM), variablesReference: 0 },
          { name: 'IFF1', value: String(regs.IFF1), variablesReference: 0 },
          { name: 'IFF2', value: String(regs.IFF2), variablesReference: 0 },
          { name: 'port #7FFD', value: `${hex2(regs['7FFD'])} (page ${regs['7FFD'] & 7} at #C000)`, variablesReference: 0 },
          { name: 'border', value: String(regs.BORDER), variablesReference: 0 },
          { name: 'frames', value: String(regs.FRAMES), variablesReference: 0 },
        );
      } else if (what && what.kind === 'flags') {
        const f = regs.AF & 0xFF;
        variables = FLAGS.map(([name, bit]) => ({ name, value: String((f >> bit) & 1), variablesReference: 0 }));
      } else if (what && what.kind === 'memory') {
        for (const reg of MEMORY_AROUND) {
          const { bytes } = await this.machine.memory(regs[reg], 8);
          variables.push({
            name: `(${reg})`, value: bytesText(bytes),
            variablesReference: this.handles.create({ kind: 'around', address: regs[reg] }),
            memoryReference: '0x' + regs[reg].toString(16),
          });
        }
      } else if (what && what.kind === 'ports') {
        // What the machine last took from OUT; the AY's ports are watched only.
        const shown = {
          0xFE: `border ${regs.BORDER}`,
          0x7FFD: `${hex2(regs['7FFD'])} (page ${regs['7FFD'] & 7} at #C000, ROM ${(regs['7FFD'] >> 4) & 1}, screen ${(regs['7FFD'] & 8) ? 7 : 5})`,
        };
        variables = PORTS.map(([port, mask, what]) => ({
          name: hex4(port), value: shown[port] || `(${what}; mask ${hex4(mask)})`, variablesReference: 0,
        }));
      } else if (what && what.kind === 'tstates') {
        variables = [
          { name: 'since the last stop', value: String(this.tstatesLast), variablesReference: 0, evaluateName: 'TLAST' },
          { name: 'since the session began', value: String(this.tstatesTotal), variablesReference: 0, evaluateName: 'TSTATES' },
        ];
      } else if (what && what.kind === 'around') {
        const from = (what.address - 16) & 0xFFFF;
        const { bytes } = await this.machine.memory(from, 32);
        for (let row = 0; row < 4; row++) {
          const at = (from + row * 8) & 0xFFFF;
          variables.push({
            name: hex4(at) + (row === 2 ? ' <' : ''),
            value: bytesText(bytes.slice(row * 8, row * 8 + 8)),
            variablesReference: 0,
          });
        }
      }
      response.body = { variables };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 5, error.message);
    }
  }

  // An expression of the debugger's language: an address or a number shows
  // as "#800A (32778)" and, at a stop, the two bytes there; a byte as
  // "#12 (18)"; a flag or a comparison as 0 or 1. A failure is the reply's
  // message only: the editor shows it where it asked (a hover over a word
  // that is no name shows nothing), never as a notification.
  /**
   * @param {DebugProtocol.EvaluateResponse} response
   * @param {DebugProtocol.EvaluateArguments} args
   */
  async evaluateRequest(response, args) {
    const fail = (/** @type {string} */ message) => this.sendErrorResponse(response, { id: 6, format: message, showUser: false });
    const expression = (args.expression || '').trim();
    const symbol = this.symbol();
    if (args.context === 'repl' && /^watch(\s|$)/i.test(expression)) {
      try {
        if (!this.machine || this.machine.exited) throw new Error('The program is not running.');
        response.body = { result: await this.watchCommand(expression.slice(5)), variablesReference: 0 };
        this.sendResponse(response);
      } catch (error) {
        this.sendErrorResponse(response, { id: 6, format: error.message, showUser: false });
      }
      return;
    }
    // The T-states: since the session began and since the last stop.
    const count = { TSTATES: this.tstatesTotal, TLAST: this.tstatesLast }[expression.toUpperCase()];
    if (count !== undefined && symbol(expression) === undefined) {
      response.body = { result: String(count), variablesReference: 0 };
      this.sendResponse(response);
      return;
    }
    const parsed = parse(expression);
    if (parsed.error) {
      fail(parsed.error);
      return;
    }
    try {
      const stopped = this.machine && !this.machine.exited && !this.running && !this.busy;
      const regs = stopped ? await this.registers() : null;
      const read = async (/** @type {number} */ address, /** @type {number} */ size) => {
        const { bytes } = await this.machine.memory(address, size);
        return size === 1 ? bytes[0] : bytes[0] | (bytes[1] << 8);
      };
      const result = await evaluateTree(parsed.tree, { symbol, regs, read });
      if (result.error !== undefined) {
        fail(result.error);
        return;
      }
      const v = result.value;
      if (result.kind === 'bit') response.body = { result: String(v), variablesReference: 0 };
      else if (result.kind === 'byte') response.body = { result: `${hex2(v)} (${v})`, variablesReference: 0 };
      else {
        let text = `${hex4(v)} (${v})`;
        if (regs) {
          const { bytes } = await this.machine.memory(v, 2);
          text += `  [${hex2(bytes[0])} ${hex2(bytes[1])}]`;
        }
        response.body = { result: text, variablesReference: 0, memoryReference: '0x' + v.toString(16) };
      }
      this.sendResponse(response);
    } catch (error) {
      fail(error.message);
    }
  }

  /**
   * @param {DebugProtocol.ReadMemoryResponse} response
   * @param {DebugProtocol.ReadMemoryArguments} args
   */
  async readMemoryRequest(response, args) {
    try {
      const address = (parseInt(args.memoryReference, 16) + (args.offset || 0)) & 0xFFFF;
      const count = Math.max(0, Math.min(args.count || 0, 0x10000));
      const { bytes } = await this.machine.memory(address, count);
      response.body = { address: '0x' + address.toString(16), data: Buffer.from(bytes).toString('base64') };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 7, error.message);
    }
  }

  // Bytes into RAM; the ROM is refused.
  /**
   * @param {DebugProtocol.WriteMemoryResponse} response
   * @param {DebugProtocol.WriteMemoryArguments} args
   */
  async writeMemoryRequest(response, args) {
    try {
      if (this.busy || this.running) throw new Error('The machine is running: pause it first.');
      const address = (parseInt(args.memoryReference, 16) + (args.offset || 0)) & 0xFFFF;
      const bytes = [...Buffer.from(args.data || '', 'base64')];
      await this.poke(address, bytes);
      response.body = { bytesWritten: bytes.length };
      this.sendResponse(response);
      this.sendEvent(new MemoryEvent('0x' + address.toString(16), 0, bytes.length));
      this.sendEvent(new InvalidatedEvent(['variables']));
    } catch (error) {
      this.sendErrorResponse(response, 7, error.message);
    }
  }

  /**
   * @param {number} address
   * @param {number[]} bytes
   */
  async poke(address, bytes) {
    for (let done = 0; done < bytes.length; done += 0x400) {
      const part = bytes.slice(done, done + 0x400);
      await this.machine.send(`poke ${hex((address + done) & 0xFFFF)} ${part.map((b) => hex(b).padStart(2, '0')).join('')}`);
    }
    this.regs = null;
  }

  // A register or a flag of the Registers and Flags scopes; the value is
  // an expression of the debugger's language.
  /**
   * @param {DebugProtocol.SetVariableResponse} response
   * @param {DebugProtocol.SetVariableArguments} args
   */
  async setVariableRequest(response, args) {
    try {
      if (this.busy || this.running) throw new Error('The machine is running: pause it first.');
      const what = this.handles.get(args.variablesReference);
      const value = await this.number(args.value);
      let shown;
      if (what && what.kind === 'registers' && (REGISTER_PAIRS.includes(args.name) || ['I', 'R', 'IM', 'IFF1', 'IFF2'].includes(args.name))) {
        const size = REGISTER_PAIRS.includes(args.name) ? 0xFFFF : ['I', 'R'].includes(args.name) ? 0xFF : args.name === 'IM' ? 3 : 1;
        if (value > size || (args.name === 'IM' && value > 2)) throw new Error(`${args.name} cannot hold ${value}.`);
        await this.machine.send(`set ${args.name} ${hex(value)}`);
        shown = size === 0xFFFF ? hex4(value) : size === 0xFF ? hex2(value) : String(value);
      } else if (what && what.kind === 'flags' && FLAGS.some(([name]) => name === args.name)) {
        if (value > 1) throw new Error('A flag is 0 or 1.');
        const regs = await this.registers();
        const bit = /** @type {[string, number]} */ (FLAGS.find(([name]) => name === args.name))[1];
        if (FLAG_NAMES[args.name]) await this.machine.send(`set ${FLAG_NAMES[args.name]} ${value}`);
        else await this.machine.send(`set F ${hex(((regs.AF & 0xFF) & ~(1 << bit)) | (value << bit))}`);
        shown = String(value);
      } else {
        throw new Error(`${args.name} cannot be set: registers and flags can, and memory through the Memory view or setExpression.`);
      }
      this.regs = null;
      response.body = { value: shown };
      this.sendResponse(response);
      this.sendEvent(new InvalidatedEvent(['variables']));
    } catch (error) {
      this.sendErrorResponse(response, 12, error.message);
    }
  }

  // An assignment from the Watch view or the Debug Console: a register, a
  // flag, the byte (LABEL) or the word W(LABEL) at an address.
  /**
   * @param {DebugProtocol.SetExpressionResponse} response
   * @param {DebugProtocol.SetExpressionArguments} args
   */
  async setExpressionRequest(response, args) {
    try {
      if (this.busy || this.running) throw new Error('The machine is running: pause it first.');
      const target = args.expression.trim();
      const value = await this.number(args.value);
      const parsed = parse(target);
      const tree = parsed.tree;
      const read = tree && tree.type === 'chain' && tree.sign === '+' && tree.rest.length === 0 && tree.first.type === 'read' ? tree.first : null;
      const upper = target.toUpperCase();
      if (read) {
        const address = await this.number(target.slice(read.size === 1 ? 1 : 2, -1));
        await this.poke(address, read.size === 1 ? [value & 0xFF] : [value & 0xFF, (value >> 8) & 0xFF]);
        this.sendEvent(new MemoryEvent('0x' + address.toString(16), 0, read.size));
      } else if (this.symbol()(target) === undefined && /^(AF|BC|DE|HL|IX|IY|SP|PC|AF'|BC'|DE'|HL'|[ABCDEHLFIR]|F[SZHN]|FPV|FC)$/.test(upper)) {
        await this.machine.send(`set ${upper} ${hex(value)}`);
      } else {
        throw new Error(`${target} cannot be set: a register, a flag, (ADDRESS) or W(ADDRESS) can.`);
      }
      this.regs = null;
      // The value as the expression now reads.
      const regs = await this.registers();
      const now = await evaluateTree(tree, { symbol: this.symbol(), regs, read: (a, size) => this.readValue(a, size) });
      if (now.error !== undefined) throw new Error(now.error);
      response.body = { value: now.kind === 'bit' ? String(now.value) : `${now.kind === 'byte' ? hex2(now.value) : hex4(now.value)} (${now.value})` };
      this.sendResponse(response);
      this.sendEvent(new InvalidatedEvent(['variables']));
    } catch (error) {
      this.sendErrorResponse(response, 12, error.message);
    }
  }

  // The Disassembly view: instructions from any address (a memoryReference
  // of "0xC000:3" reads page 3 at #C000; else the page mapped there), with
  // labels and source lines from the map. Instructions before the address
  // come from zxrun's search of instruction starts, told the map's line
  // starts and labels.
  /**
   * @param {DebugProtocol.DisassembleResponse} response
   * @param {DebugProtocol.DisassembleArguments} args
   */
  async disassembleRequest(response, args) {
    try {
      if (this.busy || this.running) throw new Error('The machine is running: pause it first.');
      const m = /^(0x[0-9a-f]+|\d+)(?::([0-7]))?$/i.exec(args.memoryReference || '');
      if (!m) throw new Error(`No address in "${args.memoryReference}".`);
      const start = (Number(m[1]) + (args.offset || 0)) & 0xFFFF;
      const regs = await this.registers();
      const page = m[2] === undefined ? regs['7FFD'] & 7 : Number(m[2]);
      const pageArg = m[2] === undefined ? '' : ` ${page}`;
      const count = Math.max(0, args.instructionCount || 0);
      let skip = args.instructionOffset || 0;
      let from = start;
      let pad = 0;
      if (skip < 0) {
        const starts = await this.startsBelow(start, -skip, page, pageArg);
        pad = -skip - starts.length;
        if (starts.length > 0) from = starts[0];
        skip = 0;
      }
      const wanted = Math.max(0, skip + count - pad);
      /** @type {Array<{ address: number, bytes: string, text: string }>} */
      const found = [];
      for (let at = from; found.length < wanted;) {
        const part = parseDisasm(await this.machine.send(`disasm ${hex(at)} ${hex(Math.min(DISASM_CHUNK, wanted - found.length))}${pageArg}`));
        if (part.length === 0) break;
        found.push(...part);
        const last = part[part.length - 1];
        at = (last.address + last.bytes.length / 2) & 0xFFFF;
      }
      /** @type {DebugProtocol.DisassembledInstruction[]} */
      const instructions = [];
      for (let k = pad; k > 0; k--) {
        instructions.push({ address: '0x' + Math.max(0, from - k).toString(16), instruction: '', presentationHint: 'invalid' });
      }
      const labels = this.labelsAt();
      for (const ins of found.slice(skip)) {
        /** @type {DebugProtocol.DisassembledInstruction} */
        const out = {
          address: '0x' + ins.address.toString(16),
          instructionBytes: ins.bytes.replace(/(..)(?=.)/g, '$1 '),
          instruction: ins.text,
        };
        const label = labels.get(ins.address);
        if (label) out.symbol = label;
        const entry = this.map.entryAt(ins.address, page);
        const at = entry && this.map.location(entry.source);
        if (at && at.path) {
          out.location = new Source(path.basename(at.path), at.path);
          out.line = this.convertDebuggerLineToClient(at.line);
        }
        instructions.push(out);
      }
      response.body = { instructions: instructions.slice(0, count) };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 13, error.message);
    }
  }

  // Up to n instruction starts below an address, the nearest last.
  /**
   * @param {number} address
   * @param {number} n
   * @param {number} page
   * @param {string} pageArg
   */
  async startsBelow(address, n, page, pageArg) {
    const found = [];
    let below = address;
    while (found.length < n && below > 0) {
      const want = Math.min(STARTS_CHUNK, n - found.length);
      const known = this.knownStarts(below, page).map(hex).join(' ');
      const reply = await this.machine.send(`starts ${hex(below)} ${hex(want)}${pageArg}` + (known ? ` known ${known}` : ''));
      const list = reply.split(' ').slice(1).filter(Boolean).map((a) => parseInt(a, 16));
      if (list.length === 0) break;
      found.unshift(...list);
      below = list[0];
      if (list.length < want) break;
    }
    return found;
  }

  // The map's line starts and labels below an address (the nearest 64),
  // for zxrun's search of instruction starts.
  /**
   * @param {number} below
   * @param {number} page
   */
  knownStarts(below, page) {
    const starts = new Set();
    const byAddress = /** @type {any} */ (this.map).byAddress;
    if (byAddress instanceof Map) {
      for (const entry of byAddress.values()) {
        if (entry.address < below && (entry.address < 0xC000 || entry.page === null || entry.page < 0 || entry.page === page)) starts.add(entry.address);
      }
    }
    for (const [, value] of this.map.labels) if (value < below) starts.add(value);
    return [...starts].sort((a, b) => b - a).slice(0, 64).sort((a, b) => a - b);
  }

  // The first label of each address.
  labelsAt() {
    if (!this.labelMap) {
      /** @type {Map<number, string>} */
      this.labelMap = new Map();
      for (const [name, value] of this.map.labels) if (!this.labelMap.has(value)) this.labelMap.set(value, name);
    }
    return this.labelMap;
  }

  /**
   * @param {DebugProtocol.StepBackResponse} response
   */
  stepBackRequest(response) {
    if (!this.history) {
      this.sendErrorResponse(response, 14, 'The history is off ("history": false in the launch configuration): there is no step back.');
      return;
    }
    this.rewound = true;
    this.step(response, () => this.untilStop('back'));
  }

  /**
   * @param {DebugProtocol.ReverseContinueResponse} response
   */
  reverseContinueRequest(response) {
    if (!this.history) {
      this.sendErrorResponse(response, 14, 'The history is off ("history": false in the launch configuration): there is no reverse continue.');
      return;
    }
    this.rewound = true;
    this.step(response, () => this.untilStop('reverse'));
  }

  // "screen": the screen as the Spectrum shows it now, a PNG in base64;
  // the Spectrum panel's requests.
  /**
   * @param {string} command
   * @param {DebugProtocol.Response} response
   * @param {any} args
   */
  async customRequest(command, response, args) {
    if (await profileRequest(this, command, response, args)) return;
    if (command.startsWith('spectrum')) {
      try {
        const body = await this.spectrum.request(command, args);
        if (body === undefined) throw new Error(`unknown request ${command}`);
        response.body = body;
        this.sendResponse(response);
      } catch (error) {
        this.sendErrorResponse(response, 11, error.message);
      }
      return;
    }
    if (command !== 'screen') {
      super.customRequest(command, response, args);
      return;
    }
    try {
      response.body = { png: await this.machine.send('screen') };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 8, error.message);
    }
  }

  /** @param {DebugProtocol.TerminateResponse} response */
  terminateRequest(response) {
    if (this.machine) this.machine.quit();
    this.sendResponse(response);
  }

  /** @param {DebugProtocol.DisconnectResponse} response */
  disconnectRequest(response) {
    if (this.machine) this.machine.quit();
    this.sendResponse(response);
  }
}

module.exports = { OrbasmDebugSession };
