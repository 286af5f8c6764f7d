// Formatted lines on standard output.
#include "text/y_text.h"

#include "screen/y_screen.h"

namespace {

// The line is cut at 255 characters, the most that Y_PUTS writes.
constexpr std::size_t LINESIZE = 256;

} // namespace

INT Y_VPRINTF(const TEXT *format, const Y_ARG *args, std::size_t count) {
  TEXT line[LINESIZE];
  std::size_t n = Y_ATOBN(line, LINESIZE - 1, format, args, count);
  line[n] = 0;
  return Y_PUTS(line);
}
