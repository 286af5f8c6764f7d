// DOS's handle layer: the process's handle table, the open-file table, the
// character devices, and functions 0Dh 3Eh 3Fh 40h 42h 44h 45h 46h and 67h.
// The data of host files goes through DOS's buffers (blocks.cpp).
#include "dos/dos.h"

#include "host/host.h"
#include "mirror/mirror.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <utility>
#include <vector>

namespace {

// ---- Character devices ------------------------------------------------------
bool COOKEDTTY(const DOS_OPENFILE &f) {
  return f.INTTY && !(f.DEVINFO & DOS_DI_RAW);
}

// The one keyboard behind the host terminals.
DOS_KEYBOARD KEYBOARD;

// Whether the terminal has a byte within `waitms`; -1 waits for ever.
bool TYPEDWITHIN(int fd, int waitms) {
  if (waitms < 0)
    return true;
  using namespace std::chrono;
  steady_clock::time_point deadline =
      steady_clock::now() + milliseconds(waitms);
  for (;;) {
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    pollfd p{fd, POLLIN, 0}; // looked at once even when no time is left
    int ready =
        ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready >= 0 || errno != EINTR) // EINTR: the timer's signal
      return ready > 0;
  }
}

// A terminal's bytes: first the keys typed while the mirror asked it where
// its cursor stands, then the terminal's.
long long READTERMINAL(int fd, UBYTE *out, std::size_t n, int waitms) {
  UWORD count = static_cast<UWORD>(std::min<std::size_t>(n, 0xFFFF));
  if (UWORD typed = MIRROR_TYPEAHEAD(fd, out, count))
    return typed;
  return TYPEDWITHIN(fd, waitms) ? HOST_READ(fd, out, n) : 0;
}

// Key reads take the terminal out of line mode and keep it so; a line read
// gives it the user's modes back. The wait for the first key, 0 when the
// read only takes a key typed and key mode lets it see one.
int TERMINALFOR(const DOS_OPENFILE &f, DOS_CONSOLEREAD how) {
  if (how == DOS_CONSOLEREAD::LINE) {
    HOST_LINEMODE();
    return -1;
  }
  bool keys = HOST_KEYMODE(f.INFD);
  return how == DOS_CONSOLEREAD::KEYIFTYPED && keys ? 0 : -1;
}

long long READHOSTINPUT(const DOS_OPENFILE &f, UBYTE *out, UWORD count,
                        DOS_CONSOLEREAD how) {
  if (!f.INTTY)
    return HOST_READ(f.INFD, out, count);
  int fd = f.INFD;
  int waitms = TERMINALFOR(f, how);
  return KEYBOARD.READ([fd](UBYTE *to, std::size_t n,
                            int wait) { return READTERMINAL(fd, to, n, wait); },
                       out, count, waitms);
}

// A terminal's keys come as a PC keyboard gives them. A cooked read from a
// terminal ends its line with CR LF, as DOS's console does, where the host
// gives LF alone.
UWORD READCONSOLEAS(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done,
                    DOS_CONSOLEREAD how) {
  *done = 0;
  if (count == 0)
    return 0;
  if (f.PENDINGLF) {
    f.PENDINGLF = false;
    out[0] = '\n';
    *done = 1;
    return 0;
  }
  DOS_OUTCOME o = DOS_PERFORM(DOS_DATAERROR(f, false), [&] {
    return READHOSTINPUT(f, out, count, how);
  });
  if (o.ERROR)
    return o.ERROR;
  std::size_t n = o.IGNORED ? 0 : static_cast<std::size_t>(o.VALUE);
  if (COOKEDTTY(f) && n > 0 && out[n - 1] == '\n') {
    out[n - 1] = '\r';
    if (n < count)
      out[n++] = '\n';
    else
      f.PENDINGLF = true;
  }
  *done = static_cast<UWORD>(n);
  return 0;
}

// 3Fh: a console in raw mode reads keys, one in cooked mode a line.
UWORD READCONSOLE(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done) {
  return READCONSOLEAS(f, out, count, done,
                       f.DEVINFO & DOS_DI_RAW ? DOS_CONSOLEREAD::KEYS
                                              : DOS_CONSOLEREAD::LINE);
}

