// DOS's file handles over host file descriptors: the process's handle table,
// the open-file table that duplicated handles share and the handle functions
// (3Eh 3Fh 40h 42h 44h 67h). Used by the file system (3Ch 3Dh 5Bh ...),
// which opens host files and devices and installs them here.
#pragma once

#include "doserr.h"
#include "pc_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The bytes of a host file that a program sees: 2 GiB - 1, the most that
// the library's signed 32-bit lengths can count. Of a longer host file the
// program sees the first DOS_MAXFILE bytes as the whole file; the bytes
// behind them are neither read nor written, and only a cut before the
// limit removes them.
constexpr unsigned long long DOS_MAXFILE = 0x7FFFFFFFull;

// ---- Open files -------------------------------------------------------------
enum DOS_KIND : UBYTE {
  DOS_HOSTFILE, // a regular host file, positioned and buffered by DOS
  DOS_CONSOLE,  // a character device over host descriptors (CON, the
                // standard handles): reads INFD, writes OUTFD
  DOS_NUL,      // discards writes, reads nothing
};

// Access codes, as function 3Dh takes them in AL bits 0-2.
enum : UBYTE {
  DOS_READACCESS = 0,
  DOS_WRITEACCESS = 1,
  DOS_READWRITE = 2,
};

// Device information word (function 44h, subfunction 00h).
enum : UWORD {
  DOS_DI_DRIVE = 0x003F,     // files: the drive, 0 = A
  DOS_DI_CLEAN = 0x0040,     // files: not written since opened
  DOS_DI_DEVICE = 0x0080,    // a character device
  DOS_DI_CONIN = 0x0001,     // devices: console input
  DOS_DI_CONOUT = 0x0002,    // devices: console output
  DOS_DI_NULDEV = 0x0004,    // devices: the NUL device
  DOS_DI_SPECIAL = 0x0010,   // devices: fast console output
  DOS_DI_RAW = 0x0020,       // devices: raw (binary) mode
  DOS_DI_NOTEOF = 0x0040,    // devices: input not at its end
  DOS_DI_OPENCLOSE = 0x0800, // devices: open and close calls supported
  DOS_DI_UNTILBUSY = 0x2000, // devices: output until busy supported
  DOS_DI_CHARDEV = 0x8000,   // devices: the device header's character bit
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

// What the file system hands over when it has opened something.
struct DOS_FILESPEC {
  DOS_KIND KIND = DOS_HOSTFILE;
  int FD = -1;                   // host file: an open descriptor
  UBYTE ACCESS = DOS_READACCESS; // access code, 3Dh AL bits 0-2
  UBYTE SHARING = 0;             // sharing mode, 3Dh AL bits 4-6
  UBYTE DRIVE = 2;               // 0 = A
  std::string PATH;              // host path
  bool READONLY = false;         // the host file's write bits are all clear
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

// A handle's console reads as the console functions (06h 07h 08h 0Ah) make
// them: one byte through the handle as 3Fh reads it; `got` is false at the
// end of the input. A cooked terminal's Enter comes as CR alone, since these
// functions see keys, not lines. 0 or a DOS error code.
UWORD DOS_READKEY(UWORD handle, UBYTE &key, bool &got);

// INT 21h functions of this module, for the dispatcher's table.
void DOS_CLOSE(PC_FRAME *f);       // 3Eh: BX = handle
void DOS_READ(PC_FRAME *f);        // 3Fh: BX, CX = count, DS:DX = buffer
void DOS_WRITE(PC_FRAME *f);       // 40h: BX, CX = count, DS:DX = bytes
void DOS_SEEK(PC_FRAME *f);        // 42h: BX, AL = origin, CX:DX = offset
void DOS_IOCTL(PC_FRAME *f);       // 44h: AL = subfunction
void DOS_DUPHANDLE(PC_FRAME *f);   // 45h: BX; AX = the new handle
void DOS_FORCEHANDLE(PC_FRAME *f); // 46h: BX, CX = the handle to make
void DOS_SETHANDLES(PC_FRAME *f);  // 67h: BX = handle count

// Function 44h dispatches by AL; this module has 00h and 01h (on the handle
// in BX). Others add theirs (09h, 0Dh, 0Eh ...) when DOS is installed.
void DOS_ADDIOCTL(UBYTE subfunction, DOS_FUNCTION run);

// ---- DOS's buffers (dos_blocks.cpp) ---------------------------------------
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

// Copies the `count` bytes of a read from DOS's buffers to the program's
// (the two never overlap), touching nothing before `to` or from
// `to + count` on. A record's length changes from one read to the next, so
// the lengths that records have take paths that do not branch on the
// length within them: 8 to 32 bytes go as four 8-byte pieces at
// min(8k, count - 8), 4 to 7 as two 4-byte ones at 0 and count - 4; the
// pieces cover the bytes and overlap where there are fewer.
inline void DOS_COPYREAD(UBYTE *to, const UBYTE *from, UWORD count) {
  const std::size_t n = count;
  auto pieces = [&](auto word, std::size_t times) {
    const std::size_t last = n - sizeof word;
    for (std::size_t k = 0; k < times; ++k) {
      std::size_t at = std::min(k * sizeof word, last);
      std::memcpy(&word, from + at, sizeof word);
      std::memcpy(to + at, &word, sizeof word);
    }
  };
  if (n - 8 <= 32 - 8) // wraps for n below 8
    pieces(std::uint64_t{}, 4);
  else if (n - 4 <= 7 - 4)
    pieces(std::uint32_t{}, 2);
  else
    std::memcpy(to, from, n);
}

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

// ---- Console and clock (dosconsole.cpp, dosclock.cpp) ----------------------
void DOS_CHAROUT(PC_FRAME *f);       // 02h: DL = character
void DOS_DIRECTCONSOLE(PC_FRAME *f); // 06h: DL = character, FFh to read one
void DOS_KEYINPUT(PC_FRAME *f);      // 07h, 08h: AL = the key
void DOS_LINEINPUT(PC_FRAME *f);     // 0Ah: DS:DX = buffer
void DOS_GETDATE(PC_FRAME *f);       // 2Ah
void DOS_GETTIME(PC_FRAME *f);       // 2Ch
