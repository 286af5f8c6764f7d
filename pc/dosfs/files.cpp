// Directories and files by name: making and removing directories (39h,
// 3Ah), deleting (41h), attributes (43h) and renaming (56h); and a file's
// date and time through its handle (57h).
//
// A path that names a directory by its text alone (a root, a trailing "\",
// "." or "..") and a device name are no entries that these functions can
// change: they are refused with error 5, as opening refuses them, except a
// root, which 39h refuses with 3 and 3Ah with 16, as DOS does. 4300h reads
// such a directory's attributes all the same.
#include "dosfs/dosfs.h"

#include "host/host.h"

#include <fcntl.h>

namespace {

const TEXT *PATHIN(Y_ARG reg) { return Y_ARGPTR<const TEXT>(reg); }

// The existing entry that a resolved path names: its host path and what
// the host tells of it. `missing` when there is none; 5 for a device or a
// directory named by the text alone.
UWORD EXISTING(const DOSFS_PATH &path, UWORD missing, std::string &host,
               struct stat &st) {
  if (path.DEVICE != DOS_DEVICE::NONE || path.NAME.empty())
    return DOS_EACCES;
  if (path.HOSTNAME.empty())
    return missing;
  host = DOSFS_HOSTPATH(path, path.HOSTNAME);
  return DOSFS_STAT(path.DRIVE, host, st);
}

// The existing file that DS:DX names, as EXISTING finds it.
UWORD NAMEDFILE(PC_FRAME *f, DOSFS_PATH &path, std::string &host,
                struct stat &st) {
  UWORD error = DOSFS_RESOLVE(PATHIN(f->REGS.DX), DOSFS_LAST::FILE, path);
  return error ? error : EXISTING(path, DOS_ENOFILE, host, st);
}

// A new entry's path: 0 when the name is free, else 5.
UWORD FREENAME(const DOSFS_PATH &path) {
  bool taken = path.NAME.empty() || path.DEVICE != DOS_DEVICE::NONE ||
               !path.HOSTNAME.empty();
  return taken ? DOS_EACCES : 0;
}

// The host path under which a new entry gets its DOS name.
std::string NEWHOSTPATH(const DOSFS_PATH &path) {
  return DOSFS_HOSTPATH(path, CP850_TOUTF8(path.NAME));
}

// Changes an entry of the path's directory on the host.
template <class Op> UWORD CHANGE(const DOSFS_PATH &path, Op &&op) {
  UWORD error = DOSFS_HOSTDO(path.DRIVE, true, op);
  if (!error)
    DOSFS_CHANGED(path.HOSTDIR);
  return error;
}

// The directory that a path names: its directories and its last name.
std::vector<std::string> NAMEDDIR(const DOSFS_PATH &path) {
  std::vector<std::string> dirs = path.DIRS;
  if (!path.NAME.empty())
    dirs.push_back(path.NAME);
  return dirs;
}

// ---- 43h --------------------------------------------------------------------
constexpr UBYTE GETATTRIBUTES = 0x00, SETATTRIBUTES = 0x01;

// The host name of the directory that a path names by its text alone;
// none for a root, which is never hidden.
std::string DIRHOSTNAME(const DOSFS_PATH &path) {
  if (path.DIRS.empty())
    return "";
  return path.HOSTDIR.substr(path.HOSTDIR.rfind('/') + 1);
}

// The attributes of the entry that a path names, or of the directory that
// it names by its text alone, a root included.
UWORD ATTRIBUTESOF(const DOSFS_PATH &path, UWORD &attributes) {
  bool byText = path.NAME.empty();
  std::string host = path.HOSTDIR;
  struct stat st {};
  UWORD error = byText ? DOSFS_STAT(path.DRIVE, host, st)
                       : EXISTING(path, DOS_ENOFILE, host, st);
  if (!error)
    attributes =
        DOSFS_ATTRIBUTES(byText ? DIRHOSTNAME(path) : path.HOSTNAME, st);
  return error;
}

// Read-only is the one attribute that the host keeps, in the write bits:
// setting it clears them all, clearing it gives the owner write. The
// others are what the host's entry makes them, so they are taken and left.
// A directory's write bits are left as they are, as DOS's read-only bit
// never kept anything out of a directory.
UWORD SETATTRIBUTESOF(const DOSFS_PATH &path, UWORD attributes) {
  std::string host;
  struct stat st {};
  if (UWORD error = EXISTING(path, DOS_ENOFILE, host, st))
    return error;
  if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY))
    return DOS_EACCES;
  bool readonly = attributes & DOS_ATTR_READONLY;
  if (S_ISDIR(st.st_mode) || readonly == DOSFS_READONLY(st))
    return 0;
  mode_t mode = st.st_mode & 07777;
  mode = readonly ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  return DOSFS_HOSTDO(path.DRIVE, true,
                      [&] { return HOST_CHMOD(host.c_str(), mode); });
}

