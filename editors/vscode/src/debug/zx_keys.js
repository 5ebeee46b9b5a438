// The PC keyboard as the Spectrum's: which Spectrum keys each key of the
// browser holds down (by its physical key, event.code, so that Shift+1 is
// still the key 1), and the zxrun key commands that a press or a release
// gives. A Spectrum key is down while any browser key that holds it is down.
'use strict';

// event.code -> the Spectrum keys it holds (zxrun's names).
const KEYS = new Map([
  ['Enter', ['ENTER']], ['NumpadEnter', ['ENTER']], ['Space', ['SPACE']],
  ['ShiftLeft', ['CAPS']], ['ShiftRight', ['CAPS']],
  ['ControlLeft', ['SYMBOL']], ['ControlRight', ['SYMBOL']], ['AltLeft', ['SYMBOL']], ['AltRight', ['SYMBOL']],
  // The cursor keys and DELETE of the Spectrum's own editor: CAPS SHIFT with 5 to 8 and 0.
  ['ArrowLeft', ['CAPS', '5']], ['ArrowDown', ['CAPS', '6']], ['ArrowUp', ['CAPS', '7']], ['ArrowRight', ['CAPS', '8']],
  ['Backspace', ['CAPS', '0']],
]);
for (let c = 65; c <= 90; c++) KEYS.set(`Key${String.fromCharCode(c)}`, [String.fromCharCode(c)]);
for (let d = 0; d <= 9; d++) {
  KEYS.set(`Digit${d}`, [String(d)]);
  KEYS.set(`Numpad${d}`, [String(d)]);
}

// The keys in the order of the Spectrum's half-rows, for the key strip.
const ORDER = ['CAPS', 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F', 'G', 'Q', 'W', 'E', 'R', 'T', '1', '2', '3', '4', '5',
  '0', '9', '8', '7', '6', 'P', 'O', 'I', 'U', 'Y', 'ENTER', 'L', 'K', 'J', 'H', 'SPACE', 'SYMBOL', 'M', 'N', 'B'];

// The Spectrum keys of a browser key, or null when it has none.
function spectrumKeysOf(code) {
  return KEYS.get(code) || null;
}

// Whether the panel keeps a key event from the editor: while a session runs,
// the keys that the Spectrum has and every Ctrl or Alt combination (SYMBOL
// SHIFT with a key, never an editor shortcut); other keys (F5, F10, Escape)
// reach the editor. With no session there is no machine to type into, and
// every key reaches the editor (Ctrl+P, Ctrl+Shift+P) from a focused panel.
function keptFromEditor(event, running) {
  return Boolean(running) && (spectrumKeysOf(event.code) !== null || Boolean(event.ctrlKey || event.altKey));
}

class KeyMapper {
  constructor() {
    /** @type {Map<string, string[]>} browser key -> Spectrum keys, while it is down */
    this.down = new Map();
  }

  // The Spectrum keys down now, in the order of the half-rows.
  held() {
    const all = new Set([...this.down.values()].flat());
    return ORDER.filter((k) => all.has(k));
  }

  // The commands that take the machine from the keys held before to those held now.
  changes(before) {
    const now = this.held();
    return [
      ...before.filter((k) => !now.includes(k)).map((k) => `key ${k} up`),
      ...now.filter((k) => !before.includes(k)).map((k) => `key ${k} down`),
    ];
  }

  // A browser event { type: 'keydown' | 'keyup', code }: the zxrun commands it gives.
  event({ type, code }) {
    const keys = spectrumKeysOf(code);
    if (!keys) return [];
    const before = this.held();
    if (type === 'keydown') this.down.set(code, keys);
    else if (type === 'keyup') this.down.delete(code);
    return this.changes(before);
  }

  // Every key let go (the panel lost the focus, or the session ended).
  releaseAll() {
    const before = this.held();
    this.down.clear();
    return this.changes(before);
  }
}

module.exports = { KeyMapper, spectrumKeysOf, keptFromEditor };
