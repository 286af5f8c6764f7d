// The stand-in as the host sees it: the loader and the hooks of tests.
#pragma once

#include "ytypes.h"

#include <functional>

// The program's entry, entered with ES = the program prefix segment.
typedef void (*PC_ENTRY)(UWORD es);

// Builds the machine from the settings and the host's arguments and
// environment, loads the program and enters it at `entry`. Does not
// return: the program ends through DOS, which ends the host process (an
// entry that returns ends as INT 20h at the prefix's start does, with exit
// code 0).
[[noreturn]] void PC_RUN(int argc, char **argv, PC_ENTRY entry);

// A simulated hardware interrupt: `isr` runs at the `after`-th busy-wait
// turn from now (or later) while interrupts are enabled.
void PC_RAISE(std::function<void()> isr, unsigned after = 0);

// Called right before the host process ends, with the DOS exit code.
void PC_ONTERMINATE(std::function<void(int)> hook);

// Makes DOS report version major.minor from here on, as if YPC_DOS had set
// it: a test's way to versions under which the library does not start.
void PC_SETDOSVERSION(UBYTE major, UBYTE minor);
