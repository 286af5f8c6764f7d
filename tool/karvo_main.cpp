// karvo's host program. It answers the host's usual questions, --help and
// --version (each as the only word), on the host itself; every other command
// line goes to the DOS program on the stand-in, which reads it as DOS would.
#include "msdos/y_msdos.h"
#include "start/start.h"
#include "version.h"

#include <cstdio>
#include <cstring>

namespace {

const char HELP[] =
    "Usage: karvo FILE\n"
    "Repairs the Lotus 1-2-3 worksheet FILE (WK1 format): cuts the file right\n"
    "behind its first end record, discarding whatever followed it.\n"
    "\n"
    "FILE is a DOS name, completed with .WK1 when it has no extension, or a\n"
    "path to a host file.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the file now ends with its end record (or had none\n"
    "and was left as it was); 1 on a failure, explained on standard output,\n"
    "or a command line refused, explained on standard error.\n"
    "\n"
    "The manual: man karvo.\n";

void PRINTVERSION() {
  std::printf("Karvo %s\n"
              "karvo " KARVO_PROJECT_VERSION
              ", for Linux over a stand-in for DOS\n"
              "Copyright (c) 2027 The Karvo developers; MIT licence.\n",
              KARVO_VERSION);
}

// Whether `word` is a host option; if so it has been answered.
bool ANSWERED(const char *word) {
  if (std::strcmp(word, "--help") == 0)
    std::fputs(HELP, stdout);
  else if (std::strcmp(word, "--version") == 0)
    PRINTVERSION();
  else
    return false;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && ANSWERED(argv[1]))
    return std::fflush(stdout) == 0 ? 0 : 1;
  PC_RUN(argc, argv, Y_ENTRY);
}
