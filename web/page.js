// The page: takes a worksheet from the file chooser or a drop, runs karvo
// on a copy of its bytes in a fresh web worker, draws the PC's screen from
// the worker's frames, tells the outcome and offers the repaired copy. A
// worker with its program ready waits for each next pick (body's
// data-ready tells when it is), so that a pick starts the run at once.
'use strict';

const MAXBYTES = 256 * 1024 * 1024; // the largest worksheet taken
const COLUMNS = 80;
const ROWS = 25;
const KEPT = 0xffffffff;
// The PC's sixteen colours in its order; index 16, the display's own
// colour, is light grey as foreground and black as background.
const PALETTE = [
  '#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
  '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff',
];
const BOLD = 1, UNDERLINE = 2, BLINK = 4, REVERSE = 8;
const OWN = 16;

const $ = (id) => document.getElementById(id);
const workerUrl = URL.createObjectURL(
  new Blob([$('karvo-worker').textContent], { type: 'text/javascript' }));
let worker = null; // the worker of the run under way
let spare = null; // the worker ready for the next pick
let glyphs = [];
let offered = null; // the URL of the repaired copy on offer

// A look's colours and flags as a style attribute and class names.
function styleOf(look) {
  if (look === KEPT)
    return '';
  const fgIndex = (look >>> 8) & 0xff, bgIndex = (look >>> 16) & 0xff;
  const flags = look >>> 24;
  let fg = fgIndex === OWN ? PALETTE[flags & BOLD ? 15 : 7] : PALETTE[fgIndex];
  let bg = bgIndex === OWN ? PALETTE[0] : PALETTE[bgIndex];
  if (flags & REVERSE)
    [fg, bg] = [bg, fg];
  const classes = [
    flags & BOLD ? 'b' : '', flags & UNDERLINE ? 'u' : '',
    flags & BLINK ? 'k' : '',
  ].filter(Boolean).join(' ');
  return `style="color:${fg};background:${bg}"` +
    (classes ? ` class="${classes}"` : '');
}

function escaped(text) {
  return text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
}

// One row as runs of cells that look alike; the cursor's cell stands alone.
function rowHtml(looks, row, cursor) {
  let html = '';
  let column = 0;
  while (column < COLUMNS) {
    const cell = row * COLUMNS + column;
    const style = styleOf(looks[cell]);
    let text = '';
    do {
      const look = looks[row * COLUMNS + column];
      text += look === KEPT ? ' ' : glyphs[look & 0xff];
      ++column;
    } while (column < COLUMNS && cell !== cursor &&
             row * COLUMNS + column !== cursor &&
             styleOf(looks[row * COLUMNS + column]) === style);
    const cursorClass = cell === cursor ? ' data-cursor class="c"' : '';
    html += `<span ${style}${cursorClass}>${escaped(text)}</span>`;
  }
  return html;
}

function drawFrame(looks, cursor) {
  const rows = [];
  for (let row = 0; row < ROWS; ++row)
    rows.push(rowHtml(looks, row, cursor));
  $('screen').innerHTML = rows.join('\n');
}

function tell(text, failed = false) {
  $('outcome').textContent = text;
  $('outcome').className = failed ? 'failed' : '';
}

function withdrawOffer() {
  if (offered)
    URL.revokeObjectURL(offered);
  offered = null;
  $('download').hidden = true;
}

function offer(bytes, name) {
  offered = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  $('download').href = offered;
  $('download').download = name;
  $('download').hidden = false;
}

function prepareSpare() {
  spare = new Worker(workerUrl);
  document.body.dataset.ready = 'false';
  const mine = spare;
  spare.onmessage = (event) => {
    if (event.data.ready && spare === mine)
      document.body.dataset.ready = 'true';
  };
}

function finish() {
  if (worker) {
    worker.terminate();
    prepareSpare();
  }
  worker = null;
  $('cancel').disabled = true;
}

// What became of the run, in words; the repaired copy when there is one.
function outcome(file, before, done) {
  $('outcome').dataset.runMs = done.ms; // for the benchmark
  if (done.code !== 0) {
    const lines = done.out.concat(done.err).filter((l) => l !== '');
    tell(`${lines.join('\n')}\nkarvo ended with exit code ${done.code}; ` +
         `${file.name} was not changed.`, true);
    return;
  }
  const cut = before - done.bytes.length;
  if (cut === 0) {
    tell(`Nothing to cut: ${file.name} ends with its end record ` +
         'or has none, and is unchanged.');
    return;
  }
  tell(`Repaired: ${cut} bytes cut behind the first end record ` +
       `(${done.bytes.length} bytes kept).`);
  offer(done.bytes, file.name);
}

async function repair(file) {
  finish();
  withdrawOffer();
  if (file.size > MAXBYTES) {
    tell(`${file.name} has ${file.size} bytes: this page takes worksheets ` +
         `of at most ${MAXBYTES} bytes. Nothing was read.`, true);
    return;
  }
  tell(`Repairing ${file.name} ...`);
  worker = spare;
  spare = null;
  $('cancel').disabled = false;
  const mine = worker;
  worker.onmessage = (event) => {
    if (worker !== mine)
      return;
    const m = event.data;
    if (m.glyphs)
      glyphs = m.glyphs;
    else if (m.frame)
      drawFrame(m.frame, m.cursor);
    else if (m.done) {
      finish();
      outcome(file, before, m.done);
    } else if (m.crashed) {
      finish();
      tell(`karvo could not run: ${m.crashed}`, true);
    }
  };
  const bytes = new Uint8Array(await file.arrayBuffer());
  const before = bytes.length;
  if (worker === mine) // not cancelled nor replaced meanwhile
    worker.postMessage({ bytes }, [bytes.buffer]);
}

$('limit').textContent = MAXBYTES.toLocaleString('en');
prepareSpare();
$('pick').addEventListener('change', () => {
  if ($('pick').files.length)
    repair($('pick').files[0]);
});
$('cancel').addEventListener('click', () => {
  finish();
  tell('Cancelled: nothing was changed.');
});
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length)
    repair(e.dataTransfer.files[0]);
});
