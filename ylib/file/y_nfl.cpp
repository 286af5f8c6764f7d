// "NFL", the node device: lists the filing systems that a node prefix can
// name. There is one, the local node "LOC::".
#include "file/y_filing.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

struct Y_PACKED NFLREC {
  Y_IOCB IOCB;
  WORD DELIVERED; // node entries delivered so far
};

INT NFLREAD(NFLREC *r, TEXT *name, Y_NINFREC *info) {
  if (r->DELIVERED != 0)
    return Y_EEOF;
  Y_SCPY(name, LOCALNODE);
  ++r->DELIVERED;
  if (info)
    Y_NINFO(name, info);
  return 0;
}

INT NFLHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  return LISTSERVE(record, request, NFLREAD);
}

} // namespace

Y_DENT Y_NODE = {nullptr, "NFL", nullptr, nullptr, LISTOPEN<NFLOPEN>};

INT NFLOPEN(HANDLE *out, const TEXT *) {
  return Y_IOALLOC(out, sizeof(NFLREC), NFLHANDLER);
}

INT Y_NINFO(const TEXT *, Y_NINFREC *record) {
  record->KIND = 2;
  record->NUMBER = 1;
  record->FLAGS = 0;
  return 0;
}

void Y_NINFOASYNC(const TEXT *name, Y_NINFREC *record, INT *status) {
  Y_IODONE(status, Y_NINFO(name, record));
}
