// Files by name: opening and creating them (3Ch 3Dh 5Bh) on the host under
// DOS's rules.
#include "dosfs/dosfs.h"

#include "dos/dos.h"
#include "host/host.h"

#include <fcntl.h>

namespace {

// Access code (3Dh AL bits 0-2) to host open flags.
const int OPENFLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};

// Whether 3Dh's AL is an access and sharing code that DOS takes. DOS 2
// reads the access code only.
bool VALIDOPENCODE(UBYTE al) {
  if ((al & 0x07) > DOS_READWRITE)
    return false;
  if (PC_CONFIG().DOSMAJOR < 3)
    return true;
  return (al & 0x08) == 0 && ((al >> 4) & 0x07) <= 4;
}

// Gives the process a handle for an open file; AX = the handle. On failure
// the host descriptor is closed.
void INSTALL(PC_FRAME *f, const DOS_FILESPEC &spec) {
  UWORD handle = 0;
  UWORD error = DOS_NEWHANDLE(spec, &handle);
  if (error) {
    if (spec.FD >= 0)
      HOST_CLOSE(spec.FD);
    DOS_FAIL(f, error);
    return;
  }
  f->REGS.AX = handle;
  DOS_OK(f);
}

void OPENDEVICE(PC_FRAME *f, const DOSFS_PATH &path, UBYTE access) {
  DOS_FILESPEC spec;
  spec.DEVICE = path.DEVICE;
  spec.ACCESS = access;
  spec.DRIVE = static_cast<UBYTE>(path.DRIVE);
  INSTALL(f, spec);
}

// DOS opens regular files only, and a read-only one only for reading.
UWORD OPENRULES(const struct stat &st, int flags) {
  if (!S_ISREG(st.st_mode))
    return DOS_EACCES;
  if (DOSFS_READONLY(st) && (flags & O_ACCMODE) != O_RDONLY)
    return DOS_EACCES;
  return 0;
}

// The rules for what the descriptor `fd` has opened; an emptying open
// (O_TRUNC) empties the file only once they allow it.
UWORD CHECKOPENED(int drive, int fd, int flags, bool &readonly) {
  struct stat st {};
  UWORD error = DOSFS_HOSTDO(drive, false, [&] { return HOST_FSTAT(fd, &st); });
  if (!error)
    error = OPENRULES(st, flags);
  readonly = DOSFS_READONLY(st);
  if (!error && (flags & O_TRUNC))
    error = DOSFS_HOSTDO(drive, true, [&] { return HOST_FTRUNCATE(fd, 0); });
  return error;
}

