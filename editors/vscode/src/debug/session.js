// The debug adapter of launch type "orbasm": assembles the program with
// orbasm, runs its snapshot on zxrun, and maps between source lines and
// addresses through the listing.
// @ts-check
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {
  LoggingDebugSession, InitializedEvent, StoppedEvent, TerminatedEvent, OutputEvent,
  Thread, StackFrame, Source, Scope, Breakpoint, Handles,
} = require('@vscode/debugadapter');
const { assemble, sourceArgument } = require('../run');
const { outputFile } = require('../sources');
const { snapshotFile, wroteSnapshot } = require('../emulator');
const { parseListing } = require('./listing');
const { AddressMap } = require('./address_map');
const { evaluate } = require('./expression');
const { Zxrun } = require('./zxrun');

/** @import { DebugProtocol } from '@vscode/debugprotocol' */

/**
 * The arguments of a launch: the attributes of "launch" in package.json.
 * @typedef {DebugProtocol.LaunchRequestArguments & {
 *   program: string,
 *   cwd?: string,
 *   orbasm?: string,
 *   zxrun?: string,
 *   rom?: string,
 *   stopOnEntry?: boolean,
 *   realtime?: boolean,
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

const THREAD = 1;
const DEFAULT_ROM = '/usr/share/spectrum-roms/opense.rom';
/** @type {Record<string, string>} */
const STOP_REASONS = { breakpoint: 'breakpoint', step: 'step', pause: 'pause', frames: 'pause', halt: 'halt' };

const REGISTER_PAIRS = ['AF', 'BC', 'DE', 'HL', 'IX', 'IY', 'SP', 'PC', "AF'", "BC'", "DE'", "HL'"];
/** @type {Array<[string, number]>} */
const FLAGS = [['S', 7], ['Z', 6], ['Y', 5], ['H', 4], ['X', 3], ['P/V', 2], ['N', 1], ['C', 0]];
// The memory scope: 32 bytes around each of these registers.
const MEMORY_AROUND = ['HL', 'IX', 'SP'];

/** @param {number} n */
const hex4 = (n) => '#' + n.toString(16).toUpperCase().padStart(4, '0');
/** @param {number} n */
const hex2 = (n) => '#' + n.toString(16).toUpperCase().padStart(2, '0');
// Bytes as a memory view shows them: "3E 05 C9".
/** @param {number[]} bytes */
const bytesText = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');

// The value of a register named in an expression: pairs, their halves, I and R.
/**
 * @param {Registers} regs
 * @param {string} name
 * @returns {number | undefined}
 */
function registerValue(regs, name) {
  const upper = name.toUpperCase();
  if (upper in regs && upper !== 'FRAMES' && upper !== 'T') return regs[upper];
  /** @type {Record<string, [string, number]>} */
  const halves = { A: ['AF', 8], F: ['AF', 0], B: ['BC', 8], C: ['BC', 0], D: ['DE', 8], E: ['DE', 0], H: ['HL', 8], L: ['HL', 0] };
  if (upper in halves) return (regs[halves[upper][0]] >> halves[upper][1]) & 0xFF;
  return undefined;
}

class OrbasmDebugSession extends LoggingDebugSession {
  constructor() {
    super();
    this.setDebuggerLinesStartAt1(true);
    this.setDebuggerColumnsStartAt1(true);
    /** @type {Handles<VariablesOf>} */
    this.handles = new Handles();
    /** @type {Map<string, Array<{ address: number, page: number | null }>>} path -> the breakpoints' addresses */
    this.breakpointsBySource = new Map();
    /** @type {() => void} */
    this.configurationDone = () => {};
    /** @type {Promise<void>} */
    this.configured = new Promise((resolve) => { this.configurationDone = resolve; });
    /** @type {Zxrun | null} */
    this.machine = null;
    /** @type {AddressMap | null} */
    this.map = null;
    /** @type {Registers | null} */
    this.regs = null;
  }

