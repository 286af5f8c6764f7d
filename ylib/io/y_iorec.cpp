// Handle records: their creation, and the table of the records that may
// receive requests (the root record of every open handle and every pushed
// layer, each with the root of its handle) beside a map of the offsets
// that belonged to closed handles. Requests are checked against these
// before any record is read, so a closed or bogus handle is caught without
// touching released memory, whatever the device did to its record.
#include "io/y_iorec.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "str/y_str.h"

#include <bitset>

UWORD IORECROOTS[0x10000];

namespace {

constexpr INT MAXRECORDS = 64;

struct LIVEREC {
  UWORD RECORD;
  UWORD ROOT;
  UWORD BORN; // serial number of the registration
};

LIVEREC LIVE[MAXRECORDS];
INT NLIVE;
UWORD SERIAL;
std::bitset<0x8000> CLOSED; // by offset / 2: records lie at even offsets

// Registrations and removals are rare (opens, closes, pushes and pops): the
// table is searched.
INT FIND(UWORD record) {
  for (INT i = 0; i < NLIVE; ++i)
    if (LIVE[i].RECORD == record)
      return i;
  return -1;
}

void PUTAT(INT i, const LIVEREC &entry) {
  LIVE[i] = entry;
  IORECROOTS[entry.RECORD] = entry.ROOT;
}

void REMOVEAT(INT i) {
  IORECROOTS[LIVE[i].RECORD] = 0;
  if (--NLIVE != i)
    LIVE[i] = LIVE[NLIVE];
}

} // namespace

// A record already in the table was released without a close; the new
// record at its place takes its entry.
bool IORECADD(UWORD record, UWORD root) {
  INT i = FIND(record);
  if (i < 0) {
    if (NLIVE == MAXRECORDS)
      return false;
    i = NLIVE++;
  }
  PUTAT(i, {record, root, ++SERIAL});
  CLOSED.reset(record / 2);
  return true;
}

void IORECFAULT(UWORD record) {
  Y_PANIC(record % 2 == 0 && CLOSED.test(record / 2) ? Y_PANIC_CLOSED
                                                     : Y_PANIC_NOHANDLE);
}

void IORECDROP(UWORD record) {
  if (INT i = FIND(record); i >= 0)
    REMOVEAT(i);
}

// Walks down, so that the entry moved into a freed place was seen already.
void IORECCLOSE(UWORD root) {
  for (INT i = NLIVE - 1; i >= 0; --i)
    if (LIVE[i].ROOT == root) {
      CLOSED.set(LIVE[i].RECORD / 2);
      REMOVEAT(i);
    }
}

UWORD IORECSERIAL() { return SERIAL; }

void IORECFORGET(UWORD since) {
  UWORD made = static_cast<UWORD>(SERIAL - since);
  for (INT i = NLIVE - 1; i >= 0; --i)
    if (static_cast<UWORD>(LIVE[i].BORN - since - 1) < made)
      REMOVEAT(i);
}

INT Y_IOALLOC(HANDLE *out, UINT size, Y_HANDLER handler) {
  if (size < sizeof(Y_IOCB))
    size = sizeof(Y_IOCB);
  void *block = Y_ALLOC(size);
  if (!block)
    return Y_ENOMEM;
  UWORD record = Y_OFF(block);
  if (!IORECADD(record, record)) {
    Y_FREE(block);
    return Y_ENOMEM;
  }
  Y_BFIL(block, size, 0);
  auto *head = static_cast<Y_IOCB *>(block);
  head->CHAIN = record;
  head->HANDLER = handler;
  *out = static_cast<HANDLE>(record);
  return 0;
}
