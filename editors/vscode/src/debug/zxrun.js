// The debugger's side of zxrun's line protocol: one child process, commands
// answered in order by "ok ..." or "error ..." lines, "stopped ..." lines
// whenever the machine stops, and the other notices (a watch's "frame", a
// listener's "audio", a logpoint's "log"): a line that begins with a notice
// word is never a reply.
'use strict';

const { spawn } = require('node:child_process');
const { EventEmitter } = require('node:events');

class Zxrun extends EventEmitter {
  // Starts the program; emits 'stopped' ({ reason, pc, page, frames }),
  // 'frame' ({ frames, border, screen }: the screen's bytes in base64),
  // 'audio' (the samples in base64), 'log' ({ pc, page, text }), 'exit'
  // (code) and 'error' (when it cannot be started). A watchpoint's stop
  // has its fields too: by, read|write|in|out, value, id.
  constructor(program, args, options = {}) {
    super();
    this.waiting = [];
    this.buffer = '';
    this.exited = false;
    this.child = spawn(program, args, { cwd: options.cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.child.stdout.setEncoding('latin1');
    this.child.stdout.on('data', (data) => this.received(data));
    this.child.stderr.on('data', (data) => { this.stderr += data.toString(); });
    this.child.on('error', (error) => { this.gone(error.message); this.emit('error', error); });
    this.child.on('exit', (code) => { this.gone(this.stderr.trim() || `zxrun ended with status ${code}`); this.emit('exit', code); });
    this.child.stdin.on('error', () => {});
  }

  received(data) {
    this.buffer += data;
    for (let end; (end = this.buffer.indexOf('\n')) >= 0;) {
      const line = this.buffer.slice(0, end).replace(/\r$/, '');
      this.buffer = this.buffer.slice(end + 1);
      if (line.startsWith('stopped ')) {
        const [, reason, ...fields] = line.split(' ');
        const event = { reason };
        for (const field of fields) {
          const [key, value] = field.split('=');
          event[key] = key === 'frames' ? Number(value) : parseInt(value, 16);
        }
        this.emit('stopped', event);
      } else if (line.startsWith('frame ')) {
        const [, frames, border, screen] = line.split(' ');
        this.emit('frame', { frames: Number(frames), border: Number(border), screen });
      } else if (line.startsWith('audio ')) {
        this.emit('audio', line.slice(6));
      } else if (line.startsWith('log ')) {
        const m = /^log pc=([0-9A-F]{4}) page=(\d) ?(.*)$/.exec(line);
        if (m) this.emit('log', { pc: parseInt(m[1], 16), page: Number(m[2]), text: m[3] });
      } else if (this.waiting.length > 0) {
        const { resolve, reject } = this.waiting.shift();
        if (line.startsWith('ok')) resolve(line.slice(3));
        else reject(new Error(line.replace(/^error /, '')));
      }
    }
  }

  gone(why) {
    this.exited = true;
    for (const { reject } of this.waiting.splice(0)) reject(new Error(why));
  }

  // Sends one command; resolves to the text of its "ok" reply.
  send(command) {
    if (this.exited) return Promise.reject(new Error('zxrun is not running'));
    // A line end inside would make the rest a command of its own (a file
    // name "x<LF>quit", say) and every later reply an answer to the wrong one.
    if (/[\r\n]/.test(command)) return Promise.reject(new Error('a command to zxrun is one line: no line end in it'));
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.child.stdin.write(command + '\n');
    });
  }

  // The registers as numbers, by the names of the reply (AF, AF', 7FFD, ...).
  async registers() {
    const registers = {};
    for (const field of (await this.send('regs')).split(' ')) {
      const [key, value] = field.split('=');
      registers[key] = key === 'FRAMES' ? Number(value) : parseInt(value, 16);
    }
    return registers;
  }

  // length bytes from address (wrapping at 0x10000), with their page.
  async memory(address, length, page) {
    const bytes = [];
    let mapped = 0;
    for (let done = 0; done < length;) {
      const n = Math.min(0x1000, length - done);
      const at = (address + done) & 0xFFFF;
      const reply = await this.send(`mem ${hex(at)} ${hex(n)}` + (page === undefined ? '' : ` ${page}`));
      const m = /^page=(\d) ([0-9A-F]*)$/.exec(reply);
      if (!m) throw new Error(`unexpected reply of zxrun: ${reply}`);
      mapped = Number(m[1]);
      for (let i = 0; i < m[2].length; i += 2) bytes.push(parseInt(m[2].slice(i, i + 2), 16));
      done += n;
    }
    return { page: mapped, bytes };
  }

  quit() {
    if (this.exited) return;
    this.child.stdin.end('quit\n');
    setTimeout(() => { if (!this.exited) this.child.kill(); }, 1000).unref();
  }
}

function hex(n) {
  return n.toString(16).toUpperCase();
}

module.exports = { Zxrun };
