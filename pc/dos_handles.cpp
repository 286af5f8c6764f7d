// DOS's handle layer: the process's handle table, the open-file table, the
// buffers that DOS keeps for file data, and functions 3Eh 3Fh 40h 42h 44h
// and 67h.
#include "dos_handles.h"

#include "host.h"
#include "ymove.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <vector>

// The buffers of one host file (device and inode), shared by every open-file
// entry on it so that a write through one handle is seen through the others.
struct DOS_FILEDATA {
  dev_t DEV;
  ino_t INO;
  unsigned OPENS; // open-file entries on the file
};

namespace {

// ---- Buffers ----------------------------------------------------------------
// A pool of blocks shared by all files, as DOS's BUFFERS are: file data is
// read a block at a time, and writes go through to the host at once, so a
// block never holds anything the host file does not.
constexpr std::size_t BLOCKSIZE = 0x8000;
constexpr unsigned BLOCKS = 8;

struct Block {
  DOS_FILEDATA *FILE = nullptr; // null: free
  unsigned long long BASE = 0;  // file offset of the first byte
  std::size_t VALID = 0;        // bytes of the block that the file holds
  unsigned long long USED = 0;  // last use, for replacing the oldest
  std::unique_ptr<UBYTE[]> BYTES;
};

Block POOL[BLOCKS];
unsigned long long CLOCK;
// The block of the last read: the next one is likely there. It is also the
// block used last (its USED is CLOCK), since LOADBLOCK, which stamps the
// blocks, makes each block that it stamps the last. Before the first read
// it is NOBLOCK, which belongs to no file.
Block NOBLOCK;
Block *LASTBLOCK = &NOBLOCK;

std::vector<std::unique_ptr<DOS_FILEDATA>> FILEDATA;

Block *FINDBLOCK(const DOS_FILEDATA *d, unsigned long long base) {
  if (LASTBLOCK->FILE == d && LASTBLOCK->BASE == base)
    return LASTBLOCK;
  for (Block &b : POOL)
    if (b.FILE == d && b.BASE == base)
      return &b;
  return nullptr;
}

Block &VICTIM() {
  Block *oldest = &POOL[0];
  for (Block &b : POOL) {
    if (!b.FILE)
      return b;
    if (b.USED < oldest->USED)
      oldest = &b;
  }
  return *oldest;
}

void DROPBLOCKS(const DOS_FILEDATA *d) {
  for (Block &b : POOL)
    if (b.FILE == d)
      b.FILE = nullptr;
}

// Brings a block up to date with its file growing to `size` bytes: the gap
// between the old end and the new one reads as zeros, as on the host.
void GROWBLOCK(Block &b, unsigned long long size) {
  if (b.VALID == BLOCKSIZE || size <= b.BASE + b.VALID)
    return;
  std::size_t to = static_cast<std::size_t>(
      std::min<unsigned long long>(size - b.BASE, BLOCKSIZE));
  std::memset(b.BYTES.get() + b.VALID, 0, to - b.VALID);
  b.VALID = to;
}

// After `n` bytes were written to the host file at `pos`.
void STOREBLOCKS(const DOS_FILEDATA *d, unsigned long long pos,
                 const UBYTE *bytes, std::size_t n) {
  unsigned long long end = pos + n;
  for (Block &b : POOL) {
    if (b.FILE != d)
      continue;
    GROWBLOCK(b, end);
    unsigned long long lo = std::max(pos, b.BASE);
    unsigned long long hi = std::min(end, b.BASE + b.VALID);
    if (lo < hi)
      std::memcpy(b.BYTES.get() + (lo - b.BASE), bytes + (lo - pos),
                  static_cast<std::size_t>(hi - lo));
  }
}

// After the host file was cut or extended to `size` bytes.
void RESIZEBLOCKS(const DOS_FILEDATA *d, unsigned long long size) {
  for (Block &b : POOL) {
    if (b.FILE != d)
      continue;
    if (b.BASE + b.VALID > size)
      b.VALID = size > b.BASE ? static_cast<std::size_t>(size - b.BASE) : 0;
    else
      GROWBLOCK(b, size);
  }
}

// Of `n` bytes from file offset `pos` on, those that a program sees.
std::size_t SHOWNBYTES(unsigned long long pos, std::size_t n) {
  return pos < DOS_MAXFILE
             ? static_cast<std::size_t>(
                   std::min<unsigned long long>(n, DOS_MAXFILE - pos))
             : 0;
}

DOS_CRITICALERROR DATAERROR(const DOS_OPENFILE &f, bool writing) {
  return {0, f.DRIVE, writing, DOS_AREA_DATA, f.KIND != DOS_HOSTFILE};
}

// The block holding file offset `base`, read from the host when it is not
// in the pool. Null when the read fails; `outcome` tells how.
Block *LOADBLOCK(const DOS_OPENFILE &f, unsigned long long base,
                 DOS_OUTCOME &outcome) {
  Block *b = FINDBLOCK(f.DATA, base);
  if (!b) {
    b = &VICTIM();
    b->FILE = nullptr;
    if (!b->BYTES)
      b->BYTES = std::make_unique<UBYTE[]>(BLOCKSIZE);
    outcome = DOS_PERFORM(DATAERROR(f, false), [&] {
      return static_cast<long long>(HOST_PREAD(f.FD, b->BYTES.get(),
                                               SHOWNBYTES(base, BLOCKSIZE),
                                               static_cast<off_t>(base)));
    });
    if (outcome.ERROR || outcome.IGNORED)
      return nullptr;
    b->FILE = f.DATA;
    b->BASE = base;
    b->VALID = static_cast<std::size_t>(outcome.VALUE);
  }
  b->USED = ++CLOCK;
  LASTBLOCK = b;
  return b;
}

// ---- Host files -------------------------------------------------------------
// Reads through the pool, block by block.
UWORD READFILE(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done) {
  std::size_t got = 0;
  while (got < count) {
    unsigned long long pos = f.POS;
    if (pos >= DOS_MAXFILE)
      break; // beyond what the program sees
    unsigned long long base = pos - pos % BLOCKSIZE;
    DOS_OUTCOME outcome{};
    Block *b = LOADBLOCK(f, base, outcome);
    if (!b && outcome.ERROR)
      return outcome.ERROR;
    if (!b) { // ignored: the call goes on as if the data had been read
      std::memset(out + got, 0, count - got);
      f.POS += static_cast<ULONG>(count - got);
      got = count;
      break;
    }
    std::size_t offset = static_cast<std::size_t>(pos - base);
    if (offset >= b->VALID)
      break; // the end of the file
    std::size_t n = std::min<std::size_t>(count - got, b->VALID - offset);
    std::memcpy(out + got, b->BYTES.get() + offset, n);
    got += n;
    f.POS += static_cast<ULONG>(n);
  }
  *done = static_cast<UWORD>(got);
  return 0;
}

// The bytes that a read of `count` bytes through the open file (or null)
// gets, when it is a host file open for reading and they all lie in the
// block of the last read; else null. READFILE would read them from there
// too, and that block, the one used last already, needs no new stamp.
const UBYTE *INLASTBLOCK(const DOS_OPENFILE *f, UWORD count) {
  const Block *b = LASTBLOCK;
  if (!f || f->ACCESS == DOS_WRITEACCESS || f->KIND != DOS_HOSTFILE ||
      b->FILE != f->DATA || f->POS < b->BASE)
    return nullptr;
  unsigned long long offset = f->POS - b->BASE;
  return offset + count <= b->VALID ? b->BYTES.get() + offset : nullptr;
}

// Whether setting the end at `pos` would reach what the program does not
// see: beyond DOS_MAXFILE, or at it on a longer host file, whose hidden
// bytes it would drop. 0 when not, else DOS_ETOOBIG or a failing fstat's
// error.
UWORD BEYONDSHOWN(const DOS_OPENFILE &f, unsigned long long pos) {
  if (pos < DOS_MAXFILE)
    return 0;
  if (pos > DOS_MAXFILE)
    return DOS_ETOOBIG;
  struct stat st {};
  DOS_OUTCOME o = DOS_PERFORM(DATAERROR(f, true), [&] {
    return static_cast<long long>(HOST_FSTAT(f.FD, &st));
  });
  if (o.ERROR)
    return o.ERROR;
  return static_cast<unsigned long long>(st.st_size) > DOS_MAXFILE ? DOS_ETOOBIG
                                                                   : 0;
}

// Writing 0 bytes sets the end of the file at the file pointer.
UWORD SETFILEEND(DOS_OPENFILE &f) {
  if (UWORD error = BEYONDSHOWN(f, f.POS))
    return error;
  DOS_OUTCOME o = DOS_PERFORM(DATAERROR(f, true), [&] {
    return static_cast<long long>(
        HOST_FTRUNCATE(f.FD, static_cast<off_t>(f.POS)));
  });
  if (o.ERROR)
    return o.ERROR;
  if (!o.IGNORED)
    RESIZEBLOCKS(f.DATA, f.POS);
  return 0;
}

// Writes `count` bytes, `write(offset)` moving the bytes from that offset on
// to the host and `wrote(offset, n)` told of each part the host took; `done`
// counts them. A full disk ends the write short without an error, as DOS
// reports it; an ignored critical error counts the rest as written.
template <class Write, class Wrote>
UWORD WRITEALL(const DOS_OPENFILE &f, std::size_t count, std::size_t &done,
               Write write, Wrote wrote) {
  while (done < count) {
    DOS_OUTCOME o = DOS_PERFORM(DATAERROR(f, true), [&] {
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

// The end of what a program sees ends a write short, as a full disk does.
UWORD WRITEFILE(DOS_OPENFILE &f, const UBYTE *bytes, UWORD count, UWORD *done) {
  std::size_t room = SHOWNBYTES(f.POS, count);
  std::size_t put = 0;
  UWORD error = WRITEALL(
      f, room, put,
      [&](std::size_t from) {
        return HOST_PWRITE(f.FD, bytes + from, room - from,
                           static_cast<off_t>(f.POS + from));
      },
      [&](std::size_t from, std::size_t n) {
        STOREBLOCKS(f.DATA, f.POS + from, bytes + from, n);
      });
  f.POS += static_cast<ULONG>(put);
  f.DEVINFO &= ~DOS_DI_CLEAN;
  *done = static_cast<UWORD>(put);
  return error;
}

// ---- Character devices ------------------------------------------------------
std::vector<void (*)()> OUTPUTHOOKS;

bool COOKEDTTY(const DOS_OPENFILE &f) {
  return f.INTTY && !(f.DEVINFO & DOS_DI_RAW);
}

// A cooked read from a terminal ends its line with CR LF, as DOS's console
// does, where the host gives LF alone.
UWORD READCONSOLE(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done) {
  if ((*done = MIRROR_TYPEAHEAD(f.INFD, out, count)) > 0)
    return 0;
  *done = 0;
  if (count == 0)
    return 0;
  if (f.PENDINGLF) {
    f.PENDINGLF = false;
    out[0] = '\n';
    *done = 1;
    return 0;
  }
  DOS_OUTCOME o = DOS_PERFORM(DATAERROR(f, false), [&] {
    return static_cast<long long>(HOST_READ(f.INFD, out, count));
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

UWORD WRITECONSOLE(DOS_OPENFILE &f, const UBYTE *bytes, UWORD count,
                   UWORD *done) {
  if (f.OUTFD == 1 || f.OUTFD == 2)
    PC_OUTPUTHOOKS();
  std::size_t put = 0;
  UWORD error = WRITEALL(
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

struct KindOps {
  UWORD (*READ)(DOS_OPENFILE &, UBYTE *, UWORD, UWORD *);
  UWORD (*WRITE)(DOS_OPENFILE &, const UBYTE *, UWORD, UWORD *);
};
const KindOps KINDOPS[] = {
    /* DOS_HOSTFILE */ {READFILE, WRITEFILE},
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

DOS_FILEDATA *SHAREDDATA(const struct stat &st) {
  for (auto &d : FILEDATA)
    if (d->DEV == st.st_dev && d->INO == st.st_ino) {
      // The opener may have emptied the file on the host (create).
      DROPBLOCKS(d.get());
      ++d->OPENS;
      return d.get();
    }
  FILEDATA.push_back(
      std::make_unique<DOS_FILEDATA>(DOS_FILEDATA{st.st_dev, st.st_ino, 1}));
  return FILEDATA.back().get();
}

void RELEASEDATA(DOS_FILEDATA *d) {
  if (--d->OPENS > 0)
    return;
  DROPBLOCKS(d);
  std::erase_if(FILEDATA, [d](const auto &p) { return p.get() == d; });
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

// Handles 3 and 4: no serial line and no printer stand behind them, so
// they discard what is written and read nothing, as NUL does.
void OPENSTANDARDDEVICE(int n, UWORD info) {
  auto f = std::make_unique<DOS_OPENFILE>();
  f->KIND = DOS_NUL;
  f->ACCESS = DOS_READWRITE;
  f->OWNSFD = false;
  f->DEVINFO = info;
  PLACE(std::move(f), n);
}

void CLOSEENTRY(DOS_OPENFILE *f, UWORD &error) {
  if (--f->REFS > 0)
    return;
  if (f->DATA)
    RELEASEDATA(f->DATA);
  if (f->OWNSFD && f->FD >= 0 && HOST_CLOSE(f->FD) != 0)
    error = DOS_HOSTERROR(errno, false);
  std::erase_if(OPENFILES, [f](const auto &p) { return p.get() == f; });
}

UWORD NEWHOSTFILE(DOS_OPENFILE &f) {
  struct stat st {};
  if (HOST_FSTAT(f.FD, &st) != 0)
    return DOS_HOSTERROR(errno, false);
  f.DATA = SHAREDDATA(st);
  f.DEVINFO = f.DRIVE | DOS_DI_CLEAN;
  return 0;
}

// ---- 42h --------------------------------------------------------------------
enum : UBYTE { FROMSTART = 0, FROMCURRENT = 1, FROMEND = 2 };

// A host file's pointer may be set to any 32-bit value, as DOS allows:
// reading beyond the end gives 0 bytes, writing there extends the file.
UWORD SEEKFILE(DOS_OPENFILE &f, UBYTE origin, ULONG offset, ULONG *pos) {
  unsigned long long from = 0;
  if (origin == FROMCURRENT)
    from = f.POS;
  if (origin == FROMEND) {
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
  off_t by = origin == FROMSTART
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

} // namespace

// ---- Interfaces for the file system -----------------------------------------
UWORD DOS_NEWHANDLE(const DOS_FILESPEC &spec, UWORD *handle) {
  int h = FREEHANDLE();
  if (h < 0)
    return DOS_EMFILE;
  auto f = std::make_unique<DOS_OPENFILE>();
  f->KIND = spec.KIND;
  f->ACCESS = spec.ACCESS;
  f->SHARING = spec.SHARING;
  f->DRIVE = spec.DRIVE;
  f->PATH = spec.PATH;
  f->READONLY = spec.READONLY;
  switch (spec.KIND) {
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
    f->DEVINFO = CONINFO;
    break;
  case DOS_NUL:
    f->OWNSFD = false;
    f->DEVINFO = NULINFO;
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
  DOS_OPENFILE *f = DOS_FILEOF(handle);
  if (!f)
    return DOS_EHANDLE;
  if (f->ACCESS == DOS_WRITEACCESS)
    return DOS_EACCES;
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
    return SETFILEEND(*f);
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
  OPENSTANDARDDEVICE(3, AUXINFO);
  OPENSTANDARDDEVICE(4, PRNINFO);
}

void PC_BEFOREOUTPUT(void (*hook)()) { OUTPUTHOOKS.push_back(hook); }

void PC_OUTPUTHOOKS() {
  static bool running = false; // a hook that writes does not call itself
  if (running)
    return;
  running = true;
  for (auto hook : OUTPUTHOOKS)
    hook();
  running = false;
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
  const UBYTE *from = INLASTBLOCK(file, count);
  if (!from)
    return READANY(f, out, count);
  file->POS += count;
  f->REGS.AX = count;
  DOS_OK(f);
  Y_SHORTMOVE(out, from, count);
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
  if (origin > FROMEND)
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

UWORD DOS_READKEY(UWORD handle, UBYTE &key, bool &got) {
  UWORD done = 0;
  UWORD error = DOS_READHANDLE(handle, &key, 1, &done);
  got = done == 1;
  if (got && key == '\r') // the LF that a cooked read would owe is dropped
    DOS_FILEOF(handle)->PENDINGLF = false;
  return error;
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
  if (HANDLES[target] == file)
    return DOS_OK(f);
  ++file->REFS;
  if (DOS_OPENFILE *old = std::exchange(HANDLES[target], file)) {
    UWORD ignored = 0; // the handle is made whatever its old entry's close
    CLOSEENTRY(old, ignored);
  }
  DOS_OK(f);
}
