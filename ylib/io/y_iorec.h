// Inside the I/O subsystem: the table of the records that may receive
// requests, so that a request is checked before any record is read. A
// released record is never read to find out whether its handle is open.
#pragma once

#include "ytypes.h"

// Registers record as a member of the handle whose root record is root;
// false when the table is full.
bool IORECADD(UWORD record, UWORD root);

// By data-segment offset: the root of the handle that the record there
// belongs to, 0 where no root of an open handle nor a pushed layer lies.
// Written by this module only; every request reads it once or twice.
extern UWORD IORECROOTS[0x10000];

inline UWORD IORECROOT(UWORD record) { return IORECROOTS[record]; }
// Ends the process for a request on what is no live record: panic 0x8428
// when the record was closed, 0x842A when it is no record at all.
[[noreturn]] void IORECFAULT(UWORD record);
// As IORECROOT for a record that is to receive a request.
inline UWORD IORECCHECK(UWORD record) {
  UWORD root = IORECROOT(record);
  if (root == 0)
    IORECFAULT(record);
  return root;
}
// Forgets a popped layer.
void IORECDROP(UWORD record);
// Marks every record of the handle with this root closed.
void IORECCLOSE(UWORD root);
// Every registration has a serial number: IORECFORGET drops the records
// registered after IORECSERIAL returned `since`.
UWORD IORECSERIAL();
void IORECFORGET(UWORD since);
