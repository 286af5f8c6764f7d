// The web worker: runs karvo once on the worksheet that the page posts,
// posting each frame of the screen as it comes and the outcome at the end.
// The page starts a fresh worker for each run and ends it to cancel one.
'use strict';

onmessage = async (event) => {
  let glyphsPosted = false;
  const onFrame = (looks, cursor, glyphs) => {
    if (!glyphsPosted) {
      postMessage({ glyphs });
      glyphsPosted = true;
    }
    postMessage({ frame: looks, cursor }, [looks.buffer]);
  };
  const started = performance.now();
  try {
    const run = await karvoRun(createKarvo, event.data.bytes, onFrame);
    const runMs = performance.now() - started;
    postMessage({ done: { ...run, runMs } }, [run.bytes.buffer]);
  } catch (error) {
    postMessage({ crashed: String(error) });
  }
};
