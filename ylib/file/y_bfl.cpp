// "BFL", the binary file device: opens, creates, reads, writes, positions,
// flushes and cuts DOS files, keeping each file's position and length.
#include "file/y_filing.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

struct Y_PACKED BFLREC {
  Y_IOCB IOCB;
  UWORD OMODE;  // the open-mode word; open mode 4 adds write access
  INT DOSHAND;  // the DOS file handle
  LONG CURPOS;  // position of the next read or write
  LONG FILELEN; // length of the file, taken again from DOS before it grows
};

PC_ISR OLDINT24;

const TEXT TEMPLATE[] = "ftmptmpa.tmp";
constexpr int TEMPLETTER = 7; // the varying letter of the template

bool DOS3() { return (Y_DOS & 0xFF) >= 3; }
bool WRITABLE(const BFLREC *r) { return (r->OMODE & Y_OMWRITE) != 0; }

LONG DXAX(const Y_REGS &r) {
  return static_cast<LONG>((static_cast<ULONG>(r.DX & 0xFFFF) << 16) |
                           (r.AX & 0xFFFF));
}

INT MOVEPOINTER(INT dosHandle, UBYTE origin, LONG position, LONG *reached) {
  Y_REGS r{};
  r.AX = origin;
  r.BX = static_cast<UWORD>(dosHandle);
  r.CX = static_cast<UWORD>(static_cast<ULONG>(position) >> 16);
  r.DX = static_cast<UWORD>(position);
  INT err = FILEDOS(DOSFN_SEEK, r);
  if (err == 0)
    *reached = DXAX(r);
  return err;
}

void BFLSETPOS(BFLREC *r, LONG position) {
  LONG reached = 0;
  if (MOVEPOINTER(r->DOSHAND, DOS_FROMSTART, position, &reached) != 0)
    Y_PANIC(Y_PANIC_SEEK);
  r->CURPOS = position;
}

// The file's length as DOS has it; the DOS file pointer is left at the end.
LONG DOSLENGTH(INT dosHandle) {
  LONG length = 0;
  if (MOVEPOINTER(dosHandle, DOS_FROMEND, 0, &length) != 0)
    Y_PANIC(Y_PANIC_FILESIZE);
  return length;
}

INT OPENEXISTING(const TEXT *dosName, UBYTE access, INT *dosHandle) {
  Y_REGS r{};
  r.AX = access;
  r.DX = Y_PTRARG(dosName);
  INT err = FILEDOS(DOSFN_OPEN, r);
  if (err == 0)
    *dosHandle = static_cast<INT>(r.AX);
  return err;
}

INT CREATE(DOSFN function, const TEXT *dosName, INT *dosHandle) {
  Y_REGS r{};
  r.CX = 0;
  r.DX = Y_PTRARG(dosName);
  INT err = FILEDOS(function, r);
  if (err == 0)
    *dosHandle = static_cast<INT>(r.AX);
  return err;
}

INT CLOSEDOS(INT dosHandle) {
  Y_REGS r{};
  r.BX = static_cast<UWORD>(dosHandle);
  return FILEDOS(DOSFN_CLOSE, r);
}

// Whether a file has the name, found on DOS 2 (which cannot create only a
// new file) with a test open whose handle is closed again: 0 with *exists
// set, or the error of the open.
INT EXISTS(const TEXT *dosName, bool *exists) {
  INT test;
  INT err = OPENEXISTING(dosName, DOS_READWRITE, &test);
  *exists = err == 0;
  if (err == 0)
    CLOSEDOS(test);
  return err == Y_ENOFILE ? 0 : err;
}

// Creates a file that must not exist yet.
INT CREATENEW(const TEXT *dosName, INT *dosHandle) {
  if (DOS3())
    return CREATE(DOSFN_CREATENEW, dosName, dosHandle);
  bool exists;
  if (INT err = EXISTS(dosName, &exists))
    return err;
  if (exists)
    return Y_EEXISTS;
  return CREATE(DOSFN_CREATE, dosName, dosHandle);
}

