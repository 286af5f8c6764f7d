// The machine inside a fuzz target's own process: the stand-in's memory,
// processor and DOS built from the settings, the library's data segment
// and heap laid out as the start-up lays them out, and the file device
// list installed. Drive C: is the host directory current when it is built.
#pragma once

#include "dos/dos.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "machine/machine.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "start/start.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// A property of the target that must hold: the run stops at once when it
// does not.
inline void FUZZ_CHECK(bool holds) {
  if (!holds)
    __builtin_trap();
}

inline void FUZZ_STARTMACHINE() {
  std::string error;
  if (!PC_LOADSETTINGS(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  PC_RESETMEMORY();
  PC_RESETCPU();
  PC_RESETPORTS();
  DOS_INSTALL();
  Y_DSEG = static_cast<UBYTE *>(PC_REALPTR(PC_DS(), 0, 0x10000));
  Y_POKEW(0, Y_NPTRVALUE);
  Y_DOS = static_cast<UWORD>(PC_CONFIG().DOSMAJOR | PC_CONFIG().DOSMINOR << 8);
  constexpr UWORD HEAPEND = 0xF000; // a stack's room above it
  Y_AINIT(Y_DPTR(Y_STATICTOP), Y_DPTR(HEAPEND));
  Y_INST(&Y_FILE);
}
