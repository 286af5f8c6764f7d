// DOS error codes, the one mapping of host errors to them (doserr.cpp) and
// the critical-error path through INT 24h (criterr.cpp).
#pragma once

#include "machine/machine.h"

#include <cerrno>

// ---- DOS error codes (AX after a failed call, carry set) --------------------
constexpr UWORD DOS_EFUNCTION = 1;    // invalid function number
constexpr UWORD DOS_ENOFILE = 2;      // file not found
constexpr UWORD DOS_ENOPATH = 3;      // path not found
constexpr UWORD DOS_EMFILE = 4;       // too many open files
constexpr UWORD DOS_EACCES = 5;       // access denied
constexpr UWORD DOS_EHANDLE = 6;      // invalid handle
constexpr UWORD DOS_ENOMEM = 8;       // insufficient memory
constexpr UWORD DOS_EBLOCK = 9;       // invalid memory block address
constexpr UWORD DOS_EACCESSCODE = 12; // invalid access code
constexpr UWORD DOS_EDATA = 13;       // invalid data
constexpr UWORD DOS_EDRIVE = 15;      // invalid drive
constexpr UWORD DOS_ECURDIR = 16;     // attempt to remove the current directory
constexpr UWORD DOS_EDEVICE = 17;     // not the same device
constexpr UWORD DOS_ENOMORE = 18;     // no more files
constexpr UWORD DOS_EWRPROT = 19;     // write-protected disk
constexpr UWORD DOS_ENOTREADY = 21;   // drive not ready
constexpr UWORD DOS_EMEDIA = 26;      // unknown media type
constexpr UWORD DOS_EWRITE = 29;      // write fault
constexpr UWORD DOS_EREAD = 30;       // read fault
constexpr UWORD DOS_EGENERAL = 31;    // general failure
constexpr UWORD DOS_ESHARE = 32;      // sharing violation
constexpr UWORD DOS_ELOCK = 33;       // lock violation
constexpr UWORD DOS_EDISKFULL = 39;   // insufficient disk space
constexpr UWORD DOS_EEXIST = 80;      // file exists
constexpr UWORD DOS_EFAIL24 = 83;     // the INT 24h handler answered fail
// What lies beyond the bytes of a host file that DOS shows a program (see
// DOS_MAXFILE) is out of its reach with this code (access denied).
constexpr UWORD DOS_ETOOBIG = DOS_EACCES;

// The DOS error code for host error `error` (an errno value) met by a read
// or other operation, or by a write when `writing`. The one mapping of host
// errors to DOS errors; the table is in doserr.cpp.
UWORD DOS_HOSTERROR(int error, bool writing);

// Codes 19 to 31 are critical errors: DOS asks the INT 24h handler first,
// and passes it the code minus 19 (0 write protection ... 12 general failure).
constexpr UWORD DOS_FIRSTCRITICAL = DOS_EWRPROT;
constexpr UWORD DOS_LASTCRITICAL = DOS_EGENERAL;
inline bool DOS_ISCRITICAL(UWORD code) {
  return code >= DOS_FIRSTCRITICAL && code <= DOS_LASTCRITICAL;
}

// ---- Critical errors (INT 24h) ----------------------------------------------
// The disk area that a critical error met, as AH bits 1-2 give it.
enum DOS_AREA : UBYTE {
  DOS_AREA_SYSTEM = 0,    // DOS's reserved sectors
  DOS_AREA_FAT = 1,       // the allocation table
  DOS_AREA_DIRECTORY = 2, // directories: opens, creates, searches
  DOS_AREA_DATA = 3,      // file data: reads, writes, setting the end
};

// The handler's answer in AL, as DOS acts on it.
enum CRIT_ANSWER : UBYTE {
  CRIT_IGNORE = 0, // the call goes on as if the operation had succeeded
  CRIT_RETRY = 1,  // the operation is performed again
  CRIT_ABORT = 2,  // DOS ends the program
  CRIT_FAIL = 3,   // DOS 3 and later: the call fails with error 83
};

// Host exit code of a program that DOS ends after an abort answer.
constexpr int DOS_ABORTEXIT = 2;
// Retry answers honoured for one operation; one more is taken as fail (DOS 3
// and later) or abort (DOS 2).
constexpr unsigned DOS_MAXRETRIES = 10;

// What to tell the INT 24h handler about a critical error.
struct DOS_CRITICALERROR {
  UWORD CODE;           // the DOS error code, 19 to 31
  UBYTE DRIVE;          // 0 = A
  bool WRITING;         // the operation wrote
  DOS_AREA AREA;        // where it happened
  bool DEVICE = false;  // a character device, not a disk
  unsigned RETRIES = 0; // retry answers already given for this operation
};

// Calls the program's INT 24h routine (or DOS's default answer when it has
// installed none) and returns the answer after DOS's rules for answers that
// are not allowed: CRIT_IGNORE, CRIT_RETRY or CRIT_FAIL. An abort ends the
// program here with exit code DOS_ABORTEXIT.
CRIT_ANSWER DOS_CRITICAL(const DOS_CRITICALERROR &error);

// The outcome of a host operation performed as DOS performs it.
struct DOS_OUTCOME {
  long long VALUE; // the operation's result when it succeeded
  UWORD ERROR;     // 0, or the DOS error code of the call
  bool IGNORED;    // a critical error was answered with ignore
};

// Performs `op` (a callable returning >= 0, or -1 with errno set) under
// DOS's critical-error rule: a host error that maps to a critical error is
// put to the INT 24h handler, and the operation is retried, ignored, failed
// (error 83) or the program aborted as it answers. Ignore is allowed for
// the data area only; elsewhere DOS 3 takes it as fail and DOS 2 ends the
// call with the error's own code.
template <class Op> DOS_OUTCOME DOS_PERFORM(DOS_CRITICALERROR where, Op &&op) {
  for (;;) {
    long long value = op();
    if (value >= 0)
      return {value, 0, false};
    UWORD code = DOS_HOSTERROR(errno, where.WRITING);
    if (!DOS_ISCRITICAL(code))
      return {-1, code, false};
    where.CODE = code;
    switch (DOS_CRITICAL(where)) {
    case CRIT_RETRY:
      ++where.RETRIES;
      continue;
    case CRIT_IGNORE:
      return {0, 0, true};
    default:
      UWORD failed = PC_CONFIG().DOSMAJOR >= 3 ? DOS_EFAIL24 : code;
      return {-1, failed, false};
    }
  }
}