INT OPENFILE(BFLREC *r, const TEXT *dosName, UWORD mode) {
  UBYTE access = (mode & Y_OMWRITE) ? DOS_READWRITE : DOS_READACCESS;
  if (mode & Y_OMSHARED)
    access |= DOS_DENYNONE;
  INT dosHandle;
  INT err = OPENEXISTING(dosName, access, &dosHandle);
  if (err != 0)
    return err;
  r->DOSHAND = dosHandle;
  r->FILELEN = DOSLENGTH(dosHandle);
  r->CURPOS = r->FILELEN;
  if ((mode & Y_OMMODES) == Y_OMOPEN)
    BFLSETPOS(r, 0);
  return 0;
}

// A create's result; when it succeeded the record takes the new, empty
// file.
INT CREATED(BFLREC *r, INT err, INT dosHandle) {
  if (err == 0) {
    r->DOSHAND = dosHandle;
    r->FILELEN = 0;
    r->CURPOS = 0;
  }
  return err;
}

// Tries the temporary names "ftmptmpa.tmp" to "ftmptmpz.tmp" in the
// directory of the specification, and writes the name taken back into it.
// A name that cannot be created is passed over; on DOS 2 a test open that
// fails otherwise than for a missing file ends the search.
INT OPENTEMP(BFLREC *r, TEXT *spec, const UBYTE *lengths) {
  TEXT *name = spec + lengths[Y_FLNODE] + lengths[Y_FLDRIVE] + lengths[Y_FLDIR];
  Y_SCPY(name, TEMPLATE);
  const TEXT *dosName = DOSPATH(spec, lengths);
  for (TEXT letter = 'a'; letter <= 'z'; ++letter) {
    name[TEMPLETTER] = letter;
    INT dosHandle;
    if (DOS3()) {
      if (CREATE(DOSFN_CREATENEW, dosName, &dosHandle) == 0)
        return CREATED(r, 0, dosHandle);
      continue;
    }
    bool exists;
    if (INT err = EXISTS(dosName, &exists))
      return err;
    if (!exists && CREATE(DOSFN_CREATE, dosName, &dosHandle) == 0)
      return CREATED(r, 0, dosHandle);
  }
  return Y_EGENERAL;
}

// The DOS handle is read only once the create that stores it has returned
// (the order in which a call's arguments are evaluated is unspecified).
INT OPENBYMODE(BFLREC *r, TEXT *spec, const UBYTE *lengths, UWORD mode) {
  const TEXT *dosName = DOSPATH(spec, lengths);
  INT dosHandle = 0;
  INT err;
  switch (mode & Y_OMMODES) {
  case Y_OMOPEN:
  case Y_OMAPPEND:
    return OPENFILE(r, dosName, mode);
  case Y_OMNEW:
    err = CREATENEW(dosName, &dosHandle);
    return CREATED(r, err, dosHandle);
  case Y_OMCREATE:
    err = CREATE(DOSFN_CREATE, dosName, &dosHandle);
    return CREATED(r, err, dosHandle);
  case Y_OMTEMP:
    r->OMODE = static_cast<UWORD>(r->OMODE | Y_OMWRITE);
    return OPENTEMP(r, spec, lengths);
  default:
    return Y_EBADOP;
  }
}

// A character device opened as a file is put into raw mode.
void MAKERAW(INT dosHandle) {
  Y_REGS r{};
  r.AX = DOSIOCTL_GETINFO;
  r.BX = static_cast<UWORD>(dosHandle);
  if (FILEDOS(DOSFN_IOCTL, r) != 0 || !(r.DX & DOS_DI_DEVICE))
    return;
  UWORD info = static_cast<UWORD>((r.DX & 0xFF) | DOS_DI_RAW);
  r.AX = DOSIOCTL_SETINFO;
  r.BX = static_cast<UWORD>(dosHandle);
  r.DX = info;
  FILEDOS(DOSFN_IOCTL, r);
}

// Moves back to position after a failure; Y_OSERR keeps the failure's
// detail, which the move would clear.
void MOVEBACK(BFLREC *r, LONG position) {
  LONG detail = Y_OSERR;
  BFLSETPOS(r, position);
  Y_OSERR = detail;
}

// A transfer that failed may have moved the DOS file pointer anyway (a
// critical error answered with ignore on DOS 2 moves it as if the transfer
// had happened, a short write by what it wrote): the next transfer goes on
// from the position the device reports.
[[gnu::cold]] INT TRANSFERFAILED(BFLREC *r, INT err) {
  MOVEBACK(r, r->CURPOS);
  return err;
}

