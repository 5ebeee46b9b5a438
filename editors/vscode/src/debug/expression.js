// Expressions, in two languages that share their operands and their
// arithmetic. evaluate() takes orbasm's own operands (constants: decimal,
// #hex, %binary, "c"; names and $; + - * / % & | ^ strictly from left to
// right, with a 32-bit accumulator whose low 16 bits are the value, as the
// assembler computes them): the listing reader evaluates DISP operands with it.
//
// parse() takes the debugger's language (evaluate, hover, and later
// breakpoint conditions and logpoints), which is orbasm's arithmetic plus:
//   names: labels, registers (AF BC DE HL IX IY SP PC, AF' BC' DE' HL',
//     A F B C D E H L, I, R) and flags (FS FZ FH FPV FN FC, 0 or 1);
//   (expr): the byte at expr, W(expr): the word there (parentheses read
//     memory, as in Z80 operands; they never group);
//   comparisons = <> < > <= >= (0 or 1), looser than arithmetic, then &&,
//     then ||.
// A parsed tree is evaluated against a stop (evaluateTree), or written out
// with the labels replaced by their values (machineForm), for a machine
// that knows registers, flags and memory but not the program's labels.
'use strict';

const { isNameStart, nameEnd, symbolKey } = require('../words');

const isDigit = (c) => c >= '0' && c <= '9';
const isHex = (c) => /^[0-9A-Fa-f]$/.test(c);
const isEnd = (c) => c === undefined || c.charCodeAt(0) <= 0x20 || c === ';' || c === ',' || c === ')';
const OPERATORS = '+-*/%&|^';

// The registers by name: [field of zxrun's "regs" reply, shift, mask].
/** @type {Record<string, [string, number, number]>} */
const REGISTERS = {
  AF: ['AF', 0, 0xFFFF], BC: ['BC', 0, 0xFFFF], DE: ['DE', 0, 0xFFFF], HL: ['HL', 0, 0xFFFF],
  "AF'": ["AF'", 0, 0xFFFF], "BC'": ["BC'", 0, 0xFFFF], "DE'": ["DE'", 0, 0xFFFF], "HL'": ["HL'", 0, 0xFFFF],
  IX: ['IX', 0, 0xFFFF], IY: ['IY', 0, 0xFFFF], SP: ['SP', 0, 0xFFFF], PC: ['PC', 0, 0xFFFF],
  A: ['AF', 8, 0xFF], F: ['AF', 0, 0xFF], B: ['BC', 8, 0xFF], C: ['BC', 0, 0xFF],
  D: ['DE', 8, 0xFF], E: ['DE', 0, 0xFF], H: ['HL', 8, 0xFF], L: ['HL', 0, 0xFF],
  I: ['I', 0, 0xFF], R: ['R', 0, 0xFF],
};
// The flags by name: their bit in F.
/** @type {Record<string, number>} */
const FLAGS = { FS: 7, FZ: 6, FH: 4, FPV: 2, FN: 1, FC: 0 };
// The pairs that have an alternate, written with a quote.
const ALTERNATES = new Set(['AF', 'BC', 'DE', 'HL']);
// Comparisons, longest first so that "<=" is not read as "<".
const COMPARISONS = ['<>', '<=', '>=', '=', '<', '>'];

// One operand of orbasm's own at text[i]: { value | name | error, end }.
function scanConstant(text, i) {
  const c = text[i];
  if (isDigit(c)) {
    let v = 0;
    while (isDigit(text[i])) v = (v * 10 + Number(text[i++])) & 0xFFFF;
    return { value: v, end: i };
  }
  if (c === '#' || c === '%') {
    const base = c === '#' ? 16 : 2;
    const digit = base === 16 ? isHex : (d) => d === '0' || d === '1';
    i++;
    if (!digit(text[i])) return { error: `a digit must follow ${c}`, end: i };
    let v = 0;
    while (digit(text[i])) v = (v * base + parseInt(text[i++], base)) & 0xFFFF;
    return { value: v, end: i };
  }
  if (c === '"') {
    const ch = text[i + 1];
    if (ch === undefined || ch.charCodeAt(0) < 0x20 || text[i + 2] !== '"') {
      return { error: 'a character constant is one character between double quotes', end: i };
    }
    return { value: ch.charCodeAt(0) & 0xFF, end: i + 3 };
  }
  if (c === '$' || isNameStart(c)) {
    const end = nameEnd(text, i);
    return { name: text.slice(i, end), end };
  }
  return { error: c === undefined ? 'an operand is missing' : `no operand at "${text.slice(i)}"`, end: i };
}

