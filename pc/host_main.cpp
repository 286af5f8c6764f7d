// The host program: runs the DOS program linked with it on the stand-in.
#include "pc_host.h"

int main(int argc, char **argv) { PC_RUN(argc, argv); }