  /** @param {DebugProtocol.InitializeResponse} response */
  initializeRequest(response) {
    response.body = {
      supportsConfigurationDoneRequest: true,
      supportsEvaluateForHovers: true,
      supportsReadMemoryRequest: true,
      supportsTerminateRequest: true,
    };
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
    if (args.stopOnEntry) {
      this.sendResponse(response);
      this.sendEvent(new StoppedEvent('entry', THREAD));
      return;
    }
    try {
      await this.machine.send('run');
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 1, error.message);
    }
  }

  /** @param {LaunchArguments} args */
  async prepare(args) {
    if (!args.program) throw new Error('The launch configuration needs "program": the root source.');
    const program = path.resolve(args.cwd || process.cwd(), args.program);
    const cwd = args.cwd ? path.resolve(args.cwd) : path.dirname(program);
    const orbasm = args.orbasm || 'orbasm';
    let result;
    try {
      result = await assemble(orbasm, program, cwd);
    } catch (error) {
      throw new Error(`orbasm could not be started (${orbasm}): ${error.message}`);
    }
    this.sendEvent(new OutputEvent(result.output, 'console'));
    const name = sourceArgument(program, cwd);
    if (result.status !== 0) {
      if (result.output.includes('Не указана директива ENT')) {
        throw new Error('The program has *Z80 but no ENT: the debugger starts it at its ENT address.');
      }
      const first = result.diagnostics.find((d) => d.severity === 'error');
      const where = first && first.path ? `: ${path.basename(first.path)}:${first.line + 1}: ${first.message}` : '';
      throw new Error(`orbasm ended with status ${result.status}${where}`);
    }
    const snapshot = snapshotFile(name, cwd);
    if (!wroteSnapshot(result.output, snapshot)) {
      throw new Error('orbasm wrote no snapshot: the program needs the control line *Z80 and an ENT address.');
    }
    this.map = new AddressMap(parseListing(fs.readFileSync(outputFile(name, cwd, '.lst'))), result.sources);

    const zxArgs = ['--rom', args.rom === undefined ? DEFAULT_ROM : args.rom];
    if (args.realtime) zxArgs.push('--realtime');
    this.machine = new Zxrun(args.zxrun || 'zxrun', zxArgs, { cwd });
    this.machine.on('stopped', (event) => this.stopped(event));
    this.machine.on('exit', () => this.sendEvent(new TerminatedEvent()));
    this.machine.on('error', () => {});  // a program that cannot start fails its first command
    try {
      await this.machine.send(`load ${snapshot}`);
    } catch (error) {
      throw new Error(`zxrun (${args.zxrun || 'zxrun'}) cannot run the snapshot: ${error.message}`);
    }
  }

  /** @param {{ reason: string, pc?: number, page?: number, frames?: number }} event zxrun's "stopped" line */
  stopped(event) {
    this.regs = null;
    this.handles.reset();
    const reason = STOP_REASONS[event.reason] || event.reason;
    /** @type {DebugProtocol.StoppedEvent} */
    const stop = new StoppedEvent(reason, THREAD);
    if (event.reason === 'halt') stop.body.description = 'HALT with interrupts disabled: the program cannot go on';
    this.sendEvent(stop);
  }

  /**
   * @param {DebugProtocol.Response} response
   * @param {string} line the command to zxrun
   */
  async command(response, line) {
    this.regs = null;
    this.handles.reset();
    try {
      await this.machine.send(line);
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 2, error.message);
    }
  }

  /** @param {DebugProtocol.ContinueResponse} response */
  continueRequest(response) { this.command(response, 'run'); }
  /** @param {DebugProtocol.NextResponse} response */
  nextRequest(response) { this.command(response, 'over'); }
  /** @param {DebugProtocol.StepInResponse} response */
  stepInRequest(response) { this.command(response, 'step'); }
  /** @param {DebugProtocol.StepOutResponse} response */
  stepOutRequest(response) { this.command(response, 'out'); }
  /** @param {DebugProtocol.PauseResponse} response */
  pauseRequest(response) { this.command(response, 'pause'); }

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
    if (!this.machine) {
      response.body = { breakpoints: (args.breakpoints || []).map(() => new Breakpoint(false)) };
      this.sendResponse(response);
      return;
    }
    const file = args.source.path;
    const placed = [];
    const points = [];
    for (const requested of args.breakpoints || []) {
      const found = this.map ? this.map.codeAt(file, this.convertClientLineToDebugger(requested.line)) : null;
      if (!found) {
        placed.push(new Breakpoint(false));
        continue;
      }
      placed.push(new Breakpoint(true, this.convertDebuggerLineToClient(found.line)));
      points.push(...found.entries);
    }
    this.breakpointsBySource.set(path.resolve(file), points);
    try {
      await this.machine.send('clear');
      const sent = new Set();
      for (const list of this.breakpointsBySource.values()) {
        for (const { address, page } of list) {
          const line = `break ${address.toString(16).toUpperCase()}` + (page === null || page < 0 ? '' : ` ${page}`);
          if (!sent.has(line)) await this.machine.send(line);
          sent.add(line);
        }
      }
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
      const name = this.map.nameOf(pc);
      /**
       * @param {number} id
       * @param {string} title
       * @param {{ path: string | null, line: number } | null} at
       */
      const frame = (id, title, at) => {
        /** @type {DebugProtocol.StackFrame} */
        const f = new StackFrame(id, title, at && at.path ? new Source(path.basename(at.path), at.path) : undefined,
          at ? this.convertDebuggerLineToClient(at.line) : 0);
        f.instructionPointerReference = '0x' + pc.toString(16);
        return f;
      };
      if (entry) {
        frames.push(frame(0, `${name} ${hex4(pc)}`, this.map.location(entry.source)));
        if (entry.caller) frames.push(frame(1, `macro call`, this.map.location(entry.caller)));
      } else {
        frames.push(frame(0, `${name} ${hex4(pc)}` + (pc < 0x4000 ? ' (ROM)' : ''), null));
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

  // A label, a register or an address expression; the value, and for a
  // label or an address the bytes there.
  /**
   * @param {DebugProtocol.EvaluateResponse} response
   * @param {DebugProtocol.EvaluateArguments} args
   */
  async evaluateRequest(response, args) {
    const expression = (args.expression || '').trim();
    try {
      const regs = this.machine && !this.machine.exited ? await this.registers() : null;
      /** @param {string} name */
      const lookup = (name) => {
        const value = this.map ? this.map.symbols.get(name) : undefined;
        return value !== undefined ? value : regs ? registerValue(regs, name) : undefined;
      };
      const result = evaluate(expression, lookup, regs ? regs.PC : 0);
      if (result.error) {
        this.sendErrorResponse(response, 6, result.error);
        return;
      }
      const v = result.value;
      let text = `${hex4(v)} (${v})`;
      if (regs && args.context !== 'repl') {
        const { bytes } = await this.machine.memory(v, 2);
        text += `  [${hex2(bytes[0])} ${hex2(bytes[1])}]`;
      }
      response.body = { result: text, variablesReference: 0, memoryReference: '0x' + v.toString(16) };
      this.sendResponse(response);
    } catch (error) {
      this.sendErrorResponse(response, 6, error.message);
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

  // "screen": the screen as the Spectrum shows it now, a PNG in base64.
  /**
   * @param {string} command
   * @param {DebugProtocol.Response} response
   * @param {unknown} args
   */
  async customRequest(command, response, args) {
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
