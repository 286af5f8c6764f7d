/// \file
/// Process frame: the data segment, start-up, exit routines, abort, panic and
/// the interrupt-state primitives.
#pragma once

#include "yrecords.h"
#include "ytypes.h"

// ---- The data segment -------------------------------------------------
/// One byte area of up to 64 KB: static area [0, 0x18F0), heap, guard word,
/// stack region. Offsets into it are the design's 16-bit pointers.
extern UBYTE *Y_DSEG;
constexpr UWORD Y_STATICTOP = 0x18F0; ///< first byte behind the static area

/// The data-segment offset of a pointer into the data segment.
inline UWORD Y_OFF(const void *p) {
  return static_cast<UWORD>(static_cast<const UBYTE *>(p) - Y_DSEG);
}
/// The pointer of a data-segment offset.
template <class T = void> inline T *Y_DPTR(UWORD off) {
  return reinterpret_cast<T *>(Y_DSEG + off);
}
/// Reads the little-endian word at a data-segment offset.
inline UWORD Y_PEEKW(UWORD off) {
  return static_cast<UWORD>(Y_DSEG[off] | (Y_DSEG[UWORD(off + 1)] << 8));
}
/// Writes the little-endian word at a data-segment offset.
inline void Y_POKEW(UWORD off, UWORD v) {
  Y_DSEG[off] = static_cast<UBYTE>(v);
  Y_DSEG[UWORD(off + 1)] = static_cast<UBYTE>(v >> 8);
}
/// True when [p, p + n) lies inside the data segment.
inline bool Y_INDSEG(const void *p, std::size_t n) {
  auto *b = static_cast<const UBYTE *>(p);
  return b >= Y_DSEG && b + n <= Y_DSEG + 0x10000;
}

// ---- Globals of the process frame ---------------------------------------
/// Y_NPTRCHK is the first word of the data segment: 0x5555 unless something
/// has written through a null pointer.
constexpr UWORD Y_NPTRVALUE = 0x5555;
/// The null-pointer check word as it stands.
inline UWORD Y_NPTRCHK() { return Y_PEEKW(0); }

extern UWORD Y_MAXDATA;      ///< upper limit of the data segment, paragraphs
extern LONG Y_MNEED;         ///< smallest heap the program starts with
extern UWORD Y_STACK;        ///< stack size in bytes
extern UWORD Y_PSP;          ///< segment of the program prefix
extern UWORD Y_DOS;          ///< DOS version: low byte major, high byte minor
extern UWORD STACKFRAMEBASE; ///< lowest offset of the stack (heapEnd)
extern UWORD STACKFRMPTR;    ///< likewise
extern UWORD Y_TOP;          ///< size of the data segment in bytes
extern void (*STARTHOOK)();  ///< called once before the environment copy
extern Y_QNODE EXITQUEUE;    ///< head of the exit queue

/// An exit record: the caller's, it stays in place until the process ends.
struct Y_EXITREC {
  Y_QNODE NODE;      ///< its place in the exit queue
  void (*ROUTINE)(); ///< called at the end, without arguments
};

/// The program's entry point, provided by the program.
INT MAIN();
/// The start-up, where the stand-in's loader enters the program (its host
/// main passes it to PC_RUN) with ES = the program prefix segment.
[[noreturn]] void Y_ENTRY(UWORD es);

/// Writes the message (a text ended by "$", which is not shown) through
/// DOS and ends as Y_EXIT(code) does.
[[noreturn]] void Y_ABORT(const TEXT *message, INT code);
/// Runs the exit routines in the order of their registration and ends the
/// process with the low 8 bits of code as its exit code.
[[noreturn]] void Y_EXIT(INT code);
/// Registers routine to run at the end, in the caller's record.
void Y_ONEXIT(Y_EXITREC *record, void (*routine)());
/// Runs the exit routines, in the order of their registration.
void Y_DOEXIT();
/// Ends the process after an unrecoverable fault: "YLIB UNRECOVERABLE
/// ERROR" with the code's category and number in hexadecimal on standard
/// output, the exit routines, exit code 1.
[[noreturn]] void Y_PANIC(UINT code);
/// Saves the flags word through saved and disables interrupts.
void Y_DISABL(UWORD *saved);
/// Restores the flags word that Y_DISABL saved: interrupts are enabled again
/// exactly when they were before.
void Y_RESTOR(UWORD saved);

/// Panic codes raised by the library: category in bits 10 to 15, number in
/// bits 0 to 9.
enum : UINT {
  Y_PANIC_SEEK = 0x8001,      ///< moving a file pointer failed
  Y_PANIC_FILESIZE = 0x8002,  ///< finding an opened file's size failed
  Y_PANIC_STDIN = 0x8005,     ///< reading standard input failed
  Y_PANIC_SEMNUMBER = 0x8006, ///< bad or free semaphore number
  Y_PANIC_SEMCOUNT = 0x8007,  ///< negative initial semaphore count
  Y_PANIC_NULLPTR = 0x8008,   ///< null-pointer check word overwritten
  Y_PANIC_DOSHANDLE = 0x8020, ///< DOS reported an invalid handle
  Y_PANIC_HEAP = 0x8410,      ///< damaged heap
  Y_PANIC_ADJUST = 0x8411,    ///< deleting more than a block holds
  Y_PANIC_CLOSED = 0x8428,    ///< request on a closed handle
  Y_PANIC_SERVICE0 = 0x8429,  ///< request with service number 0
  Y_PANIC_NOHANDLE = 0x842A,  ///< request on a value that is no handle
};
