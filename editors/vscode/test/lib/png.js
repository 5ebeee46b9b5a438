// zxrun's PNG images as tests read them: the palette index of every pixel
// (4 bits each, every row with filter 0) and the palette.
'use strict';
const assert = require('node:assert');
const zlib = require('node:zlib');

function pngIndices(png) {
  const chunks = {};
  for (let at = 8; at < png.length;) {
    const n = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    chunks[type] = Buffer.concat([chunks[type] || Buffer.alloc(0), png.subarray(at + 8, at + 8 + n)]);
    at += 12 + n;
  }
  const width = chunks.IHDR.readUInt32BE(0);
  const height = chunks.IHDR.readUInt32BE(4);
  assert.strictEqual(chunks.IHDR[8], 4);
  const raw = zlib.inflateSync(chunks.IDAT);
  const stride = 1 + width / 2;
  const rows = [];
  for (let y = 0; y < height; y++) {
    assert.strictEqual(raw[y * stride], 0, 'filter');
    const row = [];
    for (let x = 0; x < width; x++) row.push((raw[y * stride + 1 + (x >> 1)] >> (x & 1 ? 0 : 4)) & 15);
    rows.push(row);
  }
  return { width, height, rows, palette: chunks.PLTE };
}

module.exports = { pngIndices };
