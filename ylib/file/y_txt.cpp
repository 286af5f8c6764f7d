// The text layer: pushed on a binary file handle, it reads one line per read
// request through a read-ahead buffer, writes one line per write request
// with CR LF behind it, and positions by line starts.
#include "file/y_filing.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

constexpr UBYTE CR = 13;
constexpr UBYTE LF = 10;
constexpr UBYTE CTRLZ = 26;
constexpr UBYTE PAIRSUM = CR + LF; // a line end's partner is PAIRSUM - it

// Requests issued on the layer's own record go to the record below it.
HANDLE BELOW(const TXTLAYER *t) { return Y_IOHANDLE(t); }

bool EMPTY(const TXTLAYER *t) { return t->READPTR == t->ENDPTR; }

UBYTE PEEK(const TXTLAYER *t) { return *Y_DPTR<UBYTE>(t->READPTR); }

UBYTE TAKE(TXTLAYER *t) {
  UBYTE c = PEEK(t);
  t->READPTR = static_cast<UWORD>(t->READPTR + 1);
  t->NEXTPOS = t->NEXTPOS + 1;
  return c;
}

// The count read, or the error; on neither bytes nor success the buffer
// stays as it was.
INT TXTFILL(TXTLAYER *t) {
  INT count = Y_READ(BELOW(t), t->TXTBUF, static_cast<INT>(TXTBUFSIZE));
  if (count > 0) {
    t->READPTR = Y_OFF(t->TXTBUF);
    t->ENDPTR = static_cast<UWORD>(t->READPTR + count);
  }
  return count;
}

// 0 when a byte waits in TXTBUF, after a refill if it was empty; else -36
// at the end of the data (also when the layer below delivers no bytes) or
// the error of the layer below.
INT AHEAD(TXTLAYER *t) {
  if (!EMPTY(t))
    return 0;
  INT count = TXTFILL(t);
  if (count < 0)
    return count;
  return count == 0 ? Y_EEOF : 0;
}

// A CR or LF was taken: the partner that may follow it belongs to the same
// line end. The end of the file behind it completes the line.
INT LINEEND(TXTLAYER *t, UBYTE c, INT result) {
  INT ahead = AHEAD(t);
  if (ahead == Y_EEOF)
    return result;
  if (ahead != 0)
    return ahead;
  if (PEEK(t) == PAIRSUM - c)
    TAKE(t);
  return result;
}

// Stores at most the capacity and never more than Y_MAXLINE characters; the
// rest of a longer line is consumed and the read gives -43. A Ctrl-Z ends a
// line that has characters; one that starts a line is a character unless
// the file ends behind it. The end of the file ends a last line that has no
// line end like a line end would, so that no caller loses it; only a read
// that finds no character at all gives -36.
INT TXTREADLINE(TXTLAYER *t, TEXT *buffer, INT *length) {
  INT capacity = *length;
  *length = 0;
  t->LINEPOS = t->NEXTPOS;
  if (capacity < 0)
    return Y_EARGS;
  INT limit = capacity < Y_MAXLINE ? capacity : Y_MAXLINE;
  INT result = 0;
  for (bool started = false;; started = true) {
    if (INT ahead = AHEAD(t))
      return ahead == Y_EEOF && started ? result : ahead;
    UBYTE c = TAKE(t);
    if (c == CTRLZ && *length != 0)
      return result;
    if (c == CTRLZ)
      if (INT ahead = AHEAD(t))
        return ahead;
    if (c == CR || c == LF)
      return LINEEND(t, c, result);
    if (result == 0 && *length < limit)
      buffer[(*length)++] = static_cast<TEXT>(c);
    else
      result = Y_ETOOLARGE;
  }
}

// Moves the layer below to target (it stays inside the file and writes the
// offset reached back) and drops the read-ahead: the next line is read or
// written there.
INT MOVEBELOW(TXTLAYER *t, LONG *target) {
  if (INT err = Y_SEEK(BELOW(t), Y_SEEKSET, target))
    return err;
  t->NEXTPOS = *target;
  t->READPTR = 0;
  t->ENDPTR = 0;
  return 0;
}

// After reads the layer below stands ahead by the unread rest of TXTBUF:
// it is brought back behind the data read, and the read-ahead dropped.
INT BACKBEHINDREAD(TXTLAYER *t) {
  LONG behindRead = t->NEXTPOS;
  return EMPTY(t) ? 0 : MOVEBELOW(t, &behindRead);
}

// The line lands right behind the data read or written so far; the
// positions advance only when it was written.
INT TXTWRITELINE(TXTLAYER *t, const TEXT *text, INT length) {
  if (length < 0 || length > Y_MAXLINE)
    return Y_EARGS;
  if (INT err = BACKBEHINDREAD(t))
    return err;
  TEXT line[Y_MAXLINE + 2];
  Y_BCPY(line, text, static_cast<UINT>(length));
  line[length] = static_cast<TEXT>(CR);
  line[length + 1] = static_cast<TEXT>(LF);
  if (INT err = Y_WRITE(BELOW(t), line, static_cast<INT>(length + 2)))
    return err;
  t->LINEPOS = t->NEXTPOS;
  t->NEXTPOS = t->NEXTPOS + length + 2;
  return 0;
}

// A move lands where the binary device puts it: inside the file.
INT TXTSEEK(TXTLAYER *t, INT mode, LONG *position) {
  if (mode == Y_TXTTELL) {
    *position = t->LINEPOS;
    return 0;
  }
  if (mode != Y_TXTMOVE && mode != Y_TXTREWIND)
    return Y_EBADOP;
  LONG target = mode == Y_TXTMOVE ? *position : 0;
  if (INT err = MOVEBELOW(t, &target))
    return err;
  t->LINEPOS = target;
  if (mode == Y_TXTMOVE)
    *position = target;
  return 0;
}

// The layers below are closed first, and their close's result is the
// layer's; the layer's record is its own to free, whatever that result.
INT TXTCLOSE(TXTLAYER *t) {
  INT result = Y_CLOSE(BELOW(t));
  Y_FREE(t);
  return result;
}

} // namespace

INT TXTHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  auto *t = reinterpret_cast<TXTLAYER *>(record);
  switch (request->SERVICE) {
  case Y_IOREAD:
    return Y_IOCOMPLETE(request, TXTREADLINE(t, Y_ARGPTR<TEXT>(request->ARG1),
                                             Y_ARGPTR<INT>(request->ARG2)));
  case Y_IOWRITE:
    return Y_IOCOMPLETE(request,
                        TXTWRITELINE(t, Y_ARGPTR<const TEXT>(request->ARG1),
                                     *Y_ARGPTR<INT>(request->ARG2)));
  case Y_IOCLOSE:
    return Y_IOCOMPLETE(request, TXTCLOSE(t));
  case Y_IOSEEK:
    return Y_IOCOMPLETE(request, TXTSEEK(t, *Y_ARGPTR<INT>(request->ARG1),
                                         Y_ARGPTR<LONG>(request->ARG2)));
  default: {
    Y_IOCB *below = Y_DPTR<Y_IOCB>(record->CHAIN);
    return below->HANDLER(below, request);
  }
  }
}