INT BFLREAD(BFLREC *r, TEXT *buffer, INT *count) {
  if (static_cast<UINT>(*count) > static_cast<UINT>(Y_MAXREAD))
    return Y_EARGS;
  if (r->CURPOS >= r->FILELEN)
    return Y_EEOF;
  if (*count == 0)
    return 0;
  Y_REGS regs{};
  regs.BX = static_cast<UWORD>(r->DOSHAND);
  regs.CX = static_cast<UWORD>(*count);
  regs.DX = Y_PTRARG(buffer);
  INT err = FILEDOS(DOSFN_READ, regs);
  if (err != 0)
    return TRANSFERFAILED(r, err);
  INT got = static_cast<INT>(regs.AX);
  r->CURPOS = r->CURPOS + got;
  *count = got;
  return 0;
}

INT WRITEDOS(INT dosHandle, const void *buffer, UINT count, UINT *written) {
  Y_REGS regs{};
  regs.BX = static_cast<UWORD>(dosHandle);
  regs.CX = count;
  regs.DX = Y_PTRARG(buffer);
  INT err = FILEDOS(DOSFN_WRITE, regs);
  *written = err == 0 ? static_cast<UINT>(regs.AX) : 0;
  return err;
}

// Another handle or program may have changed the file's length since the
// device last looked: DOS's length replaces the one kept, and the DOS file
// pointer goes back to the position.
void TAKELENGTH(BFLREC *r) {
  r->FILELEN = DOSLENGTH(r->DOSHAND);
  BFLSETPOS(r, r->CURPOS);
}

INT BFLWRITE(BFLREC *r, const TEXT *buffer, INT count) {
  if (!WRITABLE(r))
    return Y_EREADONLY;
  if (count < 0)
    return Y_EARGS;
  if (count == 0)
    return 0;
  if (r->CURPOS + count > r->FILELEN)
    TAKELENGTH(r);
  UINT written = 0;
  INT err = WRITEDOS(r->DOSHAND, buffer, static_cast<UINT>(count), &written);
  if (err != 0)
    return TRANSFERFAILED(r, err);
  if (written == 0)
    return Y_EDISKFULL;
  if (written < static_cast<UINT>(count))
    return TRANSFERFAILED(r, Y_EWRITE);
  r->CURPOS = r->CURPOS + count;
  if (r->CURPOS > r->FILELEN)
    r->FILELEN = r->CURPOS;
  return 0;
}

INT BFLSEEK(BFLREC *r, INT mode, LONG *position) {
  if (r->OMODE & Y_OMFORMAT)
    return Y_EBADOP;
  LONG base;
  switch (mode) {
  case Y_SEEKSET:
    base = 0;
    break;
  case Y_SEEKEND: // the end that DOS knows, which others may have moved
    TAKELENGTH(r);
    base = r->FILELEN;
    break;
  case Y_SEEKCUR:
    base = r->CURPOS;
    break;
  default:
    return Y_EBADOP;
  }
  long long target = static_cast<long long>(base) + *position;
  if (target > r->FILELEN)
    target = r->FILELEN;
  if (target < 0)
    target = 0;
  BFLSETPOS(r, static_cast<LONG>(target));
  *position = static_cast<LONG>(target);
  return 0;
}

// Whether the file grows or is cut is decided on DOS's length, so that a
// cut always cuts and an extension never overwrites bytes that another
// handle wrote. A failed cut or extension leaves the position where it was.
INT BFLSETEOF(BFLREC *r, LONG length) {
  if (!WRITABLE(r))
    return Y_EREADONLY;
  if (length < 0)
    return Y_EARGS;
  TAKELENGTH(r);
  LONG old = r->CURPOS;
  static const TEXT FILLBYTE = 0x55;
  UINT written = 0;
  INT err;
  if (length > r->FILELEN) {
    BFLSETPOS(r, length - 1);
    err = WRITEDOS(r->DOSHAND, &FILLBYTE, 1, &written);
    if (err == 0 && written != 1)
      err = Y_EDISKFULL;
  } else {
    BFLSETPOS(r, length);
    err = WRITEDOS(r->DOSHAND, &FILLBYTE, 0, &written);
  }
  if (err != 0) {
    MOVEBACK(r, old);
    return err;
  }
  r->FILELEN = length;
  BFLSETPOS(r, old > length ? length : old);
  return 0;
}