// ---- 57h --------------------------------------------------------------------
constexpr UBYTE GETFILETIME = 0x00, SETFILETIME = 0x01;

// A DOS time and date as a host time, read in the host's local time.
time_t HOSTTIME(UWORD time, UWORD date) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The last change of an open file: a host file's modification time; a
// device's is now.
UWORD FILETIMEOF(const DOS_OPENFILE &file, UWORD &time, UWORD &date) {
  time_t t = HOST_NOW().tv_sec;
  if (file.KIND == DOS_HOSTFILE) {
    struct stat st {};
    if (UWORD error = DOSFS_HOSTDO(file.DRIVE, false,
                                   [&] { return HOST_FSTAT(file.FD, &st); }))
      return error;
    t = st.st_mtime;
  }
  DOSFS_DOSTIME(t, time, date);
  return 0;
}

// A host file takes the time as its modification time; a device has none
// to keep.
UWORD SETFILETIMEOF(const DOS_OPENFILE &file, UWORD time, UWORD date) {
  if (file.KIND != DOS_HOSTFILE)
    return 0;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {HOSTTIME(time, date), 0}};
  return DOSFS_HOSTDO(file.DRIVE, true,
                      [&] { return HOST_FUTIMENS(file.FD, times); });
}

} // namespace

// 39h: 5 when the name is taken; 3 for a root, when the path does not lead
// to a directory, the name is no DOS name or the new directory's path would
// be longer than a current directory can be.
void DOS_MKDIR(PC_FRAME *f) {
  DOSFS_PATH path;
  UWORD error = DOSFS_RESOLVE(PATHIN(f->REGS.DX), DOSFS_LAST::NEWFILE, path);
  std::vector<std::string> made = NAMEDDIR(path);
  if (!error && (made.empty() || !DOSFS_DIRFITS(made)))
    error = DOS_ENOPATH;
  if (!error)
    error = FREENAME(path);
  if (!error) {
    std::string host = NEWHOSTPATH(path);
    error = CHANGE(path, [&] { return HOST_MKDIR(host.c_str(), 0777); });
  }
  DOS_REPLY(f, error);
}

// 3Ah: 3 when there is no such directory, 16 for a root or the drive's
// current directory, 5 for a directory that is not empty.
void DOS_RMDIR(PC_FRAME *f) {
  DOSFS_PATH path;
  UWORD error = DOSFS_RESOLVE(PATHIN(f->REGS.DX), DOSFS_LAST::DIRECTORY, path);
  std::vector<std::string> removed = NAMEDDIR(path);
  if (!error && (removed.empty() || DOSFS_ISCURRENTDIR(path.DRIVE, removed)))
    error = DOS_ECURDIR;
  std::string host;
  struct stat st {};
  if (!error)
    error = EXISTING(path, DOS_ENOPATH, host, st);
  if (!error && !S_ISDIR(st.st_mode))
    error = DOS_ENOPATH;
  if (!error)
    error = CHANGE(path, [&] { return HOST_RMDIR(host.c_str()); });
  DOS_REPLY(f, error);
}

