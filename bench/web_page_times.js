// Times the web page on one worksheet in headless Chromium: the program's
// run in the worker and the whole way from picking the file to the saved
// download, the best of REPEATS each. Prints them as JSON, in seconds.
// Usage: node web_page_times.js PAGE SHEET REPEATS (playwright-core on
// NODE_PATH).
'use strict';
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { openBrowser, pick, outcome, download } = require('../tests/web/browser.js');

(async () => {
  const [page_, sheet, repeats] = process.argv.slice(2);
  const browser = await openBrowser();
  const best = { run: Infinity, pickToDownload: Infinity, bytes: 0 };
  for (let i = 0; i < Number(repeats); ++i) {
    const page = await browser.context.newPage(); // a page as it is opened
    await page.goto(pathToFileURL(path.resolve(page_)).href);
    await page.waitForSelector('body[data-ready=true]'); // as a person picks
    const started = Date.now();
    await pick(page, sheet);
    const said = await outcome(page);
    if (!said.startsWith('Repaired'))
      throw new Error(said);
    const copy = await download(page);
    best.pickToDownload = Math.min(best.pickToDownload, (Date.now() - started) / 1000);
    const runMs = Number(await page.getAttribute('#outcome', 'data-run-ms'));
    best.run = Math.min(best.run, runMs / 1000);
    best.bytes = copy.bytes.length;
    await page.close();
  }
  await browser.close();
  console.log(JSON.stringify(best));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