UWORD WRITECONSOLE(DOS_OPENFILE &f, const UBYTE *bytes, UWORD count,
                   UWORD *done) {
  if (f.OUTFD == 1 || f.OUTFD == 2)
    PC_OUTPUTHOOKS();
  std::size_t put = 0;
  UWORD error = DOS_WRITEALL(
      f, count, put,
      [&](std::size_t from) {
        return HOST_WRITE(f.OUTFD, bytes + from, count - from);
      },
      [](std::size_t, std::size_t) {});
  *done = static_cast<UWORD>(put);
  return error;
}

// ---- Dispatch by kind -------------------------------------------------------
UWORD READNUL(DOS_OPENFILE &, UBYTE *, UWORD, UWORD *done) {
  *done = 0;
  return 0;
}
UWORD WRITENUL(DOS_OPENFILE &, const UBYTE *, UWORD count, UWORD *done) {
  *done = count;
  return 0;
}

struct KINDOP {
  UWORD (*READ)(DOS_OPENFILE &, UBYTE *, UWORD, UWORD *);
  UWORD (*WRITE)(DOS_OPENFILE &, const UBYTE *, UWORD, UWORD *);
};
const KINDOP KINDOPS[] = {
    /* DOS_HOSTFILE */ {DOS_READFILE, DOS_WRITEFILE},
    /* DOS_CONSOLE */ {READCONSOLE, WRITECONSOLE},
    /* DOS_NUL */ {READNUL, WRITENUL},
};

constexpr UWORD CHARINFO = DOS_DI_CHARDEV | DOS_DI_DEVICE | DOS_DI_NOTEOF;
constexpr UWORD CONINFO =
    CHARINFO | DOS_DI_SPECIAL | DOS_DI_CONOUT | DOS_DI_CONIN;
// NUL's input is always at its end.
constexpr UWORD NULINFO = DOS_DI_CHARDEV | DOS_DI_DEVICE | DOS_DI_NULDEV;
// The serial line and the printer of handles 3 and 4.
constexpr UWORD AUXINFO = CHARINFO;
constexpr UWORD PRNINFO = CHARINFO | DOS_DI_UNTILBUSY | DOS_DI_OPENCLOSE;

// What each device is, by DOS_DEVICE, opened by name or as a standard
// handle: CON is the console; NUL, and PRN and AUX (no printer and no
// serial line stand behind them), discard what is written and read nothing.
struct DEVICEKIND {
  DOS_KIND KIND;
  UWORD INFO;
};
const DEVICEKIND DEVICES[] = {
    /* NONE */ {DOS_HOSTFILE, 0},
    /* CON */ {DOS_CONSOLE, CONINFO},
    /* NUL */ {DOS_NUL, NULINFO},
    /* PRN */ {DOS_NUL, PRNINFO},
    /* AUX */ {DOS_NUL, AUXINFO},
};
const DEVICEKIND &DEVICEOF(DOS_DEVICE device) {
  return DEVICES[static_cast<int>(device)];
}

// ---- The tables -------------------------------------------------------------
std::vector<std::unique_ptr<DOS_OPENFILE>> OPENFILES;
// The process's handles are the first NHANDLES slots; the slots behind them
// are always free, so that a handle is looked up against the fixed bound.
DOS_OPENFILE *HANDLES[DOS_MAXHANDLES];
UWORD NHANDLES;

int FREEHANDLE() {
  for (UWORD h = 0; h < NHANDLES; ++h)
    if (!HANDLES[h])
      return h;
  return -1;
}

// Enters a new open-file entry with handle `h` as its one handle.
void PLACE(std::unique_ptr<DOS_OPENFILE> file, int h) {
  file->REFS = 1;
  HANDLES[static_cast<std::size_t>(h)] = file.get();
  OPENFILES.push_back(std::move(file));
}

UWORD ACCESSOFMODE(int mode) {
  switch (mode) {
  case O_WRONLY:
    return DOS_WRITEACCESS;
  case O_RDWR:
    return DOS_READWRITE;
  default:
    return DOS_READACCESS;
  }
}

