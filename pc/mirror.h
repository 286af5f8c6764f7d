// Interfaces between the modules of the terminal mirror: the drawing
// (mirror.cpp) and the terminal it draws on (mirror_terminal.cpp).
#pragma once

#include <cstddef>
#include <string>

struct MIRROR_TERMINAL {
  int FD = -1; // standard output, a terminal
  int IN = -1; // the same terminal opened for reading its answers
  int HEIGHT = 24, WIDTH = 80;
};
extern MIRROR_TERMINAL MIRROR_TERM;

// Opens the terminal behind standard output, reads its size and makes
// SIGINT, SIGTERM, SIGHUP and SIGQUIT put it right before they end the
// process; false when standard output is no terminal.
bool MIRROR_OPENTERMINAL();
long long MIRROR_NOWNS();
bool MIRROR_WRITEALL(int fd, const char *p, std::size_t n);
void MIRROR_READSIZE();
// Asks the terminal where its cursor stands (0-based, within its size);
// false when it cannot be asked without taking keys typed ahead, or gives
// no answer that fits.
bool MIRROR_QUERYCURSOR(int &row, int &column);
// The bytes that put the terminal right (colours, cursor, place) should the
// process end by a signal from now on.
void MIRROR_SETRESTORE(const std::string &bytes);
