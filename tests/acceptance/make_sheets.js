// Writes the acceptance worksheets with the xlsx package, an independent
// spreadsheet writer: node make_sheets.js MODULEDIR OUTDIR.
// The content is fixed, so every run writes the same bytes.
'use strict';
const path = require('path');
const [moduleDir, outDir] = process.argv.slice(2);
const XLSX = require(path.resolve(moduleDir, 'node_modules', 'xlsx'));

// The writer emits formulas as their cached values (type 'n' or 's').
function withFormulas() {
  const rows = [['Item', 'Price', 'Qty', 'Total']];
  for (let r = 2; r <= 21; ++r)
    rows.push([`item ${r - 1}`, 1.25 * r, r % 7, null]);
  const ws = XLSX.utils.aoa_to_sheet(rows);
  for (let r = 2; r <= 21; ++r)
    ws[`D${r}`] = {t: 'n', f: `B${r}*C${r}`, v: 1.25 * r * (r % 7)};
  ws['D22'] = {t: 'n', f: 'SUM(D2:D21)', v: 0};
  for (let r = 2; r <= 21; ++r) ws['D22'].v += ws[`D${r}`].v;
  ws['A22'] = {t: 's', f: '"total"', v: 'total'};
  return ws;
}

function numbers() {
  const values = [0, 1, -1, 32767, -32768, 32768, -32769, 0.5, -2.75,
                  1e300, -1e-300, 3.141592653589793, 65536, 2147483647,
                  123456789.125, 1 / 3];
  return XLSX.utils.aoa_to_sheet(values.map((v, i) => [i, v, -v, v * 2]));
}

function labels() {
  const rows = [
    ['plain', 'with, comma', 'with "quotes"', ''],
    ['Zurich and Zürich', 'x'.repeat(239), 'y'.repeat(300), ' leading'],
    ['TRUE', true, false, 'trailing '],
    ['1234', '=A1', "'quoted", '^caret'],
  ];
  return XLSX.utils.aoa_to_sheet(rows);
}

// Up to the last row a WK1 sheet has, three cells in each.
function manyRows() {
  const rows = [];
  for (let r = 0; r < 8192; ++r)
    rows.push([r, r * 0.001 + 40000, `row ${r}`]);
  return XLSX.utils.aoa_to_sheet(rows);
}

function sparse() {
  const ws = {};
  ws['A1'] = {t: 's', v: 'top left'};
  ws['M40'] = {t: 'n', v: 12};
  ws['IV8192'] = {t: 'n', v: 99.5};
  ws['!ref'] = 'A1:IV8192';
  return ws;
}

const SHEETS = {
  'XFORMULA.WK1': withFormulas,
  'XNUMBERS.WK1': numbers,
  'XLABELS.WK1': labels,
  'XROWS.WK1': manyRows,
  'XSPARSE.WK1': sparse,
};

for (const [name, build] of Object.entries(SHEETS)) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, build(), 'Sheet1');
  XLSX.writeFile(wb, path.join(outDir, name), {bookType: 'wk1'});
}
console.log(`xlsx ${XLSX.version} wrote ${Object.keys(SHEETS).join(' ')}`);