// Standard handle `n` on host descriptor `n`: a file when the host has
// redirected it to one, else a character device (the console when it is a
// terminal). The host keeps its position.
void OPENSTANDARD(int n) {
  int mode = HOST_ACCESSMODE(n);
  if (mode < 0)
    return; // closed on the host: the handle is free
  struct stat st {};
  bool regular = HOST_FSTAT(n, &st) == 0 && S_ISREG(st.st_mode);
  auto f = std::make_unique<DOS_OPENFILE>();
  f->KIND = DOS_CONSOLE;
  f->INFD = f->OUTFD = n;
  f->ACCESS = static_cast<UBYTE>(ACCESSOFMODE(mode));
  f->OWNSFD = false;
  f->INTTY = HOST_ISATTY(n);
  f->DEVINFO = regular    ? (f->DRIVE | DOS_DI_CLEAN)
               : f->INTTY ? CONINFO
                          : CHARINFO;
  PLACE(std::move(f), n);
}

// Handles 3 and 4, on AUX and PRN.
void OPENSTANDARDDEVICE(int n, DOS_DEVICE device) {
  auto f = std::make_unique<DOS_OPENFILE>();
  f->KIND = DEVICEOF(device).KIND;
  f->ACCESS = DOS_READWRITE;
  f->OWNSFD = false;
  f->DEVINFO = DEVICEOF(device).INFO;
  PLACE(std::move(f), n);
}

void CLOSEENTRY(DOS_OPENFILE *f, UWORD &error) {
  if (--f->REFS > 0)
    return;
  if (f->DATA)
    DOS_RELEASEDATA(f->DATA);
  if (f->OWNSFD && f->FD >= 0 && HOST_CLOSE(f->FD) != 0)
    error = DOS_CLOSEERROR(errno);
  std::erase_if(OPENFILES, [f](const auto &p) { return p.get() == f; });
}

UWORD NEWHOSTFILE(DOS_OPENFILE &f) {
  struct stat st {};
  if (HOST_FSTAT(f.FD, &st) != 0)
    return DOS_HOSTERROR(errno, false);
  f.DATA = DOS_SHAREDDATA(st);
  f.DEVINFO = f.DRIVE | DOS_DI_CLEAN;
  return 0;
}

// ---- 42h --------------------------------------------------------------------
// A host file's pointer may be set to any 32-bit value, as DOS allows:
// reading beyond the end gives 0 bytes, writing there extends the file.
UWORD SEEKFILE(DOS_OPENFILE &f, UBYTE origin, ULONG offset, ULONG *pos) {
  unsigned long long from = 0;
  if (origin == DOS_FROMCURRENT)
    from = f.POS;
  if (origin == DOS_FROMEND) {
    struct stat st {};
    DOS_CRITICALERROR where{0, f.DRIVE, false, DOS_AREA_DIRECTORY};
    DOS_OUTCOME o = DOS_PERFORM(
        where, [&] { return static_cast<long long>(HOST_FSTAT(f.FD, &st)); });
    if (o.ERROR)
      return o.ERROR;
    from = std::min<unsigned long long>(st.st_size, DOS_MAXFILE);
  }
  f.POS = static_cast<ULONG>(from + offset);
  *pos = f.POS;
  return 0;
}

// A device has no position; a redirected standard handle has the host's.
UWORD SEEKDEVICE(DOS_OPENFILE &f, UBYTE origin, ULONG offset, ULONG *pos) {
  *pos = 0;
  if (f.KIND != DOS_CONSOLE || (f.DEVINFO & DOS_DI_DEVICE))
    return 0;
  static const int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t by = origin == DOS_FROMSTART
                 ? static_cast<off_t>(offset)
                 : static_cast<off_t>(static_cast<LONG>(offset));
  off_t r = HOST_LSEEK(f.INFD, by, WHENCE[origin]);
  if (r < 0)
    return DOS_HOSTERROR(errno, false);
  *pos = static_cast<ULONG>(r);
  return 0;
}

// ---- 44h --------------------------------------------------------------------
UWORD HANDLEOF(PC_FRAME *f) { return static_cast<UWORD>(f->REGS.BX); }

