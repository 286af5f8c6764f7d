// Dirlist: lists the entries of a directory through the directory device,
// each with its size (or <DIR>) and the time of its last change, then the
// count of files and their bytes.
//
//   DIRLIST [pattern]       the pattern defaults to *.* of the current
//                           directory; a name ending in "\" lists its contents
#include "env/y_env.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "text/y_text.h"

namespace {

const TEXT ALLENTRIES[] = "*.*";

[[noreturn]] void FAIL(const TEXT *what, INT err) {
  TEXT text[Y_ERRSLEN];
  Y_ERRS(text, err);
  Y_PRINTF("DIRLIST: %s: %s", what, static_cast<const TEXT *>(text));
  Y_EXIT(1);
}

// The one word of the command line, or every entry of the current directory.
const TEXT *PATTERN(TEXT *commandLine) {
  Y_GETCOM(commandLine);
  TEXT *word = nullptr;
  struct Y_GETFLG words {};
  words.ARGM = 1;
  words.ARGP = &word;
  INT err = Y_GETFLG(commandLine, "", &words);
  if (err != 0)
    FAIL("usage: DIRLIST [pattern]", err);
  return words.ARGC == 0 ? ALLENTRIES : word;
}

// Shows one entry: name, size or <DIR>, and the calendar time of its last
// change ("no date" when the stamp is no calendar value).
void SHOWENTRY(const TEXT *name, const Y_FINFREC &info) {
  TEXT size[16];
  if (info.ATTRIBUTES & Y_FADIR)
    Y_ATOS(size, "%10s", "<DIR>");
  else
    Y_ATOS(size, "%10D", Y_L(info.SIZE));
  // A packed record's members are read by value, never by address.
  const ULONG seconds = info.TIME;
  Y_DSREC days;
  Y_DTREC when;
  Y_STTODS(&seconds, &days);
  if (seconds == 0 || Y_DSTODT(&days, &when) != 0) {
    Y_PRINTF("%- 12s %s  no date", name, static_cast<const TEXT *>(size));
    return;
  }
  Y_PRINTF("%- 12s %s  %4u-%02u-%02u %02u:%02u:%02u", name,
           static_cast<const TEXT *>(size), static_cast<UINT>(when.YEAR + 1900),
           static_cast<UINT>(when.MONTH + 1), static_cast<UINT>(when.DAY + 1),
           when.HOUR, when.MINUTE, when.SECOND);
}

} // namespace

INT MAIN() {
  Y_INST(&Y_FILE);
  TEXT commandLine[128];
  const TEXT *pattern = PATTERN(commandLine);
  HANDLE listing = 0;
  INT err = Y_OPEN(&listing, pattern, Y_OMDIR);
  if (err != 0)
    FAIL(pattern, err);
  Y_PRINTF("Directory of %s", pattern);
  UINT files = 0;
  ULONG bytes = 0;
  TEXT name[Y_DIRNAMESIZE];
  Y_FINFREC info;
  while ((err = Y_IOW(listing, Y_IOREAD, Y_PTRARG(name), Y_PTRARG(&info))) ==
         0) {
    SHOWENTRY(name, info);
    if (!(info.ATTRIBUTES & Y_FADIR)) {
      ++files;
      bytes += static_cast<ULONG>(info.SIZE);
    }
  }
  if (err != Y_EEOF)
    FAIL(pattern, err);
  Y_PRINTF("%u files, %U bytes", files, Y_UL(bytes));
  Y_CLOSE(listing);
  Y_EXIT(0);
}
