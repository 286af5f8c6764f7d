// Headless Chromium with the page, for the browser tests and the benchmark:
// Debian's chromium found on PATH, driven by playwright-core (no browser of
// its own), with a fresh profile and no network.
'use strict';
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const FLAGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update',
  '--disable-sync',
];

async function openBrowser() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'karvo-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args: FLAGS, acceptDownloads: true, offline: true,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Picks a file (a path, or a name with bytes) as a person would.
function pick(page, file) {
  return page.setInputFiles('#pick', file);
}

// The outcome in words, once the run has one.
async function outcome(page) {
  await page.waitForFunction(() => {
    const text = document.getElementById('outcome').textContent;
    return text !== '' && !text.startsWith('Repairing');
  }, null, { timeout: 120000, polling: 10 });
  return page.textContent('#outcome');
}

// The repaired copy: its suggested name and its bytes.
async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

module.exports = { openBrowser, pick, outcome, download };
