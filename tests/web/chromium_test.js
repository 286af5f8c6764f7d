// The page in headless Chromium, as a person uses it: pick a worksheet,
// watch the count run on the PC's screen, read the outcome, download the
// repaired copy. Usage: node chromium_test.js PAGE (FIXTURES in the
// environment; playwright-core on NODE_PATH).
'use strict';
const assert = require('node:assert');
const { test, before, after } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { openBrowser, pick, outcome, download } = require('./browser.js');
const sheets = require('./sheets.js');

const PAGE = pathToFileURL(path.resolve(process.argv[2])).href;
const MAXBYTES = 256 * 1024 * 1024;
let browser;
const requests = []; // whatever the page asked for beyond itself

before(async () => {
  browser = await openBrowser();
  browser.context.on('request', (r) => {
    if (!/^(file|blob|data):/.test(r.url()))
      requests.push(r.url());
  });
});
after(async () => {
  await browser.close();
  assert.deepStrictEqual(requests, [], 'the page reached for the network');
});

async function freshPage() {
  const page = await browser.context.newPage();
  await page.goto(PAGE);
  return page;
}

const file = (name, bytes) => ({ name, mimeType: 'application/octet-stream', buffer: bytes });

// A long sheet goes to the page from the disk: the test's own channel to
// the browser is slow for megabytes.
const SCRATCH = fs.mkdtempSync(path.join(os.tmpdir(), 'karvo-web-'));
after(() => fs.rmSync(SCRATCH, { recursive: true }));
function onDisk(name, bytes) {
  const where = path.join(SCRATCH, name);
  fs.writeFileSync(where, bytes);
  return where;
}

// Each on a page of its own: a browser holds back the downloads of a page
// that makes many.
test('every fixture with garbage behind it is repaired', async () => {
  const tail = sheets.garbage(4093, 1992);
  for (const { name, bytes } of sheets.fixtures()) {
    const page = await freshPage();
    await pick(page, file(name, Buffer.concat([bytes, tail])));
    assert.match(await outcome(page), /^Repaired: 4093 bytes cut/, name);
    const copy = await download(page);
    assert.strictEqual(copy.name, name);
    assert.ok(copy.bytes.equals(bytes), `${name}: the bytes differ`);
    await page.close();
  }
});

// The count on the screen at each look while the run goes on.
async function watchCounts(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const counts = [];
    const look = () => {
      const m = /Record (\d+)/.exec(document.getElementById('screen').textContent);
      if (m && Number(m[1]) !== counts[counts.length - 1])
        counts.push(Number(m[1]));
      if (document.getElementById('outcome').textContent.startsWith('Repairing'))
        setTimeout(look, 5);
      else
        resolve(counts);
    };
    look();
  }));
}

test('a sheet of 2,000,000 records: the count runs, the copy is cut', async () => {
  const RECORDS = 2000000;
  const sheet = sheets.longSheet(RECORDS);
  const page = await freshPage();
  await pick(page, onDisk('LONG.WK1', sheet));
  const counts = await watchCounts(page);
  assert.match(await outcome(page), /^Repaired: 4 bytes cut/);
  assert.ok(counts.length >= 3, `counts seen: ${counts}`);
  for (let i = 1; i < counts.length; ++i)
    assert.ok(counts[i] > counts[i - 1], `the count grows: ${counts}`);
  assert.strictEqual(counts[counts.length - 1], RECORDS - 1);
  assert.match(await page.textContent('#screen'), /^Karvo V1\.00F \(09\/06\/92\) Copyright/);
  const copy = await download(page);
  assert.ok(copy.bytes.equals(sheet.subarray(0, sheet.length - 4)));
  await page.close();
});

test('a failure shows karvo\'s lines and exit code and offers no file', async () => {
  const page = await freshPage();
  for (const c of sheets.FAILURES) {
    await pick(page, file('BAD.WK1', c.bytes));
    const text = await outcome(page);
    assert.ok(text.includes(c.out.filter((l) => l).join('\n')), `${c.what}: ${text}`);
    assert.match(text, /exit code 1; BAD\.WK1 was not changed/, c.what);
    assert.ok(await page.isHidden('#download'), c.what);
  }
  await page.close();
});

test('a file beyond the limit is refused before it is read', async () => {
  const big = onDisk('HUGE.WK1', '');
  fs.truncateSync(big, MAXBYTES + 1); // sparse: nothing is written
  const page = await freshPage();
  await pick(page, big);
  assert.strictEqual(await page.textContent('#outcome'),
    `HUGE.WK1 has ${MAXBYTES + 1} bytes: this page takes worksheets of at most ` +
    `${MAXBYTES} bytes. Nothing was read.`);
  assert.ok(await page.isHidden('#download'));
  await page.close();
});

