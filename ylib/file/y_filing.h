// Inside the filing subsystem: what its modules share and the callers of
// y_file.h need not see: the DOS call, the glue of the listing devices, and
// the text layer's record.
#pragma once

#include "file/y_file.h"
#include "io/y_io.h"
#include "ydos.h"

// The prefix of the one node there is.
inline constexpr TEXT LOCALNODE[] = "LOC::";

// A DOS function through the gateway: AH = function, AL and the other
// registers as regs holds them. 0, or the library error.
inline INT FILEDOS(DOSFN function, Y_REGS &regs) {
  Y_DOSFN(regs, function);
  return Y_INTMS(&regs, &regs);
}

// The DOS path of a parsed specification: what follows its node prefix.
inline const TEXT *DOSPATH(const TEXT *spec, const UBYTE *lengths) {
  return spec + lengths[Y_FLNODE];
}

// ---- Listing devices -------------------------------------------------------

// The open routine of a listing device's entry: the open-mode word is not
// passed on.
template <INT (*OPEN)(HANDLE *, const TEXT *)>
INT LISTOPEN(HANDLE *out, const TEXT *name, UWORD) {
  return OPEN(out, name);
}

// A listing device's handler: a read request is completed by read (the
// device's record; ARG1, the buffer for the entry's name; ARG2, the record
// that describes the entry, or null); every other service is the root's.
template <class R, class I>
INT LISTSERVE(Y_IOCB *record, Y_IOREQ *request, INT (*read)(R *, TEXT *, I *)) {
  if (request->SERVICE != Y_IOREAD)
    return Y_IOROOT(record, request);
  return Y_IOCOMPLETE(request, read(reinterpret_cast<R *>(record),
                                    Y_ARGPTR<TEXT>(request->ARG1),
                                    Y_ARGPTR<I>(request->ARG2)));
}

// ---- Text layer ------------------------------------------------------------

// The text layer's record, pushed on a binary file handle.
constexpr UINT TXTBUFSIZE = 1024;
struct Y_PACKED TXTLAYER {
  Y_IOCB IOCB;
  LONG NEXTPOS;  // file offset of the next byte a line read consumes
  LONG LINEPOS;  // file offset of the last line read or written
  UWORD READPTR; // the next unread byte of TXTBUF (data-segment offset)
  UWORD ENDPTR;  // one past the last valid byte; equal to READPTR: empty
  TEXT TXTBUF[TXTBUFSIZE]; // read-ahead
};
INT TXTHANDLER(Y_IOCB *record, Y_IOREQ *request);
