// Decoding of code page 866, the byte encoding of all of orbasm's messages.
'use strict';

// Bytes 0x80 to 0xFF; bytes below 0x80 are ASCII.
const HIGH_HALF =
  'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ' +
  'абвгдежзийклмноп' +
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧' +
  '╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'рстуфхцчшщъыьэюя' +
  'ЁёЄєЇїЎў°∙·√№¤■\u00a0';

if (HIGH_HALF.length !== 128) throw new Error('CP866 table must have 128 characters');

function decodeCp866(bytes) {
  let out = '';
  for (const b of bytes) out += b < 0x80 ? String.fromCharCode(b) : HIGH_HALF[b - 0x80];
  return out;
}

module.exports = { decodeCp866 };
