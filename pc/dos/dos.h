// DOS of the stand-in below its file system: the INT 21h dispatcher and the
// process functions (dos.cpp), the one mapping of host errors to DOS's error
// codes (errors.cpp), critical errors through INT 24h (criterr.cpp), the file
// handles over host file descriptors (handles.cpp), DOS's buffers
// (blocks.cpp), the console (console.cpp) and the clock (clock.cpp). DOS's
// numbers are base/ydos.h's. The file system (dosfs/) opens host files and
// devices and installs them here.
#pragma once

#include "machine/machine.h"
#include "start/start.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

// ---- The dispatcher and the process functions (dos.cpp) -------------------
typedef void (*DOS_FUNCTION)(PC_FRAME *frame);
void DOS_INSTALL(); // puts the INT 21h handler in place
void DOS_OK(PC_FRAME *f);
void DOS_FAIL(PC_FRAME *f, UWORD dosError);
// DOS_OK when `dosError` is 0, else DOS_FAIL.
void DOS_REPLY(PC_FRAME *f, UWORD dosError);

// ---- Host errors as DOS errors (errors.cpp) ------------------------------
// What lies beyond the bytes of a host file that DOS shows a program (see
// DOS_MAXFILE) is out of its reach with this code (access denied).
constexpr UWORD DOS_ETOOBIG = DOS_EACCES;

// The DOS error code for host error `error` (an errno value) met by a read
// or other operation, or by a write when `writing`. The one mapping of host
// errors to DOS errors.
UWORD DOS_HOSTERROR(int error, bool writing);
// The DOS error code for a host descriptor of an open DOS handle that fails
// to close: the handle is closed all the same, so never an invalid handle;
// what the host could not finish is writing the file back (a write fault).
UWORD DOS_CLOSEERROR(int error);

// Whether DOS asks the INT 24h handler about an error first.
inline bool DOS_ISCRITICAL(UWORD code) {
  return code >= DOS_FIRSTCRITICAL && code <= DOS_LASTCRITICAL;
}

