// Textcopy: copies a text file to the console line by line, both through
// the text layer: each line is read without its end (CR LF, LF, CR, or the
// end of the file) and written with CR LF.
//
//   TEXTCOPY file
#include "env/y_env.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "text/y_text.h"

namespace {

const TEXT CONSOLE[] = "CON";

HANDLE INPUT;
HANDLE OUTPUT;

// The failure goes to the console as one line, after the lines copied.
[[noreturn]] void FAIL(const TEXT *what, INT err) {
  TEXT text[Y_ERRSLEN];
  Y_ERRS(text, err);
  Y_CLOSE(INPUT);
  Y_CLOSE(OUTPUT);
  Y_PRINTF("TEXTCOPY: %s: %s", what, static_cast<const TEXT *>(text));
  Y_EXIT(1);
}

// The one word of the command line, the name of the file to copy.
const TEXT *FILENAME(TEXT *commandLine) {
  Y_GETCOM(commandLine);
  TEXT *word = nullptr;
  struct Y_GETFLG words {};
  words.ARGM = 1;
  words.ARGP = &word;
  INT err = Y_GETFLG(commandLine, "", &words);
  if (err == 0 && words.ARGC == 0)
    err = Y_EARGS;
  if (err != 0)
    FAIL("usage: TEXTCOPY file", err);
  return word;
}

void WRITELINE(const TEXT *line, INT length) {
  INT err = Y_WRITE(OUTPUT, line, length);
  if (err != 0)
    FAIL(CONSOLE, err);
}

} // namespace

INT MAIN() {
  Y_INST(&Y_FILE);
  TEXT commandLine[128];
  const TEXT *name = FILENAME(commandLine);
  INT err = Y_OPEN(&INPUT, name, Y_OMOPEN | Y_OMTEXT);
  if (err != 0)
    FAIL(name, err);
  err = Y_OPEN(&OUTPUT, CONSOLE, Y_OMOPEN | Y_OMTEXT | Y_OMWRITE);
  if (err != 0)
    FAIL(CONSOLE, err);
  TEXT line[Y_MAXLINE];
  INT length = 0;
  while ((length = Y_READ(INPUT, line, Y_MAXLINE)) >= 0)
    WRITELINE(line, length);
  if (length != Y_EEOF)
    FAIL(name, length); // a line longer than Y_MAXLINE, or a failed read
  Y_CLOSE(INPUT);
  Y_CLOSE(OUTPUT);
  Y_EXIT(0);
}
