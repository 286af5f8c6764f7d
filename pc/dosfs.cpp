// Drives over host directories, DOS paths resolved to host paths, and the
// INT 21h functions on drives, directories and files by name.
//
// A DOS path is walked from its drive's root one component at a time: each
// component is found among the DOS names of its host directory (dosnames.cpp;
// a table per directory, kept while the directory is unchanged), so lookups
// fold case and reach aliases, and ".." only ever takes back a component of
// the walk: no path leaves its root.
#include "dosfs.h"

#include "dos_handles.h"
#include "host.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <unordered_map>
#include <unordered_set>

namespace {

struct DRIVE {
  std::string ROOT;             // host directory of the root; empty: none
  std::vector<std::string> CWD; // DOS names of the current directory
};
DRIVE DRIVES[DOS_DRIVES];
constexpr int DRIVE_C = 2;
constexpr int DRIVE_Z = 25;
int CURRENT = DRIVE_C;

constexpr std::size_t PATHMAX = 127; // DOS's path buffer: 128 with the zero
constexpr std::size_t CWDMAX = 63;   // what 47h's 64 bytes hold

bool VALIDDRIVE(int drive) {
  return drive >= 0 && drive < DOS_DRIVES && !DRIVES[drive].ROOT.empty();
}

std::string JOIN(const std::vector<std::string> &parts, const char *sep) {
  std::string out;
  for (const std::string &p : parts)
    out += (out.empty() ? "" : sep) + p;
  return out;
}

std::string HOSTJOIN(const std::string &dir, const std::string &name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// 0 when a host path is a directory; 3 when it is something else or
// nothing, or the error of a host failure.
UWORD DIRECTORYAT(int drive, const std::string &path) {
  struct stat st {};
  UWORD error = DOSFS_STAT(drive, path, st);
  if (error == DOS_ENOFILE || (!error && !S_ISDIR(st.st_mode)))
    return DOS_ENOPATH;
  return error;
}

// The host names in a host directory, "." and ".." left out.
UWORD HOSTNAMES(int drive, const std::string &dir,
                std::vector<std::string> &names) {
  DIR *d = nullptr;
  UWORD error = DOSFS_HOSTDO(drive, false, [&] {
    d = HOST_OPENDIR(dir.c_str());
    return d ? 0 : -1;
  });
  if (error)
    return error;
  error = DOSFS_HOSTDO(drive, false, [&] {
    errno = 0;
    while (struct dirent *e = HOST_READDIR(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..")
        names.push_back(name);
      errno = 0;
    }
    return errno ? -1 : 0;
  });
  HOST_CLOSEDIR(d);
  return error;
}

// ---- Tables of DOS names ----------------------------------------------------

// The DOS names of one host directory, kept while it is the same directory
// and unchanged, so that a lookup or a listing in a big directory costs one
// pass over it rather than one per call.
struct NAMETABLE {
  std::string HOSTDIR;
  dev_t DEV = 0;
  ino_t INO = 0;
  timespec CTIME{};
  bool SETTLED = false;             // its change time can tell a later change
  std::vector<DOSFS_ENTRY> ENTRIES; // in byte order of the host names
  std::unordered_map<std::string, std::size_t> BYDOSNAME;
  std::unordered_set<std::string> WITHHELD; // names several host names claim
  unsigned long USED = 0;
};
constexpr std::size_t TABLESMAX = 8;
std::vector<NAMETABLE> TABLES;
unsigned long LOOKUPS = 0;

// A change within one tick of a coarse file-system clock (FAT keeps two
// seconds) may leave a directory's change time as it was, so a table is
// reused only when the directory had not changed for this long when it was
// listed.
constexpr long long SETTLETIME = 2'000'000'000; // nanoseconds

long long NANOSECONDS(const timespec &t) {
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool SAMEDIRECTORY(const NAMETABLE &t, const struct stat &st) {
  return t.SETTLED && t.DEV == st.st_dev && t.INO == st.st_ino &&
         t.CTIME.tv_sec == st.st_ctim.tv_sec &&
         t.CTIME.tv_nsec == st.st_ctim.tv_nsec;
}

// The slot for a directory's table: its own, a free one or the one used
// longest ago.
NAMETABLE &TABLESLOT(const std::string &dir) {
  auto own = std::find_if(TABLES.begin(), TABLES.end(),
                          [&](const NAMETABLE &t) { return t.HOSTDIR == dir; });
  if (own != TABLES.end())
    return *own;
  if (TABLES.size() < TABLESMAX)
    return TABLES.emplace_back();
  return *std::min_element(
      TABLES.begin(), TABLES.end(),
      [](const NAMETABLE &a, const NAMETABLE &b) { return a.USED < b.USED; });
}

// Lists a host directory into `t`, whose status `st` was taken before.
UWORD FILLTABLE(int drive, const std::string &dir, const struct stat &st,
                NAMETABLE &t) {
  timespec listed{}; // before the listing, so that no change in it is lost
  clock_gettime(CLOCK_REALTIME, &listed);
  t = NAMETABLE{};
  std::vector<std::string> hosts;
  if (UWORD error = HOSTNAMES(drive, dir, hosts))
    return error;
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> withheld;
  std::vector<std::string> names = DOSNAME_ASSIGN(hosts, &withheld);
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (!names[i].empty()) {
      t.BYDOSNAME.emplace(names[i], t.ENTRIES.size());
      t.ENTRIES.push_back({std::move(names[i]), std::move(hosts[i])});
    }
  t.WITHHELD.insert(withheld.begin(), withheld.end());
  t.HOSTDIR = dir;
  t.DEV = st.st_dev;
  t.INO = st.st_ino;
  t.CTIME = st.st_ctim;
  t.SETTLED = NANOSECONDS(listed) - NANOSECONDS(st.st_ctim) > SETTLETIME;
  return 0;
}

// The table of DOS names of a host directory, listed again when the
// directory is another one or has changed since.
UWORD NAMESOF(int drive, const std::string &dir, const NAMETABLE *&table) {
  struct stat st {};
  if (UWORD error = DOSFS_STAT(drive, dir, st))
    return error;
  NAMETABLE &t = TABLESLOT(dir);
  if (!SAMEDIRECTORY(t, st))
    if (UWORD error = FILLTABLE(drive, dir, st, t))
      return error;
  t.USED = ++LOOKUPS;
  table = &t;
  return 0;
}

// Drops the table of a directory that the stand-in itself changes.
void FORGET(const std::string &dir) {
  std::erase_if(TABLES, [&](const NAMETABLE &t) { return t.HOSTDIR == dir; });
}

// The host name under which DOS name `name` lives in a host directory, or
// an empty one; for a name that several host names claim, error 5 when
// `creating` (a new file under it could not be reached) and else none.
UWORD FINDHOST(int drive, const std::string &dir, const std::string &name,
               std::string &host, bool creating = false) {
  const NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, dir, t))
    return error;
  auto hit = t->BYDOSNAME.find(name);
  host = hit == t->BYDOSNAME.end() ? "" : t->ENTRIES[hit->second].HOSTNAME;
  return creating && t->WITHHELD.count(name) ? DOS_EACCES : 0;
}

// The state of a walk down a drive's directories.
struct WALK {
  int DRIVE;
  std::vector<std::string> DIRS;  // DOS names
  std::vector<std::string> HOSTS; // the host names they were found under
  std::string HOSTDIR() const {
    std::string dir = DRIVES[DRIVE].ROOT;
    for (const std::string &h : HOSTS)
      dir = HOSTJOIN(dir, h);
    return dir;
  }
};

// Takes one directory of a path by its DOS name; 0 or 3 (path not found),
// or the error of a host failure.
UWORD STEP(WALK &w, const std::string &name) {
  std::string host;
  std::string dir = w.HOSTDIR();
  if (UWORD error = FINDHOST(w.DRIVE, dir, name, host))
    return error;
  if (host.empty())
    return DOS_ENOPATH;
  if (UWORD error = DIRECTORYAT(w.DRIVE, HOSTJOIN(dir, host)))
    return error;
  w.DIRS.push_back(name);
  w.HOSTS.push_back(host);
  return 0;
}

// The error for a last component that is no DOS name.
UWORD BADNAME(DOSFS_LAST last) {
  return last == DOSFS_LAST::FILE || last == DOSFS_LAST::PATTERN ? DOS_ENOFILE
                                                                 : DOS_ENOPATH;
}

// The program's path text, with "/" read as "\"; false when it is longer
// than DOS takes.
bool PATHTEXT(const TEXT *text, std::string &s) {
  for (std::size_t i = 0; text[i]; ++i) {
    if (i == PATHMAX)
      return false;
    s += text[i] == '/' ? '\\' : text[i];
  }
  return true;
}

// Takes the drive part off `s`; 0 or 15 (invalid drive).
UWORD TAKEDRIVE(std::string &s, int &drive) {
  drive = CURRENT;
  if (s.size() < 2 || s[1] != ':')
    return 0;
  drive = DOSNAME_FOLD(static_cast<UBYTE>(s[0])) - 'A';
  s.erase(0, 2);
  return VALIDDRIVE(drive) ? 0 : DOS_EDRIVE;
}

bool ISDOTS(std::string_view component) {
  return component == "." || component == "..";
}

// Folds a "." or ".." component into the directories before it by the
// path's text alone: "." stays, ".." takes back the last one; 0, or 3 (path
// not found) at a root, which has no parent.
UWORD FOLDDOTS(std::string_view component, std::vector<std::string> &dirs) {
  if (component == "..") {
    if (dirs.empty())
      return DOS_ENOPATH;
    dirs.pop_back();
  }
  return 0;
}

// The DOS names of the directories that a path's text leads through from
// its drive's root (the current directory first unless it starts with
// "\"), "." and ".." folded before anything is looked up, and its last
// component in `last`. A last "." or ".." is folded too, leaving `last`
// empty, except in a pattern, where it is a name to match.
UWORD FOLDPATH(std::string_view s, int drive, DOSFS_LAST kind,
               std::vector<std::string> &dirs, std::string &last) {
  if (!s.empty() && s[0] == '\\')
    s.remove_prefix(1);
  else
    dirs = DRIVES[drive].CWD;
  std::size_t start = 0;
  for (std::size_t sep; (sep = s.find('\\', start)) != s.npos;
       start = sep + 1) {
    std::string_view component = s.substr(start, sep - start);
    std::string name;
    if (ISDOTS(component)) {
      if (UWORD error = FOLDDOTS(component, dirs))
        return error;
    } else if (DOSNAME_PARSE(component, false, name)) {
      dirs.push_back(name);
    } else {
      return DOS_ENOPATH; // empty, or no DOS name
    }
  }
  last = s.substr(start);
  if (!ISDOTS(last) || kind == DOSFS_LAST::PATTERN)
    return 0;
  UWORD error = FOLDDOTS(last, dirs);
  last.clear();
  return error;
}

// Walks from the root down the directories of a folded path.
UWORD WALKTO(const std::vector<std::string> &dirs, WALK &w) {
  for (const std::string &dir : dirs)
    if (UWORD error = STEP(w, dir))
      return error;
  return 0;
}

// The last component of a path into `path`.
UWORD TAKELAST(WALK &w, const std::string &last, DOSFS_LAST kind,
               DOSFS_PATH &path) {
  if (ISDOTS(last)) {
    path.NAME = last; // a pattern's
  } else if (!last.empty() &&
             !DOSNAME_PARSE(last, kind == DOSFS_LAST::PATTERN, path.NAME)) {
    return BADNAME(kind);
  }
  path.DRIVE = w.DRIVE;
  path.DIRS = w.DIRS;
  path.HOSTDIR = w.HOSTDIR();
  if (path.NAME.empty() || kind == DOSFS_LAST::PATTERN)
    return 0;
  if (kind != DOSFS_LAST::DIRECTORY)
    path.DEVICE = DOSNAME_DEVICE(path.NAME);
  if (path.DEVICE != DOS_DEVICE::NONE)
    return 0;
  return FINDHOST(w.DRIVE, path.HOSTDIR, path.NAME, path.HOSTNAME,
                  kind == DOSFS_LAST::NEWFILE);
}

// ---- Settings ---------------------------------------------------------------

bool REFUSED(std::string &error, const char *setting, const std::string &why) {
  error = std::string("YPC_") + setting + ": " + why;
  return false;
}

// The drive of a setting's ASCII drive letter in either case; out of 0 to 25
// for any other character.
int LETTERDRIVE(char letter) {
  return (static_cast<UBYTE>(letter) | 0x20) - 'a';
}

// "L=text;L=text": texts by drive letter (either case), each letter at most
// once; empty items are skipped.
bool LETTERLIST(const char *setting, std::string (&text)[DOS_DRIVES],
                bool (&given)[DOS_DRIVES], std::string &error) {
  for (const std::string &item : PC_SETTINGITEMS(PC_SETTING(setting))) {
    if (item.empty())
      continue;
    int drive = LETTERDRIVE(item[0]);
    if (item.size() < 2 || item[1] != '=' || drive < 0 || drive >= DOS_DRIVES)
      return REFUSED(error, setting, "not LETTER=value: " + item);
    if (given[drive])
      return REFUSED(error, setting, item.substr(0, 1) + " given twice");
    given[drive] = true;
    text[drive] = item.substr(2);
  }
  return true;
}

std::string LETTER(int drive) { return std::string(1, char('A' + drive)); }

bool LOADDRIVES(PC_SETTINGS &s, std::string &error) {
  std::string dir[DOS_DRIVES];
  bool given[DOS_DRIVES] = {};
  if (!LETTERLIST("DRIVES", dir, given, error))
    return false;
  if (given[DRIVE_C] && dir[DRIVE_C].empty())
    return REFUSED(error, "DRIVES", "C: is the current drive: it must stay");
  if (!given[DRIVE_C] && HOST_GETCWD(dir[DRIVE_C]) != 0)
    return REFUSED(error, "DRIVES", "the host's current directory is gone");
  if (!given[DRIVE_Z])
    dir[DRIVE_Z].assign(1, '/');
  for (int d = 0; d < DOS_DRIVES; ++d) {
    struct stat st {};
    if (dir[d].empty())
      continue;
    if (HOST_REALPATH(dir[d].c_str(), s.DRIVES[d]) != 0 ||
        HOST_STAT(s.DRIVES[d].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return REFUSED(error, "DRIVES",
                     LETTER(d) + "=" + dir[d] + ": not a host directory");
  }
  return true;
}

bool LOADFLOPPY(PC_SETTINGS &s, std::string &error) {
  const char *v = PC_SETTING("FLOPPY");
  if (!v)
    return true;
  int drive = v[0] && !v[1] ? LETTERDRIVE(v[0]) : -1;
  if (drive != 0 && drive != 1)
    return REFUSED(error, "FLOPPY", std::string("not A or B: ") + v);
  if (s.DRIVES[0].empty() || !s.DRIVES[1].empty())
    return REFUSED(error, "FLOPPY", "YPC_DRIVES must give A: and not B:");
  s.DRIVES[1] = s.DRIVES[0];
  s.FLOPPY = static_cast<UBYTE>(drive + 1);
  return true;
}

bool LOADLABELS(PC_SETTINGS &s, std::string &error) {
  std::string text[DOS_DRIVES];
  bool given[DOS_DRIVES] = {};
  if (!LETTERLIST("LABELS", text, given, error))
    return false;
  for (int d = 0; d < DOS_DRIVES; ++d) {
    if (!given[d])
      continue;
    if (s.DRIVES[d].empty())
      return REFUSED(error, "LABELS", LETTER(d) + ": no such drive");
    if (!text[d].empty() && !DOSNAME_LABEL(text[d], s.LABELS[d]))
      return REFUSED(error, "LABELS", text[d] + ": not a volume label");
  }
  return true;
}

bool LOADDRIVEMAP(PC_SETTINGS &s, std::string &error) {
  const char *v = PC_SETTING("DRIVEMAP");
  if (v && std::string_view(v) != "on" && std::string_view(v) != "off")
    return REFUSED(error, "DRIVEMAP", std::string("not on or off: ") + v);
  s.DRIVEMAP = !v || std::string_view(v) == "on";
  return true;
}

} // namespace

UWORD DOSFS_STAT(int drive, const std::string &path, struct stat &st) {
  return DOSFS_HOSTDO(drive, false,
                      [&] { return HOST_STAT(path.c_str(), &st); });
}

bool DOSFS_LOADSETTINGS(PC_SETTINGS &s, std::string &error) {
  return LOADDRIVES(s, error) && LOADFLOPPY(s, error) && LOADLABELS(s, error) &&
         LOADDRIVEMAP(s, error);
}

void DOSFS_INSTALL() {
  const PC_SETTINGS &s = PC_CONFIG();
  for (int d = 0; d < DOS_DRIVES; ++d)
    DRIVES[d] = {s.DRIVES[d], {}};
  CURRENT = DRIVE_C;
  TABLES.clear();
  DOSDIR_INSTALL();
}

const std::string *DOSFS_DRIVEROOT(int drive) {
  return VALIDDRIVE(drive) ? &DRIVES[drive].ROOT : nullptr;
}

int DOSFS_MAPDRIVE(const std::string &hostdir) {
  constexpr int DRIVE_D = 3;
  for (int d = 0; d < DOS_DRIVES; ++d)
    if (DRIVES[d].ROOT == hostdir)
      return d;
  for (int d = DRIVE_D; d < DOS_DRIVES; ++d)
    if (DRIVES[d].ROOT.empty()) {
      DRIVES[d] = {hostdir, {}};
      return d;
    }
  return -1;
}

int DOSFS_DRIVEOF(UBYTE code) {
  int drive = code == 0 ? CURRENT : code - 1;
  return VALIDDRIVE(drive) ? drive : -1;
}

UWORD DOSFS_LIST(int drive, const std::string &hostdir,
                 std::vector<DOSFS_ENTRY> &list) {
  const NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, hostdir, t))
    return error;
  list = t->ENTRIES;
  return 0;
}

UWORD DOSFS_DOSNAME(int drive, const std::string &hostdir,
                    const std::string &host, std::string &dosname) {
  const NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, hostdir, t))
    return error;
  auto hit = std::lower_bound(t->ENTRIES.begin(), t->ENTRIES.end(), host,
                              [](const DOSFS_ENTRY &e, const std::string &h) {
                                return e.HOSTNAME < h;
                              });
  dosname =
      hit != t->ENTRIES.end() && hit->HOSTNAME == host ? hit->DOSNAME : "";
  return 0;
}

