// Inside the I/O subsystem: the table of the records that may receive
// requests, so that a request is checked before any record is read. A
// released record is never read to find out whether its handle is open.
#pragma once

#include "ytypes.h"

// Registers record as a member of the handle whose root record is root;
// false when the table is full.
bool IORECADD(UWORD record, UWORD root);
// The root of the handle that record belongs to, or 0 when record is not
// the root of an open handle nor a pushed layer.
UWORD IORECROOT(UWORD record);
// As IORECROOT for a record that is to receive a request: ends the process
// with panic 0x8428 when the record was closed, 0x842A when it is no record.
UWORD IORECCHECK(UWORD record);
// Forgets a popped layer.
void IORECDROP(UWORD record);
// Marks every record of the handle with this root closed.
void IORECCLOSE(UWORD root);
// Every registration has a serial number: IORECFORGET drops the records
// registered after IORECSERIAL returned `since`.
UWORD IORECSERIAL();
void IORECFORGET(UWORD since);