// Runs a subfunction that works on the handle in BX.
void ONHANDLE(PC_FRAME *f, UWORD (*run)(PC_FRAME *f, DOS_OPENFILE &file)) {
  DOS_OPENFILE *file = DOS_FILEOF(HANDLEOF(f));
  DOS_REPLY(f, file ? run(f, *file) : DOS_EHANDLE);
}

// In AX as well, so that a program may test AL's device bit.
UWORD READINFO(PC_FRAME *f, DOS_OPENFILE &file) {
  f->REGS.AX = f->REGS.DX = file.DEVINFO;
  return 0;
}

// Only the raw-mode bit of a device can be changed.
UWORD SETDEVICEINFO(PC_FRAME *f, DOS_OPENFILE &file) {
  if (!(file.DEVINFO & DOS_DI_DEVICE))
    return DOS_EFUNCTION;
  if (PC_HI(f->REGS.DX) != 0)
    return DOS_EDATA;
  file.DEVINFO = static_cast<UWORD>((file.DEVINFO & ~DOS_DI_RAW) |
                                    (PC_LO(f->REGS.DX) & DOS_DI_RAW));
  return 0;
}

void GETINFO(PC_FRAME *f) { ONHANDLE(f, READINFO); }      // 00h
void SETINFO(PC_FRAME *f) { ONHANDLE(f, SETDEVICEINFO); } // 01h

// By subfunction, from 00h on.
static_assert(DOSIOCTL_GETINFO == 0 && DOSIOCTL_SETINFO == 1);
DOS_FUNCTION IOCTLS[256] = {GETINFO, SETINFO};

// ---- 3Fh --------------------------------------------------------------------
// A read through any handle, in full: what DOS_READ does with the reads
// that are not served from the block of the last read.
[[gnu::noinline]] void READANY(PC_FRAME *f, UBYTE *out, UWORD count) {
  UWORD done = 0;
  UWORD error = DOS_READHANDLE(HANDLEOF(f), out, count, &done);
  if (!error)
    f->REGS.AX = done;
  DOS_REPLY(f, error);
}

// The open file behind a handle that may be read, or a DOS error code.
UWORD READABLE(UWORD handle, DOS_OPENFILE *&f) {
  f = DOS_FILEOF(handle);
  if (!f)
    return DOS_EHANDLE;
  return f->ACCESS == DOS_WRITEACCESS ? DOS_EACCES : 0;
}

} // namespace

// ---- Interfaces for the file system -----------------------------------------
UWORD DOS_NEWHANDLE(const DOS_FILESPEC &spec, UWORD *handle) {
  int h = FREEHANDLE();
  if (h < 0)
    return DOS_EMFILE;
  auto f = std::make_unique<DOS_OPENFILE>();
  f->KIND = DEVICEOF(spec.DEVICE).KIND;
  f->DEVINFO = DEVICEOF(spec.DEVICE).INFO;
  f->ACCESS = spec.ACCESS;
  f->SHARING = spec.SHARING;
  f->DRIVE = spec.DRIVE;
  f->PATH = spec.PATH;
  f->READONLY = spec.READONLY;
  switch (f->KIND) {
  case DOS_HOSTFILE:
    f->FD = spec.FD;
    if (UWORD error = NEWHOSTFILE(*f))
      return error;
    break;
  case DOS_CONSOLE:
    f->INFD = 0;
    f->OUTFD = 1;
    f->OWNSFD = false;
    f->INTTY = HOST_ISATTY(0);
    break;
  case DOS_NUL:
    f->OWNSFD = false;
    break;
  }
  PLACE(std::move(f), h);
  *handle = static_cast<UWORD>(h);
  return 0;
}

bool DOS_HANDLEFREE() { return FREEHANDLE() >= 0; }

DOS_OPENFILE *DOS_FILEOF(UWORD handle) {
  return handle < DOS_MAXHANDLES ? HANDLES[handle] : nullptr;
}

UWORD DOS_CLOSEHANDLE(UWORD handle) {
  DOS_OPENFILE *f = DOS_FILEOF(handle);
  if (!f)
    return DOS_EHANDLE;
  HANDLES[handle] = nullptr;
  UWORD error = 0;
  CLOSEENTRY(f, error);
  return error;
}