test('a run can be cancelled, and the next file runs afresh', async () => {
  const page = await freshPage();
  await pick(page, onDisk('LONG.WK1', sheets.longSheet(2000000)));
  // Cancelled as the first count shows, in the same turn of the page, so
  // that the run is still under way however slow the machine.
  await page.evaluate(() => new Promise((resolve) => {
    const screen = document.getElementById('screen');
    new MutationObserver((_, observer) => {
      if (/Record \d+/.test(screen.textContent)) {
        observer.disconnect();
        document.getElementById('cancel').click();
        resolve();
      }
    }).observe(screen, { childList: true, subtree: true });
  }));
  assert.strictEqual(await page.textContent('#outcome'), 'Cancelled: nothing was changed.');
  assert.ok(await page.isHidden('#download'));
  const sheet = Buffer.concat([sheets.BOF, sheets.CELL, sheets.END, Buffer.from('xy')]);
  await pick(page, file('SMALL.WK1', sheet));
  assert.match(await outcome(page), /^Repaired: 2 bytes cut/);
  assert.match(await page.textContent('#screen'), /Record 2\s*$/m);
  await page.close();
});

// A look word as the display computes it: glyph, foreground, background
// (16: the display's own colour) and flags (1 bold, 2 underline, 4 blink,
// 8 reverse).
const look = (glyph, fg, bg, flags) => (glyph | fg << 8 | bg << 16 | flags << 24) >>> 0;

test('the page draws each look in its colours and flags, and the cursor', async () => {
  const page = await freshPage();
  const cases = [
    { what: 'the own colours', look: look(0x41, 16, 16, 0), color: 'rgb(170, 170, 170)', background: 'rgb(0, 0, 0)', classes: '' },
    { what: 'bold in the own colour is white', look: look(0x41, 16, 16, 1), color: 'rgb(255, 255, 255)', background: 'rgb(0, 0, 0)', classes: 'b' },
    { what: 'blue on red', look: look(0x41, 1, 4, 0), color: 'rgb(0, 0, 170)', background: 'rgb(170, 0, 0)', classes: '' },
    { what: 'reverse', look: look(0x41, 16, 16, 8), color: 'rgb(0, 0, 0)', background: 'rgb(170, 170, 170)', classes: '' },
    { what: 'blinking yellow', look: look(0x41, 14, 16, 4), color: 'rgb(255, 255, 85)', background: 'rgb(0, 0, 0)', classes: 'k' },
    { what: 'underlined', look: look(0x41, 16, 16, 2), color: 'rgb(170, 170, 170)', background: 'rgb(0, 0, 0)', classes: 'u' },
  ];
  const CURSOR = 2 * 80 + 5;
  const drawn = await page.evaluate(([looks, cursor]) => {
    glyphs = Array.from({ length: 256 }, (_, c) => String.fromCharCode(c));
    const frame = new Uint32Array(2000).fill(0x00101020); // blanks
    looks.forEach((l, row) => { frame[row * 80] = l; });
    drawFrame(frame, cursor);
    for (const blinking of document.getAnimations()) { // as at its start
      blinking.pause();
      blinking.currentTime = 0;
    }
    // Each cell's span, by walking the rows' spans.
    const spanOf = [];
    for (const span of document.querySelectorAll('#screen span'))
      for (const _ of span.textContent)
        spanOf.push(span);
    const styleAt = (cell) => {
      const cs = getComputedStyle(spanOf[cell]);
      return { color: cs.color, background: cs.backgroundColor,
               classes: spanOf[cell].className };
    };
    const cursorSpan = document.querySelector('#screen [data-cursor]');
    return {
      styles: looks.map((_, row) => styleAt(row * 80)),
      cells: spanOf.length,
      cursorCell: spanOf.indexOf(cursorSpan),
      cursorCells: cursorSpan.textContent.length,
    };
  }, [cases.map((c) => c.look), CURSOR]);
  cases.forEach((c, i) => assert.deepStrictEqual(drawn.styles[i],
    { color: c.color, background: c.background, classes: c.classes }, c.what));
  assert.strictEqual(drawn.cells, 2000);
  assert.deepStrictEqual([drawn.cursorCell, drawn.cursorCells], [CURSOR, 1]);
  await page.close();
});

test('a worksheet dropped on the page is repaired', async () => {
  const page = await freshPage();
  const sheet = Buffer.concat([sheets.BOF, sheets.END]);
  const dropped = await page.evaluateHandle((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'DROPPED.WK1'));
    return transfer;
  }, [...Buffer.concat([sheet, Buffer.from('zzz')])]);
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: dropped });
  assert.match(await outcome(page), /^Repaired: 3 bytes cut/);
  const copy = await download(page);
  assert.strictEqual(copy.name, 'DROPPED.WK1');
  assert.ok(copy.bytes.equals(sheet));
  await page.close();
});

test('a sheet with nothing to cut is said to be unchanged, no copy offered', async () => {
  const page = await freshPage();
  for (const [name, bytes] of [
    ['WHOLE.WK1', Buffer.concat([sheets.BOF, sheets.CELL, sheets.END])],
    ['NOEND.WK1', Buffer.concat([sheets.BOF, sheets.CELL])]]) {
    await pick(page, file(name, bytes));
    const said = await outcome(page);
    assert.ok(said.startsWith(`Nothing to cut: ${name} `) && said.endsWith(' is unchanged.'), said);
    assert.ok(await page.isHidden('#download'), name);
  }
  await page.close();
});
