// The web worker: prepares a fresh instance of karvo as soon as it starts,
// runs it once on the worksheet that the page posts, posting each frame of
// the screen as it comes and the outcome at the end. The page keeps one
// worker ready ahead of the next pick and ends a worker to cancel its run.
'use strict';

let glyphsPosted = false;
const prepared = karvoPrepare(createKarvo, (looks, cursor, glyphs) => {
  if (!glyphsPosted) {
    postMessage({ glyphs });
    glyphsPosted = true;
  }
  postMessage({ frame: looks, cursor }, [looks.buffer]);
});
prepared.then(() => postMessage({ ready: true }),
              (error) => postMessage({ crashed: String(error) }));

onmessage = async (event) => {
  try {
    const run = karvoRunPrepared(await prepared, event.data.bytes);
    postMessage({ done: run }, [run.bytes.buffer]);
  } catch (error) {
    postMessage({ crashed: String(error) });
  }
};