UWORD DOS_READHANDLE(UWORD handle, void *buffer, UWORD count, UWORD *done) {
  *done = 0;
  DOS_OPENFILE *f = nullptr;
  if (UWORD error = READABLE(handle, f))
    return error;
  return KINDOPS[f->KIND].READ(*f, static_cast<UBYTE *>(buffer), count, done);
}

UWORD DOS_WRITEHANDLE(UWORD handle, const void *buffer, UWORD count,
                      UWORD *done) {
  *done = 0;
  DOS_OPENFILE *f = DOS_FILEOF(handle);
  if (!f)
    return DOS_EHANDLE;
  if (f->ACCESS == DOS_READACCESS)
    return DOS_EACCES;
  if (count == 0 && f->KIND == DOS_HOSTFILE)
    return DOS_SETFILEEND(*f);
  return KINDOPS[f->KIND].WRITE(*f, static_cast<const UBYTE *>(buffer), count,
                                done);
}

void DOS_INITHANDLES() {
  while (!OPENFILES.empty()) {
    UWORD ignored = 0;
    OPENFILES.back()->REFS = 1;
    CLOSEENTRY(OPENFILES.back().get(), ignored);
  }
  std::fill(std::begin(HANDLES), std::end(HANDLES), nullptr);
  NHANDLES = DOS_DEFHANDLES;
  for (int n = 0; n < 3; ++n)
    OPENSTANDARD(n);
  OPENSTANDARDDEVICE(3, DOS_DEVICE::AUX);
  OPENSTANDARDDEVICE(4, DOS_DEVICE::PRN);
}

// Function 09h's text goes through handle 1, wherever it leads.
void DOS_STDOUT(const void *bytes, std::size_t n) {
  auto *p = static_cast<const UBYTE *>(bytes);
  while (n > 0) {
    UWORD chunk = static_cast<UWORD>(std::min<std::size_t>(n, 0xFFFF));
    UWORD done = 0;
    if (DOS_WRITEHANDLE(1, p, chunk, &done) != 0 || done == 0)
      return;
    p += done;
    n -= done;
  }
}

// ---- INT 21h functions ------------------------------------------------------
void DOS_CLOSE(PC_FRAME *f) { DOS_REPLY(f, DOS_CLOSEHANDLE(HANDLEOF(f))); }

// Most reads are of a host file, in the block of the last read: they are
// served before anything else, without a call. The reply is made before the
// bytes are copied, so that nothing is left to do after a long copy's call.
void DOS_READ(PC_FRAME *f) {
  auto *out = Y_ARGPTR<UBYTE>(f->REGS.DX);
  UWORD count = static_cast<UWORD>(f->REGS.CX);
  DOS_OPENFILE *file = DOS_FILEOF(HANDLEOF(f));
  const UBYTE *from = DOS_INLASTBLOCK(file, count);
  if (!from)
    return READANY(f, out, count);
  file->POS += count;
  f->REGS.AX = count;
  DOS_OK(f);
  DOS_COPYREAD(out, from, count);
  DOS_OPENWINDOW(file, f->REGS.BX);
}

void DOS_WRITE(PC_FRAME *f) {
  UWORD done = 0;
  UWORD error = DOS_WRITEHANDLE(HANDLEOF(f), Y_ARGPTR<const void>(f->REGS.DX),
                                static_cast<UWORD>(f->REGS.CX), &done);
  if (!error)
    f->REGS.AX = done;
  DOS_REPLY(f, error);
}

void DOS_SEEK(PC_FRAME *f) {
  DOS_OPENFILE *file = DOS_FILEOF(HANDLEOF(f));
  UBYTE origin = PC_LO(f->REGS.AX);
  if (!file)
    return DOS_FAIL(f, DOS_EHANDLE);
  if (origin > DOS_FROMEND)
    return DOS_FAIL(f, DOS_EFUNCTION);
  ULONG offset = (static_cast<ULONG>(f->REGS.CX & 0xFFFF) << 16) |
                 static_cast<ULONG>(f->REGS.DX & 0xFFFF);
  ULONG pos = 0;
  UWORD error = file->KIND == DOS_HOSTFILE
                    ? SEEKFILE(*file, origin, offset, &pos)
                    : SEEKDEVICE(*file, origin, offset, &pos);
  if (!error) {
    f->REGS.AX = pos & 0xFFFF;
    f->REGS.DX = pos >> 16;
  }
  DOS_REPLY(f, error);
}