// One step of the left-to-right arithmetic: { acc } or { error }.
function apply(op, acc, v) {
  switch (op) {
    case '+': return { acc: (acc + v) | 0 };
    case '-': return { acc: (acc - v) | 0 };
    case '/': return v === 0 ? { error: 'division by zero' } : { acc: Math.trunc(acc / v) | 0 };
    case '%': return v === 0 ? { error: 'division by zero' } : { acc: (acc % v) | 0 };
    case '*': {
      const product = Math.imul(acc, v);
      if (product < -32768 || product > 65535) return { error: 'the product is too large' };
      return { acc: product & 0xFFFF };
    }
    case '&': return { acc: acc & v };
    case '|': return { acc: acc | v };
    default: return { acc: acc ^ v };
  }
}

// An operand of orbasm at text: lookup(name) gives a name's value or
// undefined; dollar is the value of $. Returns { value } (0 to 65535) or { error }.
function evaluate(text, lookup, dollar = 0) {
  let i = 0;
  let op = '+';
  let acc = 0;
  if (text[i] === '+') i++;
  else if (text[i] === '-') { op = '-'; i++; }
  const blanks = () => { while (text[i] === ' ' || text[i] === '\t') i++; };
  for (;;) {
    blanks();
    const o = scanConstant(text, i);
    if (o.error) return { error: o.error };
    i = o.end;
    let v = o.value;
    if (o.name !== undefined) {
      v = o.name === '$' ? dollar : lookup(o.name);
      if (v === undefined) return { error: `${o.name} is not defined` };
    }
    const step = apply(op, acc, v & 0xFFFF);
    if (step.error) return step;
    acc = step.acc;
    blanks();
    const c = text[i];
    if (isEnd(c)) return { value: acc & 0xFFFF };
    if (!OPERATORS.includes(c)) return { error: `unexpected "${text.slice(i)}"` };
    op = c;
    i++;
  }
}

// The debugger's language. Nodes:
//   { type: 'number', value }  { type: 'name', name }  { type: 'read', size: 1 | 2, of }
//   { type: 'chain', sign: '+' | '-', first, rest: [{ op, operand }] }
//   { type: 'compare', op, left, right }  { type: 'logic', op: '&&' | '||', left, right }
// parse(text) gives { tree } or { error }.
function parse(text) {
  let i = 0;
  const blanks = () => { while (text[i] === ' ' || text[i] === '\t') i++; };
  const fail = (error) => { throw new SyntaxError(error); };

  const operand = () => {
    blanks();
    if (text[i] === '(' || ((text[i] === 'W' || text[i] === 'w') && text[i + 1] === '(')) {
      const size = text[i] === '(' ? 1 : 2;
      i += size;
      const of = logic();
      blanks();
      if (text[i] !== ')') fail(`a ")" is missing after "${text.slice(0, i)}"`);
      i++;
      return { type: 'read', size, of };
    }
    const o = scanConstant(text, i);
    if (o.error) fail(o.error);
    i = o.end;
    if (o.name === undefined) return { type: 'number', value: o.value };
    let name = o.name;
    if (text[i] === "'" && ALTERNATES.has(name.toUpperCase())) { name += "'"; i++; }
    return { type: 'name', name };
  };
  const chain = () => {
    blanks();
    let sign = '+';
    if (text[i] === '+' || text[i] === '-') sign = text[i++];
    const first = operand();
    const rest = [];
    for (;;) {
      blanks();
      const c = text[i];
      // "&&" and "||" belong to the logic below.
      if (c === undefined || !OPERATORS.includes(c) || ((c === '&' || c === '|') && text[i + 1] === c)) break;
      i++;
      rest.push({ op: c, operand: operand() });
    }
    return { type: 'chain', sign, first, rest };
  };
  const compare = () => {
    let left = chain();
    for (;;) {
      blanks();
      const op = COMPARISONS.find((o) => text.startsWith(o, i));
      if (!op) return left;
      i += op.length;
      left = { type: 'compare', op, left, right: chain() };
    }
  };
  const binary = (op, next) => () => {
    let left = next();
    for (;;) {
      blanks();
      if (!text.startsWith(op, i)) return left;
      i += 2;
      left = { type: 'logic', op, left, right: next() };
    }
  };
  const logic = binary('||', binary('&&', compare));

  try {
    const tree = logic();
    blanks();
    if (i < text.length) fail(`unexpected "${text.slice(i)}"`);
    return { tree };
  } catch (error) {
    if (error instanceof SyntaxError) return { error: error.message };
    throw error;
  }
}

