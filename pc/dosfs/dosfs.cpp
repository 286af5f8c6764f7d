// Drives over host directories, DOS paths resolved to host paths, and the
// INT 21h functions on drives and current directories.
//
// A DOS path is walked from its drive's root one component at a time: each
// component is found among the DOS names of its host directory (names.cpp;
// a table per directory, kept while the directory is unchanged), so lookups
// fold case and reach aliases, and ".." only ever takes back a component of
// the walk: no path leaves its root.
#include "dosfs/dosfs.h"

#include "dos/dos.h"
#include "host/host.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

struct DRIVE {
  std::string ROOT;             // host directory of the root; empty: none
  std::vector<std::string> CWD; // DOS names of the current directory
};
DRIVE DRIVES[DOS_DRIVES];
int CURRENT = DOS_DRIVEC;

constexpr std::size_t PATHMAX = 127; // DOS's path buffer: 128 with the zero
constexpr std::size_t CWDMAX = 63;   // what 47h's 64 bytes hold

bool VALIDDRIVE(int drive) {
  return drive >= 0 && drive < DOS_DRIVES && !DRIVES[drive].ROOT.empty();
}

std::string JOINPARTS(const std::vector<std::string> &parts, const char *sep) {
  std::string out;
  for (const std::string &p : parts)
    out += (out.empty() ? "" : sep) + p;
  return out;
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
  // Closed however the listing ends, the host's memory running out included.
  std::unique_ptr<DIR, int (*)(DIR *)> open(d, HOST_CLOSEDIR);
  return DOSFS_HOSTDO(drive, false, [&] {
    errno = 0;
    while (struct dirent *e = HOST_READDIR(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..")
        names.push_back(name);
      errno = 0;
    }
    return errno ? -1 : 0;
  });
}

// ---- Tables of DOS names ----------------------------------------------------

// The DOS names of one host directory, kept while it is the same directory
// and unchanged, so that a lookup or a listing in a big directory costs one
// pass over it rather than one per call.
// A lookup of a name without "~" needs only the host names' own names
// (DOSNAME_DIRECT), so the aliases and the names that go with them are
// assigned only when first needed: a listing, a name with "~", the DOS
// name of a host entry.
struct NAMETABLE {
  std::string HOSTDIR;
  dev_t DEV = 0;
  ino_t INO = 0;
  timespec CTIME{};
  bool SETTLED = false;             // its change time can tell a later change
  std::vector<std::string> HOSTS;   // in byte order
  std::vector<std::string> DIRECTS; // each host name's own DOS name, or ""
  // By own DOS name, the one host name that has it, else SEVERAL.
  std::unordered_map<std::string, std::size_t> BYDIRECT;
  bool ASSIGNED = false;            // the members below are filled
  std::vector<DOSFS_ENTRY> ENTRIES; // in byte order of the host names
  std::unordered_map<std::string, std::size_t> BYDOSNAME;
  std::unordered_set<std::string> WITHHELD; // names several host names claim
  unsigned long USED = 0;
};
constexpr std::size_t SEVERAL = ~std::size_t{0};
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

bool TABLEFITS(const NAMETABLE &t, const struct stat &st) {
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
  if (UWORD error = HOSTNAMES(drive, dir, t.HOSTS))
    return error;
  std::sort(t.HOSTS.begin(), t.HOSTS.end());
  t.DIRECTS.resize(t.HOSTS.size());
  for (std::size_t i = 0; i < t.HOSTS.size(); ++i) {
    t.DIRECTS[i] = DOSNAME_DIRECT(t.HOSTS[i]);
    if (t.DIRECTS[i].empty())
      continue;
    auto [at, first] = t.BYDIRECT.emplace(t.DIRECTS[i], i);
    if (!first)
      at->second = SEVERAL;
  }
  t.HOSTDIR = dir;
  t.DEV = st.st_dev;
  t.INO = st.st_ino;
  t.CTIME = st.st_ctim;
  t.SETTLED = NANOSECONDS(listed) - NANOSECONDS(st.st_ctim) > SETTLETIME;
  return 0;
}

// Gives every host name of the table its DOS name, once.
const NAMETABLE &ASSIGNED(NAMETABLE &t) {
  if (t.ASSIGNED)
    return t;
  std::vector<std::string> withheld;
  std::vector<std::string> names =
      DOSNAME_ASSIGN(t.HOSTS, t.DIRECTS, &withheld);
  for (std::size_t i = 0; i < t.HOSTS.size(); ++i)
    if (!names[i].empty()) {
      t.BYDOSNAME.emplace(names[i], t.ENTRIES.size());
      t.ENTRIES.push_back({std::move(names[i]), t.HOSTS[i]});
    }
  t.WITHHELD.insert(withheld.begin(), withheld.end());
  t.ASSIGNED = true;
  return t;
}

// The table of DOS names of a host directory, listed again when the
// directory is another one or has changed since.
UWORD NAMESOF(int drive, const std::string &dir, NAMETABLE *&table) {
  struct stat st {};
  if (UWORD error = DOSFS_STAT(drive, dir, st))
    return error;
  NAMETABLE &t = TABLESLOT(dir);
  if (!TABLEFITS(t, st))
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
  NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, dir, t))
    return error;
  if (name.find('~') == name.npos) {
    auto hit = t->BYDIRECT.find(name);
    bool several = hit != t->BYDIRECT.end() && hit->second == SEVERAL;
    host = hit == t->BYDIRECT.end() || several ? "" : t->HOSTS[hit->second];
    return creating && several ? DOS_EACCES : 0;
  }
  const NAMETABLE &all = ASSIGNED(*t);
  auto hit = all.BYDOSNAME.find(name);
  host = hit == all.BYDOSNAME.end() ? "" : all.ENTRIES[hit->second].HOSTNAME;
  return creating && all.WITHHELD.count(name) ? DOS_EACCES : 0;
}

