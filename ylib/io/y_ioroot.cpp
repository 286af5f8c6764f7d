// The root services that every device handler falls back to, and the
// handler of a record that they have closed.
#include "io/y_io.h"

#include "io/y_iorec.h"
#include "mem/y_mem.h"

namespace {

INT NOSERVICE(Y_IOCB *, Y_IOREQ *) { Y_PANIC(Y_PANIC_SERVICE0); }

INT REFUSE(Y_IOCB *, Y_IOREQ *) { return Y_EBADOP; }

INT CLOSE(Y_IOCB *record, Y_IOREQ *request) {
  record->HANDLER = Y_CLOSED;
  Y_FREE(record);
  return Y_IOCOMPLETE(request, 0);
}

INT NOP(Y_IOCB *, Y_IOREQ *request) { return Y_IOCOMPLETE(request, 0); }

// The handle that a record belongs to is known by its root; a record that
// the table does not know is taken as a root of its own.
UWORD ROOTOF(UWORD record) {
  UWORD root = IORECROOT(record);
  return root != 0 ? root : record;
}

// A layer's record must lie in the data segment at an even offset and must
// not be part of a handle already: linking it twice would break the rings.
bool FITSASLAYER(const Y_IOCB *layer) {
  return layer && Y_INDSEG(layer, sizeof(Y_IOCB)) && Y_OFF(layer) != 0 &&
         Y_OFF(layer) % 2 == 0 && IORECROOT(Y_OFF(layer)) == 0;
}

INT PUSH(Y_IOCB *record, Y_IOREQ *request) {
  auto *layer = Y_ARGPTR<Y_IOCB>(request->ARG1);
  if (!FITSASLAYER(layer))
    return Y_EARGS;
  if (!IORECADD(Y_OFF(layer), ROOTOF(Y_OFF(record))))
    return Y_ENOMEM;
  layer->CHAIN = record->CHAIN;
  record->CHAIN = Y_OFF(layer);
  return Y_IOCOMPLETE(request, 0);
}

// The popped layer's record stays with its owner.
INT POP(Y_IOCB *record, Y_IOREQ *request) {
  UWORD top = record->CHAIN;
  if (top != Y_OFF(record)) {
    record->CHAIN = Y_DPTR<Y_IOCB>(top)->CHAIN;
    IORECDROP(top);
  }
  return Y_IOCOMPLETE(request, 0);
}

const Y_HANDLER SERVICES[] = {
    NOSERVICE, // 0
    REFUSE,    // 1 read
    REFUSE,    // 2 write
    CLOSE,     // 3
    NOP,       // 4
    PUSH,      // 5
    POP,       // 6
};
constexpr INT NSERVICES = sizeof SERVICES / sizeof SERVICES[0];

} // namespace

INT Y_IOROOT(Y_IOCB *record, Y_IOREQ *request) {
  INT service = request->SERVICE;
  Y_HANDLER serve =
      service >= 0 && service < NSERVICES ? SERVICES[service] : REFUSE;
  return serve(record, request);
}

INT Y_CLOSED(Y_IOCB *, Y_IOREQ *) { Y_PANIC(Y_PANIC_CLOSED); }