UWORD DOSFS_RESOLVE(const TEXT *text, DOSFS_LAST last, DOSFS_PATH &path) {
  std::string s;
  if (!PATHTEXT(text, s))
    return DOS_ENOPATH;
  if (s.empty())
    return BADNAME(last);
  WALK w{};
  if (UWORD error = TAKEDRIVE(s, w.DRIVE))
    return error;
  std::vector<std::string> dirs;
  std::string component;
  if (UWORD error = FOLDPATH(s, w.DRIVE, last, dirs, component))
    return error;
  if (UWORD error = WALKTO(dirs, w))
    return error;
  return TAKELAST(w, component, last, path);
}

std::string DOSFS_HOSTPATH(const DOSFS_PATH &path, const std::string &host) {
  return HOSTJOIN(path.HOSTDIR, host);
}

// The directory's table of names is built again at its next lookup.
void DOSFS_CHANGED(const std::string &hostdir) { FORGET(hostdir); }

bool DOSFS_ISCURRENTDIR(int drive, const std::vector<std::string> &dirs) {
  return VALIDDRIVE(drive) && DRIVES[drive].CWD == dirs;
}

// ---- Drives and directories ------------------------------------------------

void DOS_SELECTDRIVE(PC_FRAME *f) { // 0Eh: DL = drive; AL = drive count
  int drive = PC_LO(f->REGS.DX);
  if (VALIDDRIVE(drive))
    CURRENT = drive;
  PC_SETLO(f->REGS.AX, DOS_DRIVES);
  DOS_OK(f);
}

