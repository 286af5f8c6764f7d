/// \file
/// The checked heap and the library's error codes with their texts.
#pragma once

#include "ytypes.h"

// ---- The heap -----------------------------------------------------------
// A first-fit allocator over one region of the data segment. Blocks tile the
// region: a 16-bit size word (the whole block, even, at least 4), then the
// caller's data; a free block holds the offset of the next free block where
// the data would start. Sizes and links are data-segment offsets; callers
// get host pointers to their data. Any inconsistency found ends the process
// with panic 0x8410, after HEAPSTAT and BAD_HEAP record what and where.

/// Makes [start, end) the heap, filled with 0xA5, its last word the guard
/// 0xA5A5, the rest one free block; returns that block's size. With start
/// null the heap is emptied over its current region (no fill, guard kept)
/// and end is not used. start and end lie in the data segment, start even,
/// end - start even and at least 6.
ULONG Y_AINIT(void *start, void *end);

/// A block of at least n usable bytes, or null when no free block is large
/// enough or the block would not fit in 16 bits (n of 65533 or more).
void *Y_ALLOC(UINT n);
/// Usable length of the block of p (which may exceed what was asked).
UINT Y_ALEN(const void *p);
/// Releases p; null is ignored.
void Y_FREE(void *p);
/// Resizes p's block to hold n bytes, in place where it can; otherwise moves
/// the data. Null when the block cannot grow: p is then unchanged. A null p
/// allocates.
void *Y_REALLOC(void *p, UINT n);
/// Opens a gap of delta bytes (delta > 0, contents not cleared) or removes
/// -delta bytes (delta < 0) at offset at of p's data; an offset beyond the
/// usable length means its end. Returns the block after the change, or null
/// when it cannot grow (p unchanged). Removing more bytes than the block
/// holds ends the process with panic 0x8411.
void *Y_ADJUST(void *p, UINT at, INT delta);

/// Called for every block in address order: used 1 for an allocated block,
/// 0 for a free one, and the block's whole size.
typedef void (*Y_WALKFN)(void *context, INT used, UINT size);
/// Checks the whole heap; reports every block to callback when it is given.
void Y_ALLWALK(Y_WALKFN callback, void *context);
/// Checks the whole heap (Y_ALLWALK without a callback): damage panics.
void Y_ALLCHK();
/// Number of allocated blocks.
INT Y_ALLCNT();
/// Stores the heap's first block through base; returns the heap's size in
/// bytes, the guard word not included.
UINT Y_ALLSPACE(void **base);
UINT Y_ALLSPC(void **base); ///< Y_ALLSPACE under its short name

///@{
/// Why and where the last heap fault was found: written only on the way to
/// the panic. BAD_HEAP is a data-segment offset.
extern INT HEAPSTAT;
extern UWORD BAD_HEAP;
///@}

/// Reasons stored in HEAPSTAT.
enum : INT {
  HEAP_BADBLOCK = 1, ///< a caller's block outside the heap or with a bad size
  HEAP_FREEOVERLAP = 2, ///< a released block runs into the next free block
  HEAP_PREVOVERLAP = 3, ///< the free block before a released one runs into it
  HEAP_GROWOVERLAP = 4, ///< a growing block runs into the next free block
  HEAP_BADFREE = 5,     ///< a free-list entry out of place or of a bad size
  HEAP_BADSIZE = 6,     ///< an allocated block's size below 4 or odd
  HEAP_OVERRUN = 7,     ///< an allocated block runs past the next free block
  HEAP_WALKGUARD = 8,   ///< the guard word overwritten, found by the walk
  HEAP_BLOCKGUARD = 9,  ///< the guard word overwritten, found by a block check
};

