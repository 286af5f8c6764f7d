// DOS's buffers: the pool of blocks that caches the data of host files,
// shared by every open-file entry on a file, and the reads, writes and cuts
// of host files through it.
#include "dos/dos.h"

#include "host/host.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The buffers of one host file (device and inode), shared by every open-file
// entry on it so that a write through one handle is seen through the others.
struct DOS_FILEDATA {
  dev_t DEV;
  ino_t INO;
  unsigned OPENS;          // open-file entries on the file
  unsigned long long SIZE; // the host file's length as DOS left it
};

namespace {

// ---- Buffers ----------------------------------------------------------------
// A pool of blocks shared by all files, as DOS's BUFFERS are: file data is
// read a block at a time, and writes go through to the host at once, so a
// block never holds anything the host file does not. A sequential read
// needs one block, a record across a block's end two.
constexpr std::size_t BLOCKSIZE = 0x8000;
constexpr unsigned BLOCKS = 2;

struct BLOCK {
  DOS_FILEDATA *FILE = nullptr; // null: free
  unsigned long long BASE = 0;  // file offset of the first byte
  std::size_t VALID = 0;        // bytes of the block that the file holds
  unsigned long long USED = 0;  // last use, for replacing the oldest
  std::unique_ptr<UBYTE[]> BYTES;
};

BLOCK POOL[BLOCKS];
unsigned long long CLOCK;
// The block of the last read: the next one is likely there. It is also the
// block used last (its USED is CLOCK), since LOADBLOCK, which stamps the
// blocks, makes each block that it stamps the last. Before the first read
// it is NOBLOCK, which belongs to no file.
BLOCK NOBLOCK;
BLOCK *LASTBLOCK = &NOBLOCK;

std::vector<std::unique_ptr<DOS_FILEDATA>> FILEDATA;

BLOCK *FINDBLOCK(const DOS_FILEDATA *d, unsigned long long base) {
  if (LASTBLOCK->FILE == d && LASTBLOCK->BASE == base)
    return LASTBLOCK;
  for (BLOCK &b : POOL)
    if (b.FILE == d && b.BASE == base)
      return &b;
  return nullptr;
}

BLOCK &VICTIM() {
  BLOCK *oldest = &POOL[0];
  for (BLOCK &b : POOL) {
    if (!b.FILE)
      return b;
    if (b.USED < oldest->USED)
      oldest = &b;
  }
  return *oldest;
}

void DROPBLOCKS(const DOS_FILEDATA *d) {
  for (BLOCK &b : POOL)
    if (b.FILE == d)
      b.FILE = nullptr;
}

// Brings a block up to date with its file growing to `size` bytes: the gap
// between the old end and the new one reads as zeros, as on the host.
void GROWBLOCK(BLOCK &b, unsigned long long size) {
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
  for (BLOCK &b : POOL) {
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
  for (BLOCK &b : POOL) {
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

} // namespace

DOS_CRITICALERROR DOS_DATAERROR(const DOS_OPENFILE &f, bool writing) {
  return {0, f.DRIVE, writing, DOS_AREA_DATA, f.KIND != DOS_HOSTFILE};
}

namespace {

// The block holding file offset `base`, read from the host when it is not
// in the pool. Null when the read fails; `outcome` tells how.
BLOCK *LOADBLOCK(const DOS_OPENFILE &f, unsigned long long base,
                 DOS_OUTCOME &outcome) {
  BLOCK *b = FINDBLOCK(f.DATA, base);
  if (!b) {
    b = &VICTIM();
    b->FILE = nullptr;
    if (!b->BYTES) // left unset: the read fills it (not every standard
                   // library has make_unique_for_overwrite)
      b->BYTES.reset(new UBYTE[BLOCKSIZE]);
    outcome = DOS_PERFORM(DOS_DATAERROR(f, false), [&] {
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

} // namespace

// ---- Host files -------------------------------------------------------------
// Reads through the pool, block by block.
UWORD DOS_READFILE(DOS_OPENFILE &f, UBYTE *out, UWORD count, UWORD *done) {
  std::size_t got = 0;
  while (got < count) {
    unsigned long long pos = f.POS;
    if (pos >= DOS_MAXFILE)
      break; // beyond what the program sees
    unsigned long long base = pos - pos % BLOCKSIZE;
    DOS_OUTCOME outcome{};
    BLOCK *b = LOADBLOCK(f, base, outcome);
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
// block of the last read; else null. DOS_READFILE would read them from there
// too, and that block, the one used last already, needs no new stamp.
const UBYTE *DOS_INLASTBLOCK(const DOS_OPENFILE *f, UWORD count) {
  const BLOCK *b = LASTBLOCK;
  if (!f || f->ACCESS == DOS_WRITEACCESS || f->KIND != DOS_HOSTFILE ||
      b->FILE != f->DATA || f->POS < b->BASE)
    return nullptr;
  unsigned long long offset = f->POS - b->BASE;
  return offset + count <= b->VALID ? b->BYTES.get() + offset : nullptr;
}

PC_READWINDOW PC_LASTREAD;

// On the host the window serves every read in it; in a web page, whose
// timer DOS calls poll, one read in POLLEDEVERY goes to DOS all the same,
// so that the timer is polled however long a program reads within a block.
void DOS_OPENWINDOW(DOS_OPENFILE *f, Y_ARG handle) {
  constexpr unsigned UNLIMITED = ~0u, POLLEDEVERY = 64;
  PC_LASTREAD = {DOS_INT21,
                 handle,
                 &f->POS,
                 LASTBLOCK->BASE,
                 LASTBLOCK->VALID,
                 LASTBLOCK->BYTES.get(),
                 TIMER_POLLEDBYCALLS ? POLLEDEVERY - 1 : UNLIMITED};
}

namespace {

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
  DOS_OUTCOME o = DOS_PERFORM(DOS_DATAERROR(f, true), [&] {
    return static_cast<long long>(HOST_FSTAT(f.FD, &st));
  });
  if (o.ERROR)
    return o.ERROR;
  return static_cast<unsigned long long>(st.st_size) > DOS_MAXFILE ? DOS_ETOOBIG
                                                                   : 0;
}

// Whether another program has changed the host file since DOS last did:
// its length is not the one DOS left, or its name leads to another file
// (or none). A cut would then change what the program has not seen, and
// grow a file that was emptied meanwhile. 0 when not, else a sharing
// violation or a failing stat's error.
UWORD CHANGEDBEHIND(const DOS_OPENFILE &f) {
  struct stat opened {
  }, named{};
  DOS_OUTCOME o = DOS_PERFORM(DOS_DATAERROR(f, true), [&] {
    return static_cast<long long>(HOST_FSTAT(f.FD, &opened));
  });
  if (o.ERROR || o.IGNORED)
    return o.ERROR;
  bool moved = HOST_STAT(f.PATH.c_str(), &named) != 0 ||
               named.st_dev != opened.st_dev || named.st_ino != opened.st_ino;
  bool resized =
      static_cast<unsigned long long>(opened.st_size) != f.DATA->SIZE;
  return moved || resized ? DOS_ESHARE : 0;
}

} // namespace

// Writing 0 bytes sets the end of the file at the file pointer, unless
// another program has changed the file behind DOS's back.
UWORD DOS_SETFILEEND(DOS_OPENFILE &f) {
  if (UWORD error = BEYONDSHOWN(f, f.POS))
    return error;
  if (UWORD error = CHANGEDBEHIND(f))
    return error;
  DOS_OUTCOME o = DOS_PERFORM(DOS_DATAERROR(f, true), [&] {
    return static_cast<long long>(
        HOST_FTRUNCATE(f.FD, static_cast<off_t>(f.POS)));
  });
  if (o.ERROR)
    return o.ERROR;
  if (!o.IGNORED) {
    RESIZEBLOCKS(f.DATA, f.POS);
    f.DATA->SIZE = f.POS;
  }
  return 0;
}

// The end of what a program sees ends a write short, as a full disk does.
UWORD DOS_WRITEFILE(DOS_OPENFILE &f, const UBYTE *bytes, UWORD count,
                    UWORD *done) {
  std::size_t room = SHOWNBYTES(f.POS, count);
  std::size_t put = 0;
  UWORD error = DOS_WRITEALL(
      f, room, put,
      [&](std::size_t from) {
        return HOST_PWRITE(f.FD, bytes + from, room - from,
                           static_cast<off_t>(f.POS + from));
      },
      [&](std::size_t from, std::size_t n) {
        STOREBLOCKS(f.DATA, f.POS + from, bytes + from, n);
        f.DATA->SIZE =
            std::max<unsigned long long>(f.DATA->SIZE, f.POS + from + n);
      });
  f.POS += static_cast<ULONG>(put);
  f.DEVINFO &= ~DOS_DI_CLEAN;
  *done = static_cast<UWORD>(put);
  return error;
}

// ---- The data of open files ------------------------------------------------
DOS_FILEDATA *DOS_SHAREDDATA(const struct stat &st) {
  for (auto &d : FILEDATA)
    if (d->DEV == st.st_dev && d->INO == st.st_ino) {
      // The opener may have emptied the file on the host (create).
      DROPBLOCKS(d.get());
      ++d->OPENS;
      d->SIZE = static_cast<unsigned long long>(st.st_size);
      return d.get();
    }
  FILEDATA.push_back(std::make_unique<DOS_FILEDATA>(DOS_FILEDATA{
      st.st_dev, st.st_ino, 1, static_cast<unsigned long long>(st.st_size)}));
  return FILEDATA.back().get();
}

void DOS_RELEASEDATA(DOS_FILEDATA *d) {
  if (--d->OPENS > 0)
    return;
  DROPBLOCKS(d);
  std::erase_if(FILEDATA, [d](const auto &p) { return p.get() == d; });
}
