/// \file
/// The library's records that its subsystems share: queues, requests, handle
/// and layer records, device entries.
#pragma once

#include "ytypes.h"

// Records that can live in the heap are packed, so that they are correct at any
// even address; code never takes the address of one of their members.
#define Y_PACKED __attribute__((packed)) ///< a record without padding

/// Node and head of a circular doubly linked queue.
struct Y_PACKED Y_QNODE {
  Y_QNODE *NEXT; ///< the next node; the head when this is the last
  Y_QNODE *PREV; ///< the node before; the head when this is the first
};

struct Y_IOCB;
/// A request: service number, the issuer's status word, two argument words.
struct Y_IOREQ {
  INT SERVICE; ///< 1 read, 2 write, 3 close, 4 none, 5 push, 6 pop, 9 flush,
               ///< 10 seek, 11 set end of file (Y_IO names)
  INT *STATUS; ///< the issuer's status word: -46 while pending, then the
               ///< result
  Y_ARG ARG1;  ///< the service's first argument word
  Y_ARG ARG2;  ///< its second
};
/// A record's handler: serves the request (or refuses it with an error
/// code) for the record it is given.
typedef INT (*Y_HANDLER)(Y_IOCB *record, Y_IOREQ *request);

/// The head of every handle and layer record; the device's own fields follow.
/// CHAIN is the data-segment offset of the record that requests issued on
/// this record go to.
struct Y_PACKED Y_IOCB {
  UWORD CHAIN;       ///< data-segment offset of the record below
  Y_HANDLER HANDLER; ///< the routine that serves the record's requests
};

/// A device's open routine: sets *out to a new handle; 0 or an error code.
typedef INT (*Y_OPENFN)(HANDLE *out, const TEXT *name, UWORD mode);
/// A device entry: static, owned by the module of the device.
struct Y_DENT {
  Y_DENT *NEXT;      ///< the next entry of the list, or null
  TEXT NAME[4];      ///< three letters and a zero byte ("FIL")
  void (*INSTALL)(); ///< run by Y_INST, or null
  void (*REMOVE)();  ///< run at the program's end, or null
  Y_OPENFN OPEN;     ///< opens a name on the device
};
typedef Y_DENT Y_DEVICE; ///< the device entry's other name