INT BFLFLUSH(BFLREC *r) {
  if (!WRITABLE(r))
    return Y_EREADONLY;
  Y_REGS regs{};
  return FILEDOS(DOSFN_DISKRESET, regs);
}

INT BFLCLOSE(BFLREC *r) {
  INT err = CLOSEDOS(r->DOSHAND);
  Y_FREE(r);
  return err;
}

// Every service but reads, out of line: a read, which nearly every request
// on a file is, then keeps nothing of theirs (a layout choice of the hot
// path, docs/DESIGN.md).
[[gnu::noinline]] INT OTHERSERVICE(Y_IOCB *record, Y_IOREQ *request) {
  auto *r = reinterpret_cast<BFLREC *>(record);
  switch (request->SERVICE) {
  case Y_IOWRITE:
    return Y_IOCOMPLETE(request,
                        BFLWRITE(r, Y_ARGPTR<const TEXT>(request->ARG1),
                                 *Y_ARGPTR<INT>(request->ARG2)));
  case Y_IOCLOSE:
    return Y_IOCOMPLETE(request, BFLCLOSE(r));
  case Y_IOFLUSH:
    return Y_IOCOMPLETE(request, BFLFLUSH(r));
  case Y_IOSEEK:
    return Y_IOCOMPLETE(request, BFLSEEK(r, *Y_ARGPTR<INT>(request->ARG1),
                                         Y_ARGPTR<LONG>(request->ARG2)));
  case Y_IOSETEOF:
    return Y_IOCOMPLETE(request, BFLSETEOF(r, *Y_ARGPTR<LONG>(request->ARG1)));
  default:
    return Y_IOROOT(record, request);
  }
}

INT BFLHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  if (request->SERVICE != Y_IOREAD)
    return OTHERSERVICE(record, request);
  return Y_IOCOMPLETE(request, BFLREAD(reinterpret_cast<BFLREC *>(record),
                                       Y_ARGPTR<TEXT>(request->ARG1),
                                       Y_ARGPTR<INT>(request->ARG2)));
}

} // namespace

Y_DENT Y_SFILE = {&Y_DFILE, "BFL", Y_FINST, Y_FREMV, BFLOPEN};

void Y_FINST() {
  Y_REGS r{};
  UBYTE major = static_cast<UBYTE>(Y_DOS),
        minor = static_cast<UBYTE>(Y_DOS >> 8);
  if (major > 3 || (major == 3 && minor >= 30)) {
    r.BX = 50;
    Y_DOSCALL(DOSFN_SETHANDLES, r);
  }
  r = {};
  r.AX = INT_CRITICAL;
  Y_DOSCALL(DOSFN_GETVECTOR, r);
  OLDINT24 = reinterpret_cast<PC_ISR>(r.BX);
  r = {};
  r.AX = INT_CRITICAL;
  r.DX = reinterpret_cast<Y_ARG>(&CRITERR);
  Y_DOSCALL(DOSFN_SETVECTOR, r);
}

void Y_FREMV() {
  Y_REGS r{};
  r.AX = INT_CRITICAL;
  r.DX = reinterpret_cast<Y_ARG>(OLDINT24);
  Y_DOSCALL(DOSFN_SETVECTOR, r);
}

INT BFLOPEN(HANDLE *out, const TEXT *name, UWORD mode) {
  TEXT spec[Y_FSPECSIZE];
  UBYTE lengths[Y_FLCOUNT];
  INT err = Y_FPARSE(name, nullptr, spec, lengths);
  if (err != 0)
    return err;
  HANDLE handle;
  if (Y_IOALLOC(&handle, sizeof(BFLREC), BFLHANDLER) != 0)
    return Y_ENOMEM;
  auto *r = Y_IORECORD<BFLREC>(handle);
  r->OMODE = mode;
  err = OPENBYMODE(r, spec, lengths, mode);
  if (err != 0) {
    Y_FREE(r);
    return err;
  }
  if ((mode & Y_OMMODES) == Y_OMTEMP)
    Y_SCPY(const_cast<TEXT *>(name), spec);
  MAKERAW(r->DOSHAND);
  *out = handle;
  return 0;
}