// What a name is: { label } when the program defines it (labels come
// first), { register } or { flag } by the machine's names, or null.
function classify(name, symbol) {
  if (name === '$') return { register: 'PC' };
  const label = symbol(name);
  if (label !== undefined) return { label };
  const upper = name.toUpperCase();
  if (upper in REGISTERS) return { register: upper };
  if (upper in FLAGS) return { flag: upper };
  return null;
}

// The value of a register or a flag in zxrun's "regs" reply.
function machineValue(regs, what) {
  if (what.flag) return (regs.AF >> FLAGS[what.flag]) & 1;
  const [field, shift, mask] = REGISTERS[what.register];
  return (regs[field] >> shift) & mask;
}

// What a value is, for showing it: 'word' (an address or a number),
// 'byte' (an 8-bit register, a byte read), 'bit' (a flag, a comparison,
// a logic operator).
function kindOf(tree, symbol) {
  switch (tree.type) {
    case 'compare': case 'logic': return 'bit';
    case 'read': return tree.size === 1 ? 'byte' : 'word';
    case 'chain': return tree.rest.length === 0 && tree.sign === '+' ? kindOf(tree.first, symbol) : 'word';
    case 'name': {
      const what = classify(tree.name, symbol);
      if (!what || what.label !== undefined) return 'word';
      if (what.flag) return 'bit';
      return REGISTERS[what.register][2] === 0xFF ? 'byte' : 'word';
    }
    default: return 'word';
  }
}

class EvaluationError extends Error {}

// Evaluates a tree at a stop. context: symbol(name) gives a label's value
// or undefined; regs is zxrun's "regs" reply, or null while the machine
// runs; read(address, size) resolves to the byte or the little-endian word
// there. Resolves to { value, kind } or { error }.
async function evaluateTree(tree, context) {
  const value = async (node) => {
    switch (node.type) {
      case 'number': return node.value;
      case 'name': {
        const what = classify(node.name, context.symbol);
        if (!what) throw new EvaluationError(`${node.name} is not defined`);
        if (what.label !== undefined) return what.label & 0xFFFF;
        if (!context.regs) throw new EvaluationError(`${node.name}: the machine is running`);
        return machineValue(context.regs, what);
      }
      case 'read': {
        const address = await value(node.of);
        if (!context.regs) throw new EvaluationError('memory cannot be read while the machine runs');
        return context.read(address & 0xFFFF, node.size);
      }
      case 'chain': {
        let acc = 0;
        let op = node.sign;
        for (const step of [{ op, operand: node.first }, ...node.rest]) {
          ({ op } = step);
          const done = apply(op, acc, (await value(step.operand)) & 0xFFFF);
          if (done.error) throw new EvaluationError(done.error);
          acc = done.acc;
        }
        return acc & 0xFFFF;
      }
      case 'compare': {
        const a = await value(node.left);
        const b = await value(node.right);
        const holds = { '=': a === b, '<>': a !== b, '<': a < b, '>': a > b, '<=': a <= b, '>=': a >= b }[node.op];
        return holds ? 1 : 0;
      }
      default: {
        const a = (await value(node.left)) !== 0;
        if (node.op === '&&' ? !a : a) return a ? 1 : 0;
        return (await value(node.right)) !== 0 ? 1 : 0;
      }
    }
  };
  try {
    return { value: await value(tree), kind: kindOf(tree, context.symbol) };
  } catch (error) {
    if (error instanceof EvaluationError) return { error: error.message };
    throw error;
  }
}

// The tree as text for a machine that knows no labels: labels become
// #hex numbers, registers and flags keep their names (in capitals), and
// every operator stays where it was. { text } or { error }.
function machineForm(tree, symbol) {
  const hex = (v) => '#' + (v & 0xFFFF).toString(16).toUpperCase();
  const write = (node) => {
    switch (node.type) {
      case 'number': return hex(node.value);
      case 'name': {
        const what = classify(node.name, symbol);
        if (!what) throw new EvaluationError(`${node.name} is not defined`);
        return what.label !== undefined ? hex(what.label) : what.register || what.flag;
      }
      case 'read': return (node.size === 1 ? '(' : 'W(') + write(node.of) + ')';
      case 'chain':
        return (node.sign === '-' ? '-' : '') + write(node.first) + node.rest.map((s) => s.op + write(s.operand)).join('');
      default: return `${write(node.left)}${node.op}${write(node.right)}`;
    }
  };
  try {
    return { text: write(tree) };
  } catch (error) {
    if (error instanceof EvaluationError) return { error: error.message };
    throw error;
  }
}

// A label lookup for these functions over a listing's symbol table, by the
// part of a name that orbasm tells names apart by.
function symbolsOf(table) {
  return (name) => table.get(symbolKey(name));
}

module.exports = { evaluate, parse, evaluateTree, machineForm, symbolsOf };
