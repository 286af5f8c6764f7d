// The library's records that its subsystems share: queues, requests, handle
// and layer records, device entries.
#pragma once

#include "ytypes.h"

// Records that can live in the heap are packed, so that they are correct at any
// even address; code never takes the address of one of their members.
#define Y_PACKED __attribute__((packed))

// Node and head of a circular doubly linked queue.
struct Y_PACKED Y_QNODE {
  Y_QNODE *NEXT;
  Y_QNODE *PREV;
};

struct Y_IOCB;
// A request: service number, the issuer's status word, two argument words.
struct Y_IOREQ {
  INT SERVICE;
  INT *STATUS;
  Y_ARG ARG1;
  Y_ARG ARG2;
};
typedef INT (*Y_HANDLER)(Y_IOCB *record, Y_IOREQ *request);

// The head of every handle and layer record; the device's own fields follow.
// CHAIN is the data-segment offset of the record that requests issued on
// this record go to.
struct Y_PACKED Y_IOCB {
  UWORD CHAIN;
  Y_HANDLER HANDLER;
};

typedef INT (*Y_OPENFN)(HANDLE *out, const TEXT *name, UWORD mode);
// A device entry: static, owned by the module of the device.
struct Y_DENT {
  Y_DENT *NEXT;
  TEXT NAME[4];
  void (*INSTALL)();
  void (*REMOVE)();
  Y_OPENFN OPEN;
};
typedef Y_DENT Y_DEVICE;
