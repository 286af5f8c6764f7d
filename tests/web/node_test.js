// Karvo compiled for the web page, run in node as the page's worker runs it:
// real worksheets with tails come back byte for byte, the failures of the
// tool's table end as the native tool ends them and change nothing, and the
// screen's frames come while the program runs, with a growing count.
// Usage: node node_test.js KARVO_JS RUN_JS (FIXTURES, and KARVO_NATIVE for
// the native tool, in the environment).
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const sheets = require('./sheets.js');

const createKarvo = require(path.resolve(process.argv[2]));
const { karvoRun, karvoScreenText } = require(path.resolve(process.argv[3]));

const TAILS = [
  ['random bytes', () => sheets.garbage(4093, 1992)],
  ['a second copy', (sheet) => sheet],
  ['a partial header', () => Buffer.from([0x0d, 0x00, 0x07])],
];

test('every fixture with a tail comes back byte for byte', async () => {
  for (const { name, bytes } of sheets.fixtures())
    for (const [tail, make] of TAILS) {
      const run = await karvoRun(createKarvo, Buffer.concat([bytes, make(bytes)]));
      const what = `${name} with ${tail}`;
      assert.strictEqual(run.code, 0, what);
      assert.deepStrictEqual(run.out, [], what);
      assert.ok(Buffer.from(run.bytes).equals(bytes), `${what}: the bytes differ`);
    }
});

// The native tool's exit code and lines on the same bytes, in a scratch
// directory of its own.
function runNative(karvo, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'karvo-web-'));
  try {
    fs.writeFileSync(path.join(dir, 'SHEET.WK1'), bytes);
    try {
      const out = execFileSync(karvo, ['SHEET'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
      return { code: 0, out: out.toString('latin1') };
    } catch (e) {
      return { code: e.status, out: e.stdout.toString('latin1') };
    }
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

const NATIVE = process.env.KARVO_NATIVE;

test('failures end with the native lines and exit code and change nothing', async (t) => {
  if (!NATIVE || !fs.existsSync(NATIVE))
    t.diagnostic(`no native tool at KARVO_NATIVE=${NATIVE}: compared with the table alone`);
  for (const c of sheets.FAILURES) {
    const input = Buffer.from(c.bytes);
    const run = await karvoRun(createKarvo, input);
    assert.strictEqual(run.code, 1, c.what);
    assert.deepStrictEqual(run.out, c.out, c.what);
    assert.ok(input.equals(c.bytes), `${c.what}: the input was written`);
    assert.ok(Buffer.from(run.bytes).equals(c.bytes), `${c.what}: the file was changed`);
    if (NATIVE && fs.existsSync(NATIVE)) {
      const native = runNative(NATIVE, c.bytes);
      assert.strictEqual(run.code, native.code, c.what);
      assert.strictEqual(run.out.map((l) => l + '\r\n').join(''), native.out, c.what);
    }
  }
});

test('frames come while the program runs, the count growing', async () => {
  const RECORDS = 1000000;
  const counts = [];
  let screen = [];
  const run = await karvoRun(createKarvo, sheets.longSheet(RECORDS), (looks, cursor, glyphs) => {
    screen = karvoScreenText(looks, glyphs);
    const m = /^Record (\d+)$/.exec(screen[2]);
    if (m)
      counts.push(Number(m[1]));
  });
  assert.strictEqual(run.code, 0);
  assert.strictEqual(screen[0], 'Karvo V1.00F (09/06/92) Copyright (c) 1992 the Karvo authors');
  assert.strictEqual(screen[2], `Record ${RECORDS - 1}`, 'the last frame shows the last count');
  assert.ok(counts.length >= 3, `frames with a count: ${counts}`);
  for (let i = 1; i < counts.length; ++i)
    assert.ok(counts[i] > counts[i - 1], `the count grows: ${counts}`);
  assert.ok(counts[0] < RECORDS - 1, `the first frames came before the end: ${counts}`);
});