// The state of a walk down a drive's directories.
struct WALK {
  int DRIVE;
  std::vector<std::string> DIRS;  // DOS names
  std::vector<std::string> HOSTS; // the host names they were found under
  std::string HOSTDIR() const {
    std::string dir = DRIVES[DRIVE].ROOT;
    for (const std::string &h : HOSTS)
      dir = HOST_JOIN(dir, h);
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
  if (UWORD error = DIRECTORYAT(w.DRIVE, HOST_JOIN(dir, host)))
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

} // namespace

UWORD DOSFS_STAT(int drive, const std::string &path, struct stat &st) {
  return DOSFS_HOSTDO(drive, false,
                      [&] { return HOST_STAT(path.c_str(), &st); });
}

void DOSFS_INSTALL() {
  const PC_SETTINGS &s = PC_CONFIG();
  for (int d = 0; d < DOS_DRIVES; ++d)
    DRIVES[d] = {s.DRIVES[d], {}};
  CURRENT = DOS_DRIVEC;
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
  NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, hostdir, t))
    return error;
  list = ASSIGNED(*t).ENTRIES;
  return 0;
}

UWORD DOSFS_DOSNAME(int drive, const std::string &hostdir,
                    const std::string &host, std::string &dosname) {
  NAMETABLE *t = nullptr;
  if (UWORD error = NAMESOF(drive, hostdir, t))
    return error;
  dosname.clear();
  auto hit = std::lower_bound(t->HOSTS.begin(), t->HOSTS.end(), host);
  if (hit == t->HOSTS.end() || *hit != host)
    return 0;
  auto i = static_cast<std::size_t>(hit - t->HOSTS.begin());
  const std::string &direct = t->DIRECTS[i];
  if (!direct.empty() && direct.find('~') == direct.npos &&
      t->BYDIRECT.at(direct) == i) { // its own name, which no alias can be
    dosname = direct;
    return 0;
  }
  const std::vector<DOSFS_ENTRY> &entries = ASSIGNED(*t).ENTRIES;
  auto entry = std::lower_bound(entries.begin(), entries.end(), host,
                                [](const DOSFS_ENTRY &e, const std::string &h) {
                                  return e.HOSTNAME < h;
                                });
  if (entry != entries.end() && entry->HOSTNAME == host)
    dosname = entry->DOSNAME;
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
  return HOST_JOIN(path.HOSTDIR, host);
}

// The directory's table of names is built again at its next lookup.
void DOSFS_CHANGED(const std::string &hostdir) { FORGET(hostdir); }

bool DOSFS_ISCURRENTDIR(int drive, const std::vector<std::string> &dirs) {
  return VALIDDRIVE(drive) && DRIVES[drive].CWD == dirs;
}

bool DOSFS_DIRFITS(const std::vector<std::string> &dirs) {
  return JOINPARTS(dirs, "\\").size() <= CWDMAX;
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
  if (!error && !DOSFS_DIRFITS(path.DIRS))
    error = DOS_ENOPATH;
  if (!error)
    DRIVES[path.DRIVE].CWD = path.DIRS;
  DOS_REPLY(f, error);
}

void DOS_GETCWD(PC_FRAME *f) { // 47h: DL = drive (0 = current), DS:SI
  int drive = DOSFS_DRIVEOF(PC_LO(f->REGS.DX));
  if (drive < 0)
    return DOS_FAIL(f, DOS_EDRIVE);
  std::string cwd = JOINPARTS(DRIVES[drive].CWD, "\\");
  TEXT *buffer = Y_ARGPTR<TEXT>(f->REGS.SI);
  std::copy(cwd.begin(), cwd.end(), buffer);
  buffer[cwd.size()] = 0;
  f->REGS.AX = 0x0100;
  DOS_OK(f);
}