// Opens an existing entry's host file with `flags`. The rules are checked
// on the opened descriptor, so that the name leading elsewhere by the time
// of the open cannot get round them; they are checked on the path first
// too, so that devices and FIFOs are not opened at all when nothing moves.
// The open neither waits (a FIFO) nor takes a terminal; O_NONBLOCK does
// nothing to a regular file's reads and writes.
void OPENHOST(PC_FRAME *f, const DOSFS_PATH &path, UBYTE access, UBYTE sharing,
              int flags) {
  std::string host = DOSFS_HOSTPATH(path, path.HOSTNAME);
  struct stat st {};
  UWORD error = DOSFS_STAT(path.DRIVE, host, st);
  if (!error)
    error = OPENRULES(st, flags);
  int fd = -1;
  if (!error)
    error = DOSFS_HOSTDO(path.DRIVE, (flags & O_ACCMODE) != O_RDONLY, [&] {
      return fd = HOST_OPEN(host.c_str(),
                            (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY);
    });
  bool readonly = false;
  if (!error)
    error = CHECKOPENED(path.DRIVE, fd, flags, readonly);
  if (error) {
    if (fd >= 0)
      HOST_CLOSE(fd);
    return DOS_FAIL(f, error);
  }
  INSTALL(f, {DOS_DEVICE::NONE, fd, access, sharing,
              static_cast<UBYTE>(path.DRIVE), host, readonly});
}

// Creates a new host file under the DOS name, upper case.
void CREATEHOST(PC_FRAME *f, const DOSFS_PATH &path, UWORD attributes) {
  std::string host = DOSFS_HOSTPATH(path, CP850_TOUTF8(path.NAME));
  bool readonly = attributes & DOS_ATTR_READONLY;
  int fd = -1;
  UWORD error = DOSFS_HOSTDO(path.DRIVE, true, [&] {
    return fd = HOST_OPEN(host.c_str(), O_RDWR | O_CREAT | O_EXCL,
                          readonly ? 0444 : 0666);
  });
  DOSFS_CHANGED(path.HOSTDIR);
  if (error)
    return DOS_FAIL(f, error);
  INSTALL(f, {DOS_DEVICE::NONE, fd, DOS_READWRITE, 0,
              static_cast<UBYTE>(path.DRIVE), host, readonly});
}

// The path of a create; false, having failed the call, when the
// attributes, the handle table or the name refuse it.
bool CREATEPATH(PC_FRAME *f, DOSFS_PATH &path) {
  UWORD error = 0;
  if (f->REGS.CX & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY))
    error = DOS_EACCES; // labels and directories are not made this way
  else if (!DOS_HANDLEFREE())
    error = DOS_EMFILE;
  else
    error = DOSFS_RESOLVE(Y_ARGPTR<const TEXT>(f->REGS.DX), DOSFS_LAST::NEWFILE,
                          path);
  if (!error && path.NAME.empty())
    error = DOS_EACCES; // the path names a directory
  if (error)
    DOS_FAIL(f, error);
  return !error;
}

// 3Ch and 5Bh: a device is opened and a new file made; an existing file is
// emptied when `replace`, else refused with error 80.
void CREATE(PC_FRAME *f, bool replace) {
  DOSFS_PATH path;
  if (!CREATEPATH(f, path))
    return;
  if (path.DEVICE != DOS_DEVICE::NONE)
    OPENDEVICE(f, path, DOS_READWRITE);
  else if (path.HOSTNAME.empty())
    CREATEHOST(f, path, f->REGS.CX);
  else if (replace)
    OPENHOST(f, path, DOS_READWRITE, 0, O_RDWR | O_TRUNC);
  else
    DOS_FAIL(f, DOS_EEXIST);
}

} // namespace

void DOS_OPEN(PC_FRAME *f) { // 3Dh: AL = access and sharing, DS:DX = path
  UBYTE al = PC_LO(f->REGS.AX);
  if (!VALIDOPENCODE(al))
    return DOS_FAIL(f, DOS_EACCESSCODE);
  if (!DOS_HANDLEFREE())
    return DOS_FAIL(f, DOS_EMFILE);
  UBYTE access = al & 0x07;
  UBYTE sharing = PC_CONFIG().DOSMAJOR < 3 ? 0 : (al >> 4) & 0x07;
  DOSFS_PATH path;
  UWORD error =
      DOSFS_RESOLVE(Y_ARGPTR<const TEXT>(f->REGS.DX), DOSFS_LAST::FILE, path);
  if (!error && path.DEVICE != DOS_DEVICE::NONE) {
    OPENDEVICE(f, path, access);
    return;
  }
  if (!error && path.NAME.empty())
    error = DOS_EACCES; // a directory is no file
  else if (!error && path.HOSTNAME.empty())
    error = DOS_ENOFILE;
  if (error)
    return DOS_FAIL(f, error);
  OPENHOST(f, path, access, sharing, OPENFLAGS[access]);
}

void DOS_CREATE(PC_FRAME *f) { // 3Ch: CX = attributes, DS:DX = path
  CREATE(f, true);
}

void DOS_CREATENEW(PC_FRAME *f) { // 5Bh: CX = attributes, DS:DX = path
  if (PC_CONFIG().DOSMAJOR < 3)
    return DOS_FAIL(f, DOS_EFUNCTION); // DOS 3 brought this function
  CREATE(f, false);
}
