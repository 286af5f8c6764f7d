// "FIL", the default device: opens a name on the device that serves the
// format of the open-mode word, and builds text handles from a binary file
// with the text layer on top.
#include "file/y_filing.h"

#include "mem/y_mem.h"

namespace {

// The handle just opened is given up: closed, and the caller's variable
// cleared.
INT ABANDON(HANDLE *out, INT err) {
  Y_CLOSE(*out);
  *out = 0;
  return err;
}

INT OPENBINARY(HANDLE *out, const TEXT *name, UWORD mode) {
  return BFLOPEN(out, name, static_cast<UWORD>(mode & ~Y_OMBINARY));
}

// The layer starts at the file's current position: 0, or the end of a file
// opened to append. A push that fails would leave a binary handle and the
// layer's record behind, so the open fails instead.
INT OPENTEXT(HANDLE *out, const TEXT *name, UWORD mode) {
  if (INT err = BFLOPEN(out, name, static_cast<UWORD>(mode & ~Y_OMTEXT)))
    return err;
  auto *layer = static_cast<TXTLAYER *>(Y_ALLOC(sizeof(TXTLAYER)));
  if (!layer)
    return ABANDON(out, Y_ENOMEM);
  layer->IOCB.HANDLER = TXTHANDLER;
  layer->LINEPOS = 0;
  layer->READPTR = 0;
  layer->ENDPTR = 0;
  LONG position = 0;
  Y_SEEK(*out, Y_SEEKCUR, &position);
  layer->NEXTPOS = position;
  if (INT err = Y_IOW(*out, Y_IOPUSH, Y_PTRARG(layer))) {
    Y_FREE(layer);
    return ABANDON(out, err);
  }
  return 0;
}

INT REFUSE(HANDLE *, const TEXT *, UWORD) { return Y_ENOTSUPP; }

// By format, the open-mode word's bits 0x00F0. The formats above 0x60 go to
// "BFL" unchanged, which then refuses every seek.
const Y_OPENFN BYFORMAT[16] = {
    BFLOPEN,           // 0x00 binary
    OPENBINARY,        // 0x10 binary
    OPENTEXT,          // 0x20 text
    LISTOPEN<DFLOPEN>, // 0x30 directory listing
    REFUSE,            // 0x40
    LISTOPEN<VFLOPEN>, // 0x50 volume listing
    LISTOPEN<NFLOPEN>, // 0x60 node listing
    BFLOPEN,           // 0x70 to 0xF0: kept by "BFL"
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
    BFLOPEN,
};

} // namespace

Y_DENT Y_FILE = {&Y_SFILE, "FIL", nullptr, nullptr, FILOPEN};

INT FILOPEN(HANDLE *out, const TEXT *name, UWORD mode) {
  if (static_cast<INT>(mode) < 0)
    return Y_ENODEV;
  return BYFORMAT[(mode & Y_OMFORMAT) >> 4](out, name, mode);
}
