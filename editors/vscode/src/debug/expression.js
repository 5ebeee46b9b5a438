// orbasm's expressions, for the debugger: constants (decimal, #hex,
// %binary, "c"), names and $, and the operators + - * / % & | ^ applied
// strictly from left to right, with a 32-bit accumulator whose low 16 bits
// are the value, as the assembler computes them.
'use strict';

const { isNameStart, nameEnd } = require('../words');

const isDigit = (c) => c >= '0' && c <= '9';
const isHex = (c) => /^[0-9A-Fa-f]$/.test(c);
const isEnd = (c) => c === undefined || c.charCodeAt(0) <= 0x20 || c === ';' || c === ',' || c === ')';
const OPERATORS = '+-*/%&|^';

// Evaluates text; lookup(name) gives a name's value or undefined; dollar is
// the value of $. Returns { value } (0 to 65535) or { error }.
function evaluate(text, lookup, dollar = 0) {
  let i = 0;
  let op = '+';
  let acc = 0;
  if (text[i] === '+') i++;
  else if (text[i] === '-') { op = '-'; i++; }
  const blanks = () => { while (text[i] === ' ' || text[i] === '\t') i++; };

  const operand = () => {
    const c = text[i];
    if (isDigit(c)) {
      let v = 0;
      while (isDigit(text[i])) v = (v * 10 + Number(text[i++])) & 0xFFFF;
      return { value: v };
    }
    if (c === '#' || c === '%') {
      const base = c === '#' ? 16 : 2;
      const digit = base === 16 ? isHex : (d) => d === '0' || d === '1';
      i++;
      if (!digit(text[i])) return { error: `a digit must follow ${c}` };
      let v = 0;
      while (digit(text[i])) v = (v * base + parseInt(text[i++], base)) & 0xFFFF;
      return { value: v };
    }
    if (c === '"') {
      const ch = text[i + 1];
      if (ch === undefined || ch.charCodeAt(0) < 0x20 || text[i + 2] !== '"') return { error: 'a character constant is one character between double quotes' };
      i += 3;
      return { value: ch.charCodeAt(0) & 0xFF };
    }
    if (c === '$' || isNameStart(c)) {
      const start = i;
      i = nameEnd(text, start);
      const name = text.slice(start, i);
      if (name === '$') return { value: dollar & 0xFFFF };
      const v = lookup(name);
      return v === undefined ? { error: `${name} is not defined` } : { value: v & 0xFFFF };
    }
    return { error: c === undefined ? 'an operand is missing' : `no operand at "${text.slice(i)}"` };
  };

  for (;;) {
    blanks();
    const o = operand();
    if (o.error) return o;
    const v = o.value;
    switch (op) {
      case '+': acc = (acc + v) | 0; break;
      case '-': acc = (acc - v) | 0; break;
      case '/':
        if (v === 0) return { error: 'division by zero' };
        acc = Math.trunc(acc / v) | 0;
        break;
      case '%':
        if (v === 0) return { error: 'division by zero' };
        acc = (acc % v) | 0;
        break;
      case '*': {
        const product = Math.imul(acc, v);
        if (product < -32768 || product > 65535) return { error: 'the product is too large' };
        acc = product & 0xFFFF;
        break;
      }
      case '&': acc &= v; break;
      case '|': acc |= v; break;
      case '^': acc ^= v; break;
    }
    blanks();
    const c = text[i];
    if (isEnd(c)) return { value: acc & 0xFFFF };
    if (!OPERATORS.includes(c)) return { error: `unexpected "${text.slice(i)}"` };
    op = c;
    i++;
  }
}

module.exports = { evaluate };
