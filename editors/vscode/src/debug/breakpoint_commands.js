// What the editor's breakpoints become in zxrun's commands: the condition,
// hit count and log message of a breakpoint as the tail of "break", and the
// watchpoints (data breakpoints and the Debug Console's "watch" command) as
// "wp". Labels are replaced by their values, since zxrun knows none.
'use strict';

const { parse, evaluateTree, machineForm } = require('./expression');

/** @param {number} n */
const hex = (n) => n.toString(16).toUpperCase();
/** @param {number} n */
const hex4 = (n) => '#' + hex(n).padStart(4, '0');

// The 128's own decoding of its ports: what a watch on one of them needs
// to catch every access that the machine takes as one to that port.
/** @type {Array<[number, number, string]>} */
const PORTS = [
  [0xFE, 0x0001, 'the ULA: border, beeper, keyboard'],
  [0x7FFD, 0x8002, 'memory paging'],
  [0xFFFD, 0xC002, 'AY register select'],
  [0xBFFD, 0xC002, 'AY register write'],
];

const ACCESS = { read: 'r', write: 'w', readWrite: 'rw' };

// An expression of the debugger's language in zxrun's form, or throws.
/**
 * @param {string} text
 * @param {(name: string) => number | undefined} symbol
 */
function machineExpression(text, symbol) {
  const parsed = parse(text.trim());
  if (parsed.error) throw new Error(`${text.trim()}: ${parsed.error}`);
  const written = machineForm(parsed.tree, symbol);
  if (written.error) throw new Error(`${text.trim()}: ${written.error}`);
  return written.text;
}

// The tail of a "break" command for a condition, a hit count and a log
// message (each optional), or throws with the reason it cannot be set.
/**
 * @param {{ condition?: string, hitCondition?: string, logMessage?: string }} breakpoint
 * @param {(name: string) => number | undefined} symbol
 */
function breakTail(breakpoint, symbol) {
  let tail = '';
  if (breakpoint.condition && breakpoint.condition.trim()) tail += ` if ${machineExpression(breakpoint.condition, symbol)}`;
  if (breakpoint.hitCondition && breakpoint.hitCondition.trim()) {
    const m = /^(>=|%|=*)\s*(\d+)$/.exec(breakpoint.hitCondition.trim());
    if (!m || Number(m[2]) < 1) throw new Error(`The hit count "${breakpoint.hitCondition}" is none of N, >=N and %N (N from 1).`);
    tail += ` hits ${m[1].startsWith('=') ? '' : m[1]}${Number(m[2])}`;
  }
  if (breakpoint.logMessage !== undefined && breakpoint.logMessage !== '') {
    let text = '';
    const message = breakpoint.logMessage.replace(/[\r\n]+/g, ' ');
    for (let i = 0; i < message.length;) {
      const open = message.indexOf('{', i);
      if (open < 0) { text += message.slice(i); break; }
      const close = message.indexOf('}', open);
      if (close < 0) throw new Error(`The log message has a "{" without its "}": ${message.slice(open)}`);
      text += message.slice(i, open) + '{' + machineExpression(message.slice(open + 1, close), symbol) + '}';
      i = close + 1;
    }
    tail += ` log ${text}`;
  }
  return tail;
}

// A watchpoint: { kind: 'mem', address, length } or { kind: 'port', port,
// mask }, with access 'read' | 'write' | 'readWrite'. Its data id (what a
// data breakpoint carries) and back.
/** @typedef {{ kind: 'mem' | 'port', address?: number, length?: number, port?: number, mask?: number }} Watched */

/** @param {Watched} w */
function dataIdOf(w) {
  return w.kind === 'mem' ? `mem:${hex(w.address)}:${hex(w.length)}` : `port:${hex(w.port)}:${hex(w.mask)}`;
}

/** @param {string} id @returns {Watched | null} */
function watchedOf(id) {
  const m = /^(mem|port):([0-9A-F]+):([0-9A-F]+)$/.exec(id || '');
  if (!m) return null;
  const [a, b] = [parseInt(m[2], 16), parseInt(m[3], 16)];
  return m[1] === 'mem' ? { kind: 'mem', address: a, length: b } : { kind: 'port', port: a, mask: b };
}

/** @param {Watched} w */
function describeWatched(w) {
  if (w.kind === 'port') return `port ${hex4(w.port)} mask ${hex4(w.mask)}`;
  return w.length === 1 ? `${hex4(w.address)}` : `${hex4(w.address)}-${hex4((w.address + w.length - 1) & 0xFFFF)} (${w.length} bytes)`;
}

// zxrun's "wp" command for a watchpoint and an access.
/**
 * @param {Watched} w
 * @param {string} access
 */
function wpCommand(w, access) {
  const a = ACCESS[/** @type {'read'} */ (access)] || 'w';
  return w.kind === 'mem' ? `wp mem ${hex(w.address)} ${hex(w.length)} ${a}` : `wp port ${hex(w.port)} ${hex(w.mask)} ${a}`;
}

// The Debug Console's command, without its word "watch":
//   port P [mask M] [read|write|rw]   (the mask of the 128's decoding when left out)
//   mem EXPR [LENGTH] [read|write|rw] (write when left out; EXPR a label, an address)
// Resolves to { watched, access } or throws. evaluate(text) resolves to a number.
/**
 * @param {string} text
 * @param {(text: string) => Promise<number>} evaluate
 */
async function parseWatch(text, evaluate) {
  const words = text.trim().split(/\s+/);
  const kind = (words.shift() || '').toLowerCase();
  let access = 'write';
  const last = (words[words.length - 1] || '').toLowerCase();
  const accesses = { read: 'read', r: 'read', write: 'write', w: 'write', rw: 'readWrite', readwrite: 'readWrite', access: 'readWrite' };
  if (words.length > 1 && last in accesses) {
    access = accesses[/** @type {'read'} */ (last)];
    words.pop();
  }
  const usage = 'watch port PORT [mask MASK] [read|write|rw], or watch mem ADDRESS [LENGTH] [read|write|rw]';
  if (kind === 'port') {
    if (words.length !== 1 && !(words.length === 3 && words[1].toLowerCase() === 'mask')) throw new Error(`Usage: ${usage}`);
    const port = await evaluate(words[0]);
    const known = PORTS.find(([p]) => p === port);
    const mask = words.length === 3 ? await evaluate(words[2]) : known ? known[1] : 0xFFFF;
    return { watched: { kind: 'port', port, mask }, access };
  }
  if (kind === 'mem' && (words.length === 1 || words.length === 2)) {
    const address = await evaluate(words[0]);
    const length = words.length === 2 ? await evaluate(words[1]) : 1;
    if (length < 1 || length > 0x10000) throw new Error('A watched length is from 1 to 65536 bytes.');
    return { watched: { kind: 'mem', address, length }, access };
  }
  throw new Error(`Usage: ${usage}`);
}

// An address of the debugger's language at a stop (labels, numbers,
// registers, memory reads), or throws.
/**
 * @param {string} text
 * @param {{ symbol: (name: string) => number | undefined, regs: any, read: (address: number, size: number) => Promise<number> }} context
 */
async function evaluateNumber(text, context) {
  const parsed = parse(text.trim());
  if (parsed.error) throw new Error(`${text.trim()}: ${parsed.error}`);
  const result = await evaluateTree(parsed.tree, context);
  if (result.error !== undefined) throw new Error(`${text.trim()}: ${result.error}`);
  return result.value;
}

module.exports = { PORTS, breakTail, dataIdOf, watchedOf, describeWatched, wpCommand, parseWatch, evaluateNumber };
