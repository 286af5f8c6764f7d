/// \file
/// The device I/O core: semaphores and queues, the device table and opening,
/// requests with their waiting and completion, layers, system vectors, and
/// the gateway to DOS and the BIOS.
#pragma once

#include "msdos/y_msdos.h"
#include "pc.h"
#include "yrecords.h"
#include "ytypes.h"

// ==== Semaphores ===========================================================
// Four counting semaphores, numbered 0 to 3. A number that is out of range or
// names a free slot ends the process with panic 0x8006.

/// While nonzero, a wait that has to block first checks the whole heap.
extern INT ALLCHK;

/// A new semaphore with the given count (0 or more; a negative count panics
/// 0x8007): its number, or -1 when all four are in use.
INT Y_SEMCRT(INT initial);
/// Frees the semaphore; a bad or free number panics 0x8006.
void Y_SEMDEL(INT number);
/// Adds amount (which may be negative) to the count; returns the location of
/// the count.
INT *Y_SEMINC(INT number, INT amount);
/// Takes one signal; spins until an interrupt routine signals when none is
/// available.
void Y_SWAIT(INT number);
/// Adds one signal; returns the location of the count.
INT *Y_SIGNAL(INT number);

// ==== Queues ===============================================================
// Circular doubly linked lists around a head node; an empty queue's head
// links to itself both ways. A record kept in a queue begins with its node.

/// Appends node at the tail of the queue of head. The node must not be in a
/// queue already.
void Y_ENQUE(Y_QNODE *node, Y_QNODE *head);
/// Unlinks node; its own links keep their values.
void Y_DEQUE(Y_QNODE *node);

// ==== Device table and opening =============================================

/// Adds each device list of an array ended by a null pointer, then registers
/// the exit routine that calls every device's REMOVE at the end of the
/// process (once, however often it is called).
void Y_IOINST(Y_DENT *const lists[]);
/// Adds the entries of a list, following NEXT; an entry whose name is in the
/// table already is skipped.
void Y_DEVADD(Y_DENT *list);
/// Removes the entry of that name and calls its REMOVE; nothing when absent.
void Y_DEVREM(const TEXT *name);
/// The entry of that name (case-insensitive), or null. When found and link is
/// not null, *link receives the address of the link that points to it.
Y_DENT *Y_DEVFND(const TEXT *name, Y_DENT ***link = nullptr);

/// The I/O semaphore, created by Y_INST; -1 before.
extern INT Y_IOSEM;

/// Creates the I/O semaphore and installs the device lists given, e.g.
/// Y_INST(&Y_FILE, &Y_SCREEN). A trailing nullptr may be passed as well.
template <class... D> void Y_INST(D... lists) {
  Y_DENT *const array[] = {lists..., nullptr};
  if (Y_IOSEM < 0)
    Y_IOSEM = Y_SEMCRT(0);
  Y_IOINST(array);
}

/// Opens name through the device that its "XYZ:" prefix selects, or through
/// the default device "FIL" with the whole name; returns the device's OPEN
/// result unchanged (-41 when no device can take the name).
INT Y_OPEN(HANDLE *out, const TEXT *name, UWORD mode);
/// Creates a root record of size bytes (at least the record head), zeroed,
/// its HANDLER set and its CHAIN naming itself, and stores its handle through
/// out: 0, or -10 with out untouched.
INT Y_IOALLOC(HANDLE *out, UINT size, Y_HANDLER handler);

/// The record that a handle designates, and the handle of a record (a layer
/// issues requests with its own record as the handle).
template <class R = Y_IOCB> inline R *Y_IORECORD(HANDLE handle) {
  return Y_DPTR<R>(static_cast<UWORD>(handle));
}
/// The handle of a record, for a request issued on the record itself.
inline HANDLE Y_IOHANDLE(const void *record) {
  return static_cast<HANDLE>(Y_OFF(record));
}

// ==== Requests =============================================================

/// Service numbers.
enum : INT {
  Y_IONONE = 0,    ///< invalid: panic 0x8429
  Y_IOREAD = 1,    ///< ARG1 buffer, ARG2 pointer to the INT count, in and out
  Y_IOWRITE = 2,   ///< ARG1 buffer, ARG2 pointer to the INT count
  Y_IOCLOSE = 3,   //
  Y_IONOP = 4,     ///< completes with 0
  Y_IOPUSH = 5,    ///< ARG1 the layer's record
  Y_IOPOP = 6,     ///< unlinks the top layer; its record is not released
  Y_IOCONTROL = 7, ///< screen control
  Y_IOINFO = 8,    ///< screen information
  Y_IOFLUSH = 9,   //
  Y_IOSEEK = 10,   ///< ARG1 pointer to the INT mode, ARG2 pointer to a LONG
  Y_IOSETEOF = 11, ///< ARG1 pointer to the LONG end position
};

/// Hands a request to the handler of the record that the handle's CHAIN
/// names; returns the handler's answer, 0 = accepted. A request on a closed
/// handle panics 0x8428; one on the null handle, or on a value that
/// designates neither an open handle nor a pushed layer (and never was a
/// closed one), panics 0x842A.
INT Y_IOA(HANDLE handle, INT service, INT *status, Y_ARG arg1 = 0,
          Y_ARG arg2 = 0);