// ---- Error codes --------------------------------------------------------
/// 0 is success; the codes form two bands, -1 to -20 and -32 to -69.
enum : INT {
  Y_EGENERAL = -1,       ///< General failure
  Y_EARGS = -2,          ///< Invalid arguments
  Y_EOS = -3,            ///< Operating system error (detail in Y_OSERR)
  Y_ENOTSUPP = -4,       ///< Service not supported
  Y_EUNDERFLOW = -5,     ///< Underflow
  Y_EOVERFLOW = -6,      ///< Overflow
  Y_ERANGE = -7,         ///< Argument out of range
  Y_EDIVZERO = -8,       ///< Divide by zero
  Y_EINUSE = -9,         ///< In use
  Y_ENOMEM = -10,        ///< No system memory left
  Y_ESEGFULL = -11,      ///< Segment table full
  Y_ESEMFULL = -12,      ///< Semaphore table full
  Y_EPROCMAX = -13,      ///< Maximum number of processes reached
  Y_EOPEN = -14,         ///< Resource already open
  Y_ENOTOPEN = -15,      ///< Resource not open
  Y_EBADPROG = -16,      ///< Invalid program file
  Y_ENORECEIVER = -17,   ///< No message receiver
  Y_EDEVFULL = -18,      ///< Device table full
  Y_ENOFS = -19,         ///< Filing system not found
  Y_ESTART = -20,        ///< Failed to start
  Y_EEXISTS = -32,       ///< File already exists
  Y_ENOFILE = -33,       ///< File does not exist
  Y_EWRITE = -34,        ///< Write to file failed
  Y_EREAD = -35,         ///< Read from file failed
  Y_EEOF = -36,          ///< Read past end of file
  Y_EDISKFULL = -37,     ///< Disk full
  Y_EBADNAME = -38,      ///< Invalid file name
  Y_EACCESS = -39,       ///< Access to file denied
  Y_ELOCKED = -40,       ///< Resource locked
  Y_ENODEV = -41,        ///< Device does not exist
  Y_ENODIR = -42,        ///< Directory does not exist
  Y_ETOOLARGE = -43,     ///< Record too large
  Y_EREADONLY = -44,     ///< Read only file
  Y_EBADOP = -45,        ///< Invalid I/O operation requested
  Y_EPENDING = -46,      ///< I/O operation pending (also a request's status)
  Y_EDISKCORRUPT = -47,  ///< Corrupt disk
  Y_ECANCELLED = -48,    ///< I/O cancelled
  Y_EQUOTA = -49,        ///< Task has exceeded memory quota
  Y_EDISCONNECTED = -50, ///< Disconnected
  Y_ECONNECTED = -51,    ///< Connected
  Y_ERETRIES = -52,      ///< Too many retries
  Y_ELINE = -53,         ///< Line failure
  Y_ETIMEOUT = -54,      ///< Inactivity timeout
  Y_EPARITY = -55,       ///< Incorrect parity
  Y_EFRAME = -56,        ///< Character received in error (frame)
  Y_EOVERRUN = -57,      ///< Character received in error (overrun)
  Y_ENOCONNECT = -58,    ///< Cannot connect to remote modem
  Y_EBUSY = -59,         ///< Remote modem is busy
  Y_ENOANSWER = -60,     ///< No answer from remote modem
  Y_EBLACKLISTED = -61,  ///< Phone number is black listed
  Y_ENOTREADY = -62,     ///< Not ready
  Y_EUNKNOWNDISK = -63,  ///< Unrecognised disk in drive
  Y_EROOTFULL = -64,     ///< Root directory full
  Y_EPROTECTED = -65,    ///< Disk is write protected
  Y_EMEDIA = -66,        ///< Media is corrupt
  Y_EABORTED = -67,      ///< User aborted operation
  Y_EERASE = -68,        ///< Erase pack failure
  Y_EBADFILE = -69,      ///< Invalid file
};

/// Bytes a buffer given to Y_ERRS must hold: the longest text and its zero.
constexpr UINT Y_ERRSLEN = 38;

/// Writes the text of code, ended by a zero byte, into buffer (at least
/// Y_ERRSLEN bytes). Every value yields a text: -3 shows Y_OSERR in
/// hexadecimal, codes without a text show the number.
void Y_ERRS(TEXT *buffer, INT code);
