// One run of karvo on a worksheet's bytes, in a fresh instance of the
// program: the bytes go under a fixed DOS name into the instance's own file
// system, karvo repairs them there, and what it left is read back. The web
// worker and the node tests run karvo through this alone.
'use strict';

const KARVO_DIR = '/sheet';
const KARVO_NAME = 'SHEET.WK1'; // given to karvo as SHEET
const KARVO_COLUMNS = 80;
const KARVO_ROWS = 25;
const KARVO_KEPT = 0xffffffff; // a cell the display shows as the page's own

// A fresh instance of the program, made ready to run once. `onFrame(looks,
// cursor, glyphs)` receives each frame of the screen: the looks of the 2000
// cells, the cursor's cell or -1, and the text of each code page 850 code.
async function karvoPrepare(createKarvo, onFrame = () => {}) {
  const out = [];
  const err = [];
  const karvo = await createKarvo({
    print: (line) => out.push(line.replace(/\r$/, '')),
    printErr: (line) => err.push(line.replace(/\r$/, '')),
    onFrame: (looks, cursor) => onFrame(looks, cursor, karvo.glyphs),
    // The end of the program ends the run, not the process or the worker.
    quit: (status, toThrow) => {
      throw toThrow;
    },
  });
  return { karvo, out, err };
}

// Runs a prepared instance on `bytes` (a Uint8Array), which become the
// file's: the caller leaves them as they are. Resolves to the exit code, the
// lines of standard output and error, the file's bytes afterwards and the
// milliseconds that the program ran.
function karvoRunPrepared({ karvo, out, err }, bytes) {
  karvo.FS.mkdir(KARVO_DIR);
  karvo.FS.chdir(KARVO_DIR);
  karvo.FS.writeFile(KARVO_NAME, bytes, { canOwn: true });
  const file = cutInPlace(karvo.FS.lookupPath(KARVO_NAME).node);
  const started = performance.now();
  const code = karvo.callMain(['SHEET']);
  const ms = performance.now() - started;
  return { code, out, err, bytes: contentsOf(file), ms };
}

// The file's node keeps the very bytes that it was given. A cut makes it a
// shorter view of them, where the file system would copy all it keeps into
// new storage; growing, and every other change, go as before.
function cutInPlace(node) {
  const ops = node.node_ops;
  node.node_ops = Object.assign({}, ops, {
    setattr(target, attr) {
      if (!target.contents || attr.size === undefined || attr.size > target.usedBytes)
        return ops.setattr(target, attr);
      target.contents = target.contents.subarray(0, attr.size);
      target.usedBytes = attr.size;
      const rest = Object.assign({}, attr);
      delete rest.size;
      return ops.setattr(target, rest);
    },
  });
  return node;
}

// What the file holds, as a view of its storage rather than a copy.
function contentsOf(node) {
  return node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
}

async function karvoRun(createKarvo, bytes, onFrame) {
  return karvoRunPrepared(await karvoPrepare(createKarvo, onFrame), bytes);
}

// The screen of a frame as 25 lines of text, trailing blanks dropped.
function karvoScreenText(looks, glyphs) {
  const lines = [];
  for (let row = 0; row < KARVO_ROWS; ++row) {
    let line = '';
    for (let column = 0; column < KARVO_COLUMNS; ++column) {
      const look = looks[row * KARVO_COLUMNS + column];
      line += look === KARVO_KEPT ? ' ' : glyphs[look & 0xff];
    }
    lines.push(line.trimEnd());
  }
  return lines;
}

if (typeof module !== 'undefined')
  module.exports = { karvoRun, karvoScreenText };
