// The adapter's side of the Spectrum panel: the custom requests that watch
// the machine (its frames, and its beeper when the panel is not muted),
// press its keys, insert a tape and save a snapshot, and the events that
// carry zxrun's frame and audio notices to the editor. What the panel asks
// for before zxrun runs is given to it as soon as it does.
// @ts-check
'use strict';

const { Event } = require('@vscode/debugadapter');

const KEY_COMMAND = /^key [A-Z0-9]+ (down|up)$/;

class SpectrumMachine {
  /** @param {(event: Event) => void} sendEvent */
  constructor(sendEvent) {
    this.sendEvent = sendEvent;
    /** @type {import('./zxrun').Zxrun | null} */
    this.machine = null;
    this.watch = false;
    this.sound = false;
  }

  // zxrun has started (and loaded the program): it gets the watch asked for so far.
  /** @param {import('./zxrun').Zxrun} machine */
  async attach(machine) {
    this.machine = machine;
    machine.on('frame', (frame) => this.sendEvent(new Event('spectrumFrame', frame)));
    machine.on('audio', (samples) => this.sendEvent(new Event('spectrumAudio', { samples })));
    await this.apply();
  }

  async apply() {
    if (!this.machine) return;
    await this.machine.send(`watch ${this.watch ? 'on' : 'off'}`);
    await this.machine.send(`listen ${this.watch && this.sound ? 'on' : 'off'}`);
  }

  // A custom request of the panel: its reply's body, or undefined when the
  // command is none of the panel's.
  /**
   * @param {string} command
   * @param {any} args
   */
  async request(command, args = {}) {
    switch (command) {
      case 'spectrumWatch':
        this.watch = Boolean(args.on);
        this.sound = Boolean(args.sound);
        await this.apply();
        return {};
      case 'spectrumKeys': {
        const commands = Array.isArray(args.commands) ? args.commands : [];
        const wrong = commands.find((c) => !KEY_COMMAND.test(c));
        if (wrong !== undefined) throw new Error(`not a key command: ${wrong}`);
        for (const line of commands) await this.running().send(line);
        return { held: (await this.running().send('keys')).trim() };
      }
      case 'spectrumTape':
        if (!args.eject && !args.file) throw new Error('spectrumTape needs a file or eject');
        return { text: await this.running().send(args.eject ? 'tape eject' : `tape ${args.file}`) };
      case 'spectrumSave':
        if (!args.file) throw new Error('spectrumSave needs a file');
        await this.running().send(`save ${args.file}`);
        return {};
      default:
        return undefined;
    }
  }

  running() {
    if (!this.machine || this.machine.exited) throw new Error('The Spectrum is not running.');
    return this.machine;
  }
}

module.exports = { SpectrumMachine };
