// The host program: runs the DOS program linked with it on the stand-in,
// entered at the library's start-up.
#include "msdos/y_msdos.h"
#include "start/start.h"

int main(int argc, char **argv) { PC_RUN(argc, argv, Y_ENTRY); }
