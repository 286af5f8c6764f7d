// Worksheets for the web tests: the fixtures of the tree and of the shared
// folder (the folders in FIXTURES that exist), tails to append, records
// built by hand as the tool's own tests build them, and a long sheet.
'use strict';
const fs = require('fs');
const path = require('path');

function record(type, body) {
  const header = Buffer.alloc(4);
  header.writeUInt16LE(type, 0);
  header.writeUInt16LE(body.length, 2);
  return Buffer.concat([header, Buffer.from(body)]);
}
// A record's header alone: a record whose body is missing.
function header(type, length) {
  return record(type, Buffer.alloc(length)).subarray(0, 4);
}
const BOF = record(0, Buffer.from([0x06, 0x04]));
const CELL = record(13, Buffer.from([0xff, 0, 0, 0, 0x2a, 0]));
const END = record(1, Buffer.alloc(0));

// Bytes that are no records: a fixed pseudo-random run.
function garbage(count, seed) {
  const bytes = Buffer.alloc(count);
  for (let i = 0; i < count; ++i) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  return bytes;
}

// A worksheet of `records` records in all (its first and end record
// included), with a tail behind the end.
function longSheet(records) {
  return Buffer.concat([BOF, Buffer.concat(Array(records - 2).fill(CELL)), END,
                        Buffer.from('tail')]);
}

function fixtures() {
  const sheets = [];
  for (const folder of (process.env.FIXTURES || '').split(path.delimiter)) {
    if (!folder || !fs.existsSync(folder))
      continue;
    for (const name of fs.readdirSync(folder).sort())
      if (/\.wk[1s]$/i.test(name))
        sheets.push({ name, bytes: fs.readFileSync(path.join(folder, name)) });
  }
  if (sheets.length === 0)
    throw new Error(`no worksheets in FIXTURES=${process.env.FIXTURES}`);
  return sheets;
}

// The failures of the tool's own table: the input, the lines on standard
// output and the exit code.
const FAILURES = [
  { what: 'a cut inside a header', bytes: Buffer.concat([BOF, Buffer.from([1])]),
    out: ['FAILED - Unexpected EOF'] },
  { what: 'a cut inside a body', bytes: Buffer.concat([BOF, header(2, 10), Buffer.from('abc')]),
    out: ['FAILED - Unexpected EOF'] },
  { what: 'a truncated record', bytes: Buffer.concat([BOF, header(1, 4)]),
    out: ['FAILED - Truncated record'] },
  { what: 'a record too long', bytes: Buffer.concat([BOF, record(2, Buffer.alloc(16385, 0x41)), END]),
    out: ['', 'Ylib error Invalid arguments', 'FAILED - Reading from file'] },
];

module.exports = { BOF, CELL, END, garbage, longSheet, fixtures, FAILURES };
