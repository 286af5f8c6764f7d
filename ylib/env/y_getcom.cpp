// The command tail from the program prefix.
#include "env/y_env.h"

#include "msdos/y_msdos.h"
#include "pc.h"
#include "str/y_str.h"
#include "ydos.h"

namespace {

// The most tail bytes the prefix can hold; a larger length byte is cut to
// it, so that the caller's 128 bytes always suffice.
constexpr UWORD TAILROOM = PSP_SIZE - PSP_TAIL;

UWORD TAILSIZE() {
  auto *length = static_cast<const UBYTE *>(PC_REALPTR(Y_PSP, PSP_TAILLEN, 1));
  if (!length)
    return 0;
  return *length < TAILROOM ? *length : TAILROOM;
}

} // namespace

void Y_GETCOM(TEXT *buffer) {
  UWORD n = TAILSIZE();
  auto *tail = static_cast<const TEXT *>(PC_REALPTR(Y_PSP, PSP_TAIL, n));
  if (!tail) {
    *buffer = 0;
    return;
  }
  *Y_BCPY(buffer, tail, n) = 0;
}
