// The BIOS (bios.cpp): the timer's interrupt, INT 10h and 11h, the data
// area's video fields and the screen as the program finds it.
#pragma once

#include "ytypes.h"

void BIOS_INSTALL();

// Cells of code 00h in attribute 07h stand for the terminal's own lines: the
// BIOS fills the rows above the cursor with them, and the mirror keeps the
// terminal's text in each until the program writes anything else there
// (00h in 00h included, which the PC shows as a blank).
constexpr UBYTE PC_KEPTCODE = 0x00;
constexpr UBYTE PC_KEPTATTR = 0x07;