void DOS_IOCTL(PC_FRAME *f) {
  if (DOS_FUNCTION run = IOCTLS[PC_LO(f->REGS.AX)])
    run(f);
  else
    DOS_FAIL(f, DOS_EFUNCTION);
}

void DOS_ADDIOCTL(UBYTE subfunction, DOS_FUNCTION run) {
  IOCTLS[subfunction] = run;
}

// DOS 3.30 and later. Fewer than 20 keeps 20; a count that would lose an
// open handle is refused with error 4, one above 255 with error 8.
void DOS_SETHANDLES(PC_FRAME *f) {
  const PC_SETTINGS &s = PC_CONFIG();
  if (s.DOSMAJOR < 3 || (s.DOSMAJOR == 3 && s.DOSMINOR < 30))
    return DOS_FAIL(f, DOS_EFUNCTION);
  UWORD wanted = static_cast<UWORD>(f->REGS.BX);
  if (wanted > DOS_MAXHANDLES)
    return DOS_FAIL(f, DOS_ENOMEM);
  UWORD count = std::max(wanted, DOS_DEFHANDLES);
  if (std::any_of(HANDLES + count, std::end(HANDLES),
                  [](auto *h) { return h != nullptr; }))
    return DOS_FAIL(f, DOS_EMFILE);
  NHANDLES = count;
  DOS_OK(f);
}

UWORD DOS_READKEY(UWORD handle, UBYTE &key, bool &got, DOS_CONSOLEREAD how) {
  UWORD done = 0;
  DOS_OPENFILE *f = nullptr;
  UWORD error = READABLE(handle, f);
  if (!error)
    error = f->KIND == DOS_CONSOLE ? READCONSOLEAS(*f, &key, 1, &done, how)
                                   : KINDOPS[f->KIND].READ(*f, &key, 1, &done);
  got = done == 1;
  if (got && key == '\r') // the LF that a cooked read would owe is dropped
    f->PENDINGLF = false;
  return error;
}

bool DOS_TERMINALECHOES(UWORD handle, DOS_CONSOLEREAD how) {
  const DOS_OPENFILE *f = DOS_FILEOF(handle);
  return f && f->INTTY &&
         (how == DOS_CONSOLEREAD::LINE || !HOST_KEYSINEFFECT(f->INFD));
}

void DOS_DUPHANDLE(PC_FRAME *f) {
  DOS_OPENFILE *file = DOS_FILEOF(HANDLEOF(f));
  int h = FREEHANDLE();
  if (!file)
    return DOS_FAIL(f, DOS_EHANDLE);
  if (h < 0)
    return DOS_FAIL(f, DOS_EMFILE);
  ++file->REFS;
  HANDLES[h] = file;
  f->REGS.AX = static_cast<UWORD>(h);
  DOS_OK(f);
}

// The handle in CX is closed first when it is open; one beyond the
// process's count is refused with error 6.
void DOS_FORCEHANDLE(PC_FRAME *f) {
  DOS_OPENFILE *file = DOS_FILEOF(HANDLEOF(f));
  UWORD target = static_cast<UWORD>(f->REGS.CX);
  if (!file || target >= NHANDLES)
    return DOS_FAIL(f, DOS_EHANDLE);
  if (HANDLES[target] != file) {
    ++file->REFS;
    if (DOS_OPENFILE *old = std::exchange(HANDLES[target], file)) {
      UWORD ignored = 0; // the handle is made whatever its old entry's close
      CLOSEENTRY(old, ignored);
    }
  }
  f->REGS.AX = target; // the handle made, as DOS answers
  DOS_OK(f);
}

// 0Dh. DOS's buffers never hold unwritten data here (writes go through to
// the host at once), so a disk reset asks the host to put every open file
// on its disk.
void DOS_DISKRESET(PC_FRAME *f) {
  for (UWORD h = 0; h < DOS_MAXHANDLES; ++h)
    if (const DOS_OPENFILE *file = DOS_FILEOF(h);
        file && file->KIND == DOS_HOSTFILE)
      HOST_FSYNC(file->FD);
  DOS_OK(f);
}