// 41h: 2 when there is no such file, 5 for a read-only file or a directory.
void DOS_DELETE(PC_FRAME *f) {
  DOSFS_PATH path;
  std::string host;
  struct stat st {};
  UWORD error = NAMEDFILE(f, path, host, st);
  if (!error && (S_ISDIR(st.st_mode) || DOSFS_READONLY(st)))
    error = DOS_EACCES;
  if (!error)
    error = CHANGE(path, [&] { return HOST_UNLINK(host.c_str()); });
  DOS_REPLY(f, error);
}

// 43h: AL = 00h: CX and AX = the attributes, as a directory search shows
// them; AL = 01h: CX = the attributes to set. 2 when there is no such
// entry.
void DOS_ATTRIBUTES(PC_FRAME *f) {
  UBYTE subfunction = PC_LO(f->REGS.AX);
  if (subfunction != GETATTRIBUTES && subfunction != SETATTRIBUTES)
    return DOS_FAIL(f, DOS_EFUNCTION);
  DOSFS_PATH path;
  UWORD error = DOSFS_RESOLVE(PATHIN(f->REGS.DX), DOSFS_LAST::FILE, path);
  UWORD attributes = 0;
  if (!error && subfunction == GETATTRIBUTES)
    error = ATTRIBUTESOF(path, attributes);
  else if (!error)
    error = SETATTRIBUTESOF(path, static_cast<UWORD>(f->REGS.CX));
  if (!error && subfunction == GETATTRIBUTES)
    f->REGS.AX = f->REGS.CX = attributes;
  DOS_REPLY(f, error);
}

// 56h: a file may move to another directory of its drive, a directory is
// renamed in its own. 2 or 3 when the old name is not found, 5 when the new
// one is taken (the old one too) or a directory would move, 17 for another
// drive.
void DOS_RENAME(PC_FRAME *f) {
  DOSFS_PATH from, to;
  UWORD error = DOSFS_RESOLVE(PATHIN(f->REGS.DX), DOSFS_LAST::FILE, from);
  std::string host;
  struct stat st {};
  if (!error)
    error = EXISTING(from, DOS_ENOFILE, host, st);
  if (!error)
    error = DOSFS_RESOLVE(PATHIN(f->REGS.DI), DOSFS_LAST::NEWFILE, to);
  if (!error && to.DRIVE != from.DRIVE)
    error = DOS_EDEVICE;
  if (!error)
    error = FREENAME(to);
  if (!error && S_ISDIR(st.st_mode) && to.HOSTDIR != from.HOSTDIR)
    error = DOS_EACCES;
  if (!error) {
    std::string target = NEWHOSTPATH(to);
    error =
        CHANGE(from, [&] { return HOST_RENAME(host.c_str(), target.c_str()); });
  }
  if (!error)
    DOSFS_CHANGED(to.HOSTDIR);
  DOS_REPLY(f, error);
}

// 57h: BX = handle; AL = 00h: CX = time, DX = date of the last change;
// AL = 01h: CX and DX set it.
void DOS_FILETIME(PC_FRAME *f) {
  UBYTE subfunction = PC_LO(f->REGS.AX);
  if (subfunction != GETFILETIME && subfunction != SETFILETIME)
    return DOS_FAIL(f, DOS_EFUNCTION);
  const DOS_OPENFILE *file = DOS_FILEOF(static_cast<UWORD>(f->REGS.BX));
  if (!file)
    return DOS_FAIL(f, DOS_EHANDLE);
  if (subfunction == SETFILETIME)
    return DOS_REPLY(f, SETFILETIMEOF(*file, static_cast<UWORD>(f->REGS.CX),
                                      static_cast<UWORD>(f->REGS.DX)));
  UWORD time = 0, date = 0;
  UWORD error = FILETIMEOF(*file, time, date);
  if (!error) {
    f->REGS.CX = time;
    f->REGS.DX = date;
  }
  DOS_REPLY(f, error);
}