/// Y_IOA under its other name: the request is handed on and not waited
/// for.
INT Y_IOF(HANDLE handle, INT service, INT *status, Y_ARG arg1 = 0,
          Y_ARG arg2 = 0);
/// As Y_IOA; a refusal is also stored in the status word and signalled.
INT Y_IOC(HANDLE handle, INT service, INT *status, Y_ARG arg1 = 0,
          Y_ARG arg2 = 0);
/// Issues the request and waits for it: the refusal, or the final status.
/// Pointers are passed as Y_PTRARG(p).
INT Y_IOW(HANDLE handle, INT service, Y_ARG arg1 = 0, Y_ARG arg2 = 0);
/// Returns when the status word is no longer -46; signals taken for other
/// requests are given back.
void Y_WAITSTAT(INT *status);

/// The number of bytes read, or a negative error code.
INT Y_READ(HANDLE handle, void *buffer, INT count);
/// Writes count bytes (a line, on a text handle): 0 or a negative error
/// code.
INT Y_WRITE(HANDLE handle, const void *buffer, INT count);
/// mode and position as the device defines them; position is updated.
INT Y_SEEK(HANDLE handle, INT mode, LONG *position);
/// 0 for the null handle, which issues nothing.
INT Y_CLOSE(HANDLE handle);

/// The root services every device falls back to: 0 panics, 3 closes and
/// releases the record, 4 completes, 5 pushes and 6 pops a layer; the rest
/// are refused with -45.
INT Y_IOROOT(Y_IOCB *record, Y_IOREQ *request);
/// The handler of a record closed by Y_IOROOT: panic 0x8428.
[[noreturn]] INT Y_CLOSED(Y_IOCB *record, Y_IOREQ *request);

/// Signals the I/O semaphore: once per completion, after the status word.
void Y_IOSIGNAL();
/// How a handler completes a request, and how a routine handed a status word
/// finishes: result in the status word, then the signal.
inline void Y_IODONE(INT *status, INT result) {
  *status = result;
  Y_IOSIGNAL();
}
/// A handler's answer for a request it has completed with result: accepted.
inline INT Y_IOCOMPLETE(Y_IOREQ *request, INT result) {
  Y_IODONE(request->STATUS, result);
  return 0;
}
/// Takes one signal of the I/O semaphore, then gives the armed system vectors
/// their turn; a vector that claims the signal makes it wait for another.
void Y_IOWAIT();
/// Gives the armed system vectors a turn without waiting for a completion.
/// Signals the I/O semaphore and waits for it, which gives the armed system
/// vectors their turn.
void Y_IOYIELD();

// ==== System vectors =======================================================
/// A polling routine called during waits while armed. It answers 0 when the
/// signal was not its own, 2 when it was and the vector is to stay disarmed,
/// any other value when it was and the vector is to stay armed. A routine
/// must not remove vectors: the wait writes ARMED after the call.
typedef INT (*Y_SVECFN)(Y_ARG arg);
/// A system vector: a polling routine and its argument, in the list that
/// the waits walk.
struct Y_PACKED Y_SVEC {
  Y_QNODE NODE;  ///< NEXT and PREV in the vector list
  Y_SVECFN FUNC; ///< the routine
  Y_ARG ARG;     ///< the word it is called with
  INT ARMED;     ///< nonzero while the waits call it
};

/// A new disarmed vector at the end of the list, or null when the heap is
/// exhausted.
Y_SVEC *Y_SVECADD(Y_SVECFN func, Y_ARG arg);
/// Unlinks and releases the vector; null is ignored.
void Y_SVECREM(Y_SVEC *vector);
/// Arms (nonzero) or disarms (0) the vector.
void Y_SVECCALL(Y_SVEC *vector, INT value);

// ==== Operating-system call gateway ========================================

/// The detail of the last DOS error seen by Y_INTMS: the DOS error code, or
/// the critical-error code; while a call is in progress CRITERR stores the
/// critical-error code with the incoming AX as the high word.
extern LONG Y_OSERR;

/// Performs the software interrupt with AX to DI of in and stores AX to DI in
/// out (in and out may be the same block); returns the flags word. Y_INT86S
/// also loads and stores ES and DS.
///@{
UINT Y_INT86(INT number, const Y_REGS *in, Y_REGS *out);
UINT Y_INT86S(INT number, const Y_REGS *in, Y_REGS *out);
///@}
/// A DOS call (INT 21h): 0, or the library error for the DOS failure.
INT Y_INTMS(const Y_REGS *in, Y_REGS *out);

/// Selects DOS function `function` in a register block: AH = function, AL
/// and the other registers as regs holds them.
inline void Y_DOSFN(Y_REGS &regs, UBYTE function) {
  regs.AX = (regs.AX & 0xFF) | (function << 8);
}
/// The raw DOS call: INT 21h on regs itself, segment registers included, for
/// the calls whose failures are not the library's errors and leave Y_OSERR
/// alone; the flags word.
inline UINT Y_DOSCALL(UBYTE function, Y_REGS &regs) {
  Y_DOSFN(regs, function);
  return PC_INT(0x21, &regs);
}

/// The critical-error handler (INT 24h): records the error in Y_OSERR and
/// answers ignore on DOS 2, fail on DOS 3 and later.
void CRITERR(PC_FRAME *frame);
