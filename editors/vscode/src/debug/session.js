// The debug adapter of launch type "orbasm": assembles the program with
// orbasm, runs its snapshot on zxrun, and maps between source lines and
// addresses through the listing.
// @ts-check
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {
  LoggingDebugSession, InitializedEvent, StoppedEvent, TerminatedEvent, OutputEvent, Event,
  Thread, StackFrame, Source, Scope, Breakpoint, Handles,
} = require('@vscode/debugadapter');
const { assemble, sourceArgument } = require('../run');
const { outputFile } = require('../sources');
const { snapshotFile, wroteSnapshot } = require('../emulator');
const { AddressMap, loadAddressMap } = require('./address_map');
const { parse, evaluateTree, symbolsOf } = require('./expression');
const { Zxrun } = require('./zxrun');
const { SpectrumMachine } = require('./spectrum_machine');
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
 * }} LaunchArguments
 */

/**
 * What a variables reference stands for: a scope, or the bytes around an address.
 * @typedef {{ kind: 'registers' | 'flags' | 'memory' | 'around', address?: number }} VariablesOf
 */

/**
 * The registers of a stop by the names of zxrun's reply (AF, AF', 7FFD, FRAMES, ...).
 * @typedef {Record<string, number>} Registers
 */

/**
 * zxrun's "stopped" line.
 * @typedef {{ reason: string, pc?: number, page?: number, frames?: number }} StopEvent
 */

/**
 * A breakpoint as zxrun holds it; "body" when the line that asked for it
 * produced the code itself (not through a macro call on it).
 * @typedef {{ address: number, page: number | null, body: boolean }} Placed
 */

const THREAD = 1;
const DEFAULT_ROM = '/usr/share/spectrum-roms/opense.rom';
/** @type {Record<string, string>} */
const STOP_REASONS = { breakpoint: 'breakpoint', step: 'step', pause: 'pause', frames: 'pause', halt: 'halt' };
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
  'attach', 'restart', 'stepBack', 'reverseContinue', 'restartFrame', 'goto', 'source', 'terminateThreads',
  'setVariable', 'setExpression', 'stepInTargets', 'gotoTargets', 'completions', 'exceptionInfo', 'loadedSources',
  'dataBreakpointInfo', 'setDataBreakpoints', 'writeMemory', 'disassemble', 'cancel', 'breakpointLocations',
  'setInstructionBreakpoints',
];

/** @param {number} n */
const hex = (n) => n.toString(16).toUpperCase();
/** @param {number} n */
const hex4 = (n) => '#' + hex(n).padStart(4, '0');
/** @param {number} n */
const hex2 = (n) => '#' + hex(n).padStart(2, '0');
// Bytes as a memory view shows them: "3E 05 C9".
/** @param {number[]} bytes */
const bytesText = (bytes) => bytes.map((b) => hex(b).padStart(2, '0')).join(' ');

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
      await this.machine.send(`break ${hex(this.entry)}`);
      this.sendResponse(response);
      const event = await this.untilStop('run');
      await this.placeBreakpoints();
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
    try {
      const loaded = await this.machine.send(`load ${snapshot}`);
      this.entry = parseInt(loaded.replace(/^pc=/, ''), 16);
    } catch (error) {
      throw new Error(`zxrun (${args.zxrun || 'zxrun'}) cannot run the snapshot: ${error.message}`);
    }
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
    /** @type {DebugProtocol.StoppedEvent} */
    const stop = new StoppedEvent(reason, THREAD);
    if (event.reason === 'halt') stop.body.description = 'HALT with interrupts disabled: the program cannot go on';
    this.sendEvent(stop);
  }

  // The breakpoints that stop at an address with a page at 0xC000.
  /**
   * @param {number} address
   * @param {number | undefined} page
   */
  placedAt(address, page) {
    const found = [];
    for (const list of this.breakpointsBySource.values()) {
      for (const p of list) {
        if (p.address === address && (p.page === null || p.page < 0 || address < 0xC000 || p.page === page)) found.push(p);
      }
    }
    return found;
  }

  // Gives zxrun the breakpoints of every source, in place of what it had.
  async placeBreakpoints() {
    await this.machine.send('clear');
    const sent = new Set();
    for (const list of this.breakpointsBySource.values()) {
      for (const { address, page } of list) {
        const line = `break ${hex(address)}` + (page === null || page < 0 ? '' : ` ${page}`);
        if (!sent.has(line)) await this.machine.send(line);
        sent.add(line);
      }
    }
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
      if (this.placedAt(event.pc, event.page).length > 0) return { ...event, reason: 'breakpoint' };
    }
    const end = range.end & 0xFFFF;
    await this.machine.send(`break ${hex(end)}` + (end >= 0xC000 ? ` ${event.page}` : ''));
    try {
      event = await this.untilStop('run');
    } finally {
      await this.placeBreakpoints();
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

  /** @param {DebugProtocol.NextResponse} response */
  nextRequest(response) {
    const range = this.callView;
    this.step(response, () => (range ? this.stepRange(range) : this.stepOnce('over')));
  }

  /** @param {DebugProtocol.StepInResponse} response */
  async stepInRequest(response) {
    if (this.callView && !this.busy && !this.running) {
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
      if (found) {
        placed.push(new Breakpoint(true, this.convertDebuggerLineToClient(found.line)));
        for (const entry of found.entries) {
          points.push({ address: entry.address, page: entry.page, body: this.map.producedBy(entry, file, found.line) && entry.caller !== null });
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
       */
      const frame = (id, name, at) => {
        /** @type {DebugProtocol.StackFrame} */
        const f = new StackFrame(id, name, at && at.path ? new Source(path.basename(at.path), at.path) : undefined,
          at ? this.convertDebuggerLineToClient(at.line) : 0);
        f.instructionPointerReference = '0x' + pc.toString(16);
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
      response.body = { stackFrames: frames, totalFrames: frames.length };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 4, error.message);
    }
  }

  /** @param {DebugProtocol.ScopesResponse} response */
  scopesRequest(response) {
    response.body = {
      scopes: [
        new Scope('Registers', this.handles.create({ kind: 'registers' }), false),
        new Scope('Flags', this.handles.create({ kind: 'flags' }), false),
        new Scope('Memory', this.handles.create({ kind: 'memory' }), false),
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
    const parsed = parse((args.expression || '').trim());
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
      const symbol = this.map ? symbolsOf(this.map.symbols) : () => undefined;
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