// ---- Critical errors: INT 24h (criterr.cpp) ------------------------------
// The disk area that a critical error met, as AH bits 1-2 give it.
enum DOS_AREA : UBYTE {
  DOS_AREA_SYSTEM = 0,    // DOS's reserved sectors
  DOS_AREA_FAT = 1,       // the allocation table
  DOS_AREA_DIRECTORY = 2, // directories: opens, creates, searches
  DOS_AREA_DATA = 3,      // file data: reads, writes, setting the end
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

// The bytes of a host file that a program sees: 2 GiB - 1, the most that
// the library's signed 32-bit lengths can count. Of a longer host file the
// program sees the first DOS_MAXFILE bytes as the whole file; the bytes
// behind them are neither read nor written, and only a cut before the
// limit removes them.
constexpr unsigned long long DOS_MAXFILE = 0x7FFFFFFFull;

// ---- Handles and open files (handles.cpp) ----------------------------------
enum DOS_KIND : UBYTE {
  DOS_HOSTFILE, // a regular host file, positioned and buffered by DOS
  DOS_CONSOLE,  // a character device over host descriptors (CON, the
                // standard handles): reads INFD, writes OUTFD
  DOS_NUL,      // discards writes, reads nothing
};

struct DOS_FILEDATA; // the buffers of one host file, shared by its entries

// An entry of the open-file table, shared by the handles that designate it.
struct DOS_OPENFILE {
  DOS_KIND KIND = DOS_HOSTFILE;
  int FD = -1;                   // host file: its descriptor
  int INFD = -1, OUTFD = -1;     // console: the host descriptors it uses
  UBYTE ACCESS = DOS_READACCESS; // access code, 3Dh AL bits 0-2
  UBYTE SHARING = 0;             // sharing mode, 3Dh AL bits 4-6
  UBYTE DRIVE = 2;               // 0 = A
  std::string PATH;              // host path, empty for devices
  bool READONLY = false;         // the host file's write bits are all clear
  bool OWNSFD = true;            // the descriptors are closed with the entry
  ULONG POS = 0;                 // host file: the file pointer
  UWORD DEVINFO = 0;             // device information word
  unsigned REFS = 0;             // handles that designate the entry
  DOS_FILEDATA *DATA = nullptr;  // host file: its shared buffers
  bool INTTY = false;            // console: INFD is a terminal
  bool PENDINGLF = false;        // console: a cooked read owes the LF of CR LF
};

// DOS's character devices, which every directory holds by name; NONE is a
// file.
enum class DOS_DEVICE { NONE, CON, NUL, PRN, AUX };

// What the file system hands over when it has opened something.
struct DOS_FILESPEC {
  DOS_DEVICE DEVICE = DOS_DEVICE::NONE; // a device, or a host file
  int FD = -1;                          // host file: an open descriptor
  UBYTE ACCESS = DOS_READACCESS;        // access code, 3Dh AL bits 0-2
  UBYTE SHARING = 0;                    // sharing mode, 3Dh AL bits 4-6
  UBYTE DRIVE = 2;                      // 0 = A
  std::string PATH;                     // host path
  bool READONLY = false; // the host file's write bits are all clear
};

// The most handles a process can have (function 67h's limit) and the count
// it starts with.
constexpr UWORD DOS_MAXHANDLES = 255;
constexpr UWORD DOS_DEFHANDLES = 20;

// Whether the process has a free handle. The file system asks before it
// opens or creates anything on the host, so that a full table leaves the
// host as it was.
bool DOS_HANDLEFREE();

// Makes an open-file entry for `spec` and gives it the process's lowest free
// handle, stored in `handle`. Returns 0, or a DOS error code: DOS_EMFILE when
// the handle table is full, or the code of a failing fstat. On success the
// entry owns spec.FD and closes it with its last handle; on failure the caller
// keeps it.
UWORD DOS_NEWHANDLE(const DOS_FILESPEC &spec, UWORD *handle);

// The open-file entry that `handle` designates, or null when it is not open.
DOS_OPENFILE *DOS_FILEOF(UWORD handle);

// Closes a handle; returns 0 or a DOS error code (6 when it is not open).
UWORD DOS_CLOSEHANDLE(UWORD handle);

// Reads or writes through a handle as functions 3Fh and 40h do; `done`
// receives the byte count. Return 0 or a DOS error code. A write of 0 bytes
// to a host file sets its end at the file pointer. A write ends short at
// DOS_MAXFILE, as on a full disk; an end set beyond it, or at it on a
// longer host file, is refused with DOS_ETOOBIG.
UWORD DOS_READHANDLE(UWORD handle, void *buffer, UWORD count, UWORD *done);
UWORD DOS_WRITEHANDLE(UWORD handle, const void *buffer, UWORD count,
                      UWORD *done);

// The process's handle table as the program starts: handles 0, 1 and 2 on
// host descriptors 0, 1 and 2, handles 3 (AUX) and 4 (PRN) on devices that
// discard what is written and read nothing, the count back to 20. Called by
// DOS_INSTALL.
void DOS_INITHANDLES();

// How a console read takes a host terminal's input: as a line, in the
// user's modes with the terminal's own echo and editing (0Ah, and 3Fh on a
// console in cooked mode), or as keys one by one, out of line mode and
// echo (the console functions that read a key, and 3Fh on a console in raw
// mode), waiting for a key or, with KEYIFTYPED, only taking one typed.
enum class DOS_CONSOLEREAD { LINE, KEYS, KEYIFTYPED };

// A handle's console reads as the console functions (01h 06h 07h 08h 0Ah)
// make them: one byte through the handle as 3Fh reads it, the terminal
// read as `how` says; `got` is false at the end of the input (and, for
// KEYIFTYPED, when no key is typed). A cooked terminal's Enter comes as CR
// alone, since these functions see keys, not lines. 0 or a DOS error code.
UWORD DOS_READKEY(UWORD handle, UBYTE &key, bool &got, DOS_CONSOLEREAD how);
// Whether a host terminal behind the handle shows itself the keys read
// from it as `how` says: in line mode it does, in key mode not.
bool DOS_TERMINALECHOES(UWORD handle, DOS_CONSOLEREAD how);

// ---- The keyboard behind a host terminal (keys.cpp) -----------------------
// Reads up to `n` of the terminal's bytes, waiting `waitms` at most (-1: for
// the first key); the count, 0 when none came (or at the end), or -1.
typedef std::function<long long(UBYTE *out, std::size_t n, int waitms)>
    DOS_KEYSOURCE;

// The terminal's keys as a PC keyboard gives them: arrows, PgUp/PgDn,
// Home/End, Ins/Del and F1-F10 come as 00h and the key's scan code; any
// other byte, a lone Esc and a sequence it does not know as they were typed.
class DOS_KEYBOARD {
public:
  // Up to `count` bytes of keys, waiting `waitms` at most for the first
  // (-1: for ever); 0 at the end of the input or when none came in time, -1
  // when the source fails before a key.
  long long READ(const DOS_KEYSOURCE &source, UBYTE *out, std::size_t count,
                 int waitms = -1);

private:
  long long FILL(const DOS_KEYSOURCE &source, int waitms);
  void DECIDE();
  std::string RAW;   // read from the terminal, not yet decided
  std::string READY; // keys decided, not yet read
};

// INT 21h functions of this module, for the dispatcher's table.
void DOS_CLOSE(PC_FRAME *f);       // 3Eh: BX = handle
void DOS_READ(PC_FRAME *f);        // 3Fh: BX, CX = count, DS:DX = buffer
void DOS_WRITE(PC_FRAME *f);       // 40h: BX, CX = count, DS:DX = bytes
void DOS_SEEK(PC_FRAME *f);        // 42h: BX, AL = origin, CX:DX = offset
void DOS_IOCTL(PC_FRAME *f);       // 44h: AL = subfunction
void DOS_DUPHANDLE(PC_FRAME *f);   // 45h: BX; AX = the new handle
void DOS_FORCEHANDLE(PC_FRAME *f); // 46h: BX, CX = the handle to make
void DOS_SETHANDLES(PC_FRAME *f);  // 67h: BX = handle count
void DOS_DISKRESET(PC_FRAME *f);   // 0Dh: every open host file to its disk

// Writes bytes to DOS standard output as the console does (used by 09h).
void DOS_STDOUT(const void *bytes, std::size_t n);

// Function 44h dispatches by AL; this module has 00h and 01h (on the handle
// in BX). Others add theirs (09h, 0Dh, 0Eh ...) when DOS is installed.
void DOS_ADDIOCTL(UBYTE subfunction, DOS_FUNCTION run);

// ---- DOS's buffers (blocks.cpp) -------------------------------------------
// The shared data of the host file that `st` describes, with one more
// open-file entry on it; its cached blocks are dropped, since the opener
// may have emptied the file. DOS_RELEASEDATA takes the entry off again and
// forgets the data with the last one.
DOS_FILEDATA *DOS_SHAREDDATA(const struct stat &st);
void DOS_RELEASEDATA(DOS_FILEDATA *data);

// Reads and writes of a host file through the pool, as DOS_READHANDLE and
// DOS_WRITEHANDLE describe; DOS_SETFILEEND is the write of 0 bytes.
UWORD DOS_READFILE(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done);
UWORD DOS_WRITEFILE(DOS_OPENFILE &f, const UBYTE *bytes, UWORD count,
                    UWORD *done);
UWORD DOS_SETFILEEND(DOS_OPENFILE &f);

// The bytes that a read of `count` bytes through the open file (or null)
// gets, when it is a host file open for reading and they all lie in the
// block of the last read; else null.
const UBYTE *DOS_INLASTBLOCK(const DOS_OPENFILE *f, UWORD count);
// DOS's INT 21h routine.
void DOS_INT21(PC_FRAME *f);
// Opens PC_LASTREAD on the block of the last read, which read through
// `handle` the open file `f`; the next call through DOS_INT21 closes it.
void DOS_OPENWINDOW(DOS_OPENFILE *f, Y_ARG handle);

// DOS_COPYREAD, the copy of every read from DOS's buffers, is in pc.h,
// whose in-line read takes it too.

// Where a failing read or write of the open file's data stands, for the
// critical-error routine.
DOS_CRITICALERROR DOS_DATAERROR(const DOS_OPENFILE &f, bool writing);

// Writes `count` bytes, `write(offset)` moving the bytes from that offset on
// to the host and `wrote(offset, n)` told of each part the host took; `done`
// counts them. A full disk ends the write short without an error, as DOS
// reports it; an ignored critical error counts the rest as written.
template <class Write, class Wrote>
UWORD DOS_WRITEALL(const DOS_OPENFILE &f, std::size_t count, std::size_t &done,
                   Write write, Wrote wrote) {
  while (done < count) {
    DOS_OUTCOME o = DOS_PERFORM(DOS_DATAERROR(f, true), [&] {
      return static_cast<long long>(write(done));
    });
    if (o.IGNORED) {
      done = count;
      return 0;
    }
    if (o.ERROR == DOS_EDISKFULL || (!o.ERROR && o.VALUE == 0))
      return 0;
    if (o.ERROR)
      return o.ERROR;
    wrote(done, static_cast<std::size_t>(o.VALUE));
    done += static_cast<std::size_t>(o.VALUE);
  }
  return 0;
}

// ---- Console (console.cpp) -----------------------------------------------
void DOS_KEYECHO(PC_FRAME *f);       // 01h: AL = the key, echoed
void DOS_CHAROUT(PC_FRAME *f);       // 02h: DL = character
void DOS_DIRECTCONSOLE(PC_FRAME *f); // 06h: DL = character, FFh to read one
void DOS_KEYINPUT(PC_FRAME *f);      // 07h, 08h: AL = the key
void DOS_LINEINPUT(PC_FRAME *f);     // 0Ah: DS:DX = buffer

// ---- Clock (clock.cpp) ----------------------------------------------------
void DOS_GETDATE(PC_FRAME *f); // 2Ah
void DOS_GETTIME(PC_FRAME *f); // 2Ch