void DOS_CURRENTDRIVE(PC_FRAME *f) { // 19h: AL = drive
  PC_SETLO(f->REGS.AX, static_cast<UBYTE>(CURRENT));
  DOS_OK(f);
}

void DOS_CHDIR(PC_FRAME *f) { // 3Bh: DS:DX = path
  DOSFS_PATH path;
  UWORD error = DOSFS_RESOLVE(Y_ARGPTR<const TEXT>(f->REGS.DX),
                              DOSFS_LAST::DIRECTORY, path);
  if (!error && !path.NAME.empty()) {
    error = path.HOSTNAME.empty()
                ? DOS_ENOPATH
                : DIRECTORYAT(path.DRIVE, DOSFS_HOSTPATH(path, path.HOSTNAME));
    path.DIRS.push_back(path.NAME);
  }
  if (!error && JOIN(path.DIRS, "\\").size() > CWDMAX)
    error = DOS_ENOPATH;
  if (!error)
    DRIVES[path.DRIVE].CWD = path.DIRS;
  DOS_REPLY(f, error);
}

void DOS_GETCWD(PC_FRAME *f) { // 47h: DL = drive (0 = current), DS:SI
  int drive = DOSFS_DRIVEOF(PC_LO(f->REGS.DX));
  if (drive < 0)
    return DOS_FAIL(f, DOS_EDRIVE);
  std::string cwd = JOIN(DRIVES[drive].CWD, "\\");
  TEXT *buffer = Y_ARGPTR<TEXT>(f->REGS.SI);
  std::copy(cwd.begin(), cwd.end(), buffer);
  buffer[cwd.size()] = 0;
  f->REGS.AX = 0x0100;
  DOS_OK(f);
}

// ---- Files by name ---------------------------------------------------------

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

// CON is the console; NUL, and PRN and AUX (no printer and no serial line
// stand behind them), discard what is written and read nothing.
void OPENDEVICE(PC_FRAME *f, const DOSFS_PATH &path, UBYTE access) {
  DOS_FILESPEC spec;
  spec.KIND = path.DEVICE == DOS_DEVICE::CON ? DOS_CONSOLE : DOS_NUL;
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
  INSTALL(f, {DOS_HOSTFILE, fd, access, sharing, static_cast<UBYTE>(path.DRIVE),
              host, readonly});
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
  INSTALL(f, {DOS_HOSTFILE, fd, DOS_READWRITE, 0,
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
