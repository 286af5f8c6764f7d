// The directory search (functions 1Ah, 2Fh, 4Eh, 4Fh) and the disk
// functions (36h; 44h subfunctions 09h, 0Dh, 0Eh) over host directories.
//
// Function 4Eh lists the directory once into a snapshot that 4Fh walks. Its
// order: in a root the volume label first (when the drive has one),
// elsewhere "." and ".."; then the entries in byte order of their host
// names, under the DOS names that opening uses. The reserved bytes of the
// find data hold the search: the snapshot's number, the pattern, the
// attribute mask and the index of the next entry.
#include "dosfs/dosfs.h"

#include "host/host.h"

#include <algorithm>
#include <ctime>

namespace {

// The find data at the disk transfer address (DOS_FINDDATA); its reserved
// bytes hold the search's own state.
constexpr std::size_t FD_DRIVE = 0;     // byte: the drive, 1 = A
constexpr std::size_t FD_PATTERN = 1;   // 11 bytes: the pattern, FCB form
constexpr std::size_t FD_MASK = 12;     // byte: the attribute mask
constexpr std::size_t FD_NEXT = 13;     // 3 bytes: index of the next entry
constexpr std::size_t FD_SNAPSHOT = 16; // 3 bytes: number of the snapshot
constexpr std::size_t FD_CHECK = 19;    // word: FD_CHECKWORD
static_assert(FD_CHECK + 2 == DOS_FINDRESERVED);
constexpr std::size_t FD_ATTR = offsetof(DOS_FINDDATA, ATTRIBUTES);
constexpr std::size_t FD_TIME = offsetof(DOS_FINDDATA, TIME);
constexpr std::size_t FD_DATE = offsetof(DOS_FINDDATA, DATE);
constexpr std::size_t FD_SIZE = offsetof(DOS_FINDDATA, SIZE);
constexpr std::size_t FD_NAME = offsetof(DOS_FINDDATA, NAME);
constexpr UWORD FD_CHECKWORD = 0x5359;  // marks find data that 4Eh wrote
constexpr ULONG FD_MAXINDEX = 0xFFFFFF; // what 3 bytes count: the entries
                                        // that a search reaches

constexpr std::size_t FCBSIZE = 11; // name and extension padded with blanks
constexpr UWORD SECTOR = 512;       // bytes per sector DOS is told
constexpr unsigned MAXCLUSTER = 64; // sectors: clusters of 32 KB
constexpr ULONG MAXCOUNT = 0xFFFF;  // clusters DOS's words can count

struct FOUND {
  std::string NAME; // as the find data gives it
  std::string FCB;  // the 11-character form that patterns match
  UBYTE ATTR = 0;
  UWORD TIME = 0, DATE = 0;
  ULONG SIZE = 0;
};

struct SNAPSHOT {
  int DRIVE;
  std::string HOSTDIR;
  std::vector<FOUND> ENTRIES;
};
// One per directory searched, so that the find data can name it.
std::vector<SNAPSHOT> SNAPSHOTS;

struct SEARCH {
  ULONG SNAPSHOT = 0;
  UBYTE DRIVE = 0; // 1 = A
  std::string PATTERN;
  UBYTE MASK = 0;
  ULONG NEXT = 0;
};

UBYTE *DTA;
UWORD DTASEG;

void PUT16(UBYTE *p, UWORD v) {
  p[0] = static_cast<UBYTE>(v);
  p[1] = static_cast<UBYTE>(v >> 8);
}
void PUT32(UBYTE *p, ULONG v) {
  PUT16(p, static_cast<UWORD>(v));
  PUT16(p + 2, static_cast<UWORD>(v >> 16));
}
void PUT24(UBYTE *p, ULONG v) {
  PUT16(p, static_cast<UWORD>(v));
  p[2] = static_cast<UBYTE>(v >> 16);
}
UWORD GET16(const UBYTE *p) { return static_cast<UWORD>(p[0] | (p[1] << 8)); }
ULONG GET24(const UBYTE *p) { return GET16(p) | (ULONG(p[2]) << 16); }

// ---- Names and patterns -----------------------------------------------------

// A name or pattern in the 11-character form: name and extension padded
// with blanks, "*" filling the rest of its part with "?".
std::string FCBFORM(const std::string &name) {
  bool dots = name == "." || name == "..";
  std::size_t dot = dots ? name.npos : name.find('.');
  auto part = [](std::string_view text, std::size_t width) {
    std::string out;
    for (char c : text) {
      if (out.size() == width)
        break;
      if (c == '*') {
        out.resize(width, '?');
        break;
      }
      out += c;
    }
    out.resize(width, ' ');
    return out;
  };
  std::string_view s = name;
  return part(s.substr(0, dot), 8) +
         part(dot == s.npos ? "" : s.substr(dot + 1), 3);
}

bool MATCHES(const std::string &pattern, const std::string &fcb) {
  for (std::size_t i = 0; i < FCBSIZE; ++i)
    if (pattern[i] != '?' && pattern[i] != fcb[i])
      return false;
  return true;
}

// DOS's attribute mask: the label alone when the mask is the label bit;
// otherwise hidden, system files and directories only when asked for, and
// the label as well when its bit is set.
bool SELECTED(UBYTE attr, UBYTE mask) {
  if (attr & DOS_ATTR_VOLUME)
    return mask & DOS_ATTR_VOLUME;
  if (mask == DOS_ATTR_VOLUME)
    return false;
  return (attr & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY) &
          ~mask) == 0;
}

// ---- Entries ----------------------------------------------------------------

} // namespace

void DOSFS_DOSTIME(time_t t, UWORD &time, UWORD &date) {
  struct tm tm {};
  bool known = localtime_r(&t, &tm) != nullptr;
  int year = known ? tm.tm_year + 1900 : (t < 0 ? 0 : 9999);
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
  } else if (year > 2107) {
    time = (23 << 11) | (59 << 5) | 29;
    date = ((2107 - 1980) << 9) | (12 << 5) | 31;
  } else {
    time = static_cast<UWORD>((tm.tm_hour << 11) | (tm.tm_min << 5) |
                              (std::min(tm.tm_sec, 59) / 2));
    date = static_cast<UWORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) |
                              tm.tm_mday);
  }
}

namespace {

FOUND ENTRY(const std::string &name, UBYTE attr, const struct stat &st) {
  FOUND e;
  e.NAME = name;
  e.FCB = FCBFORM(name);
  e.ATTR = attr;
  DOSFS_DOSTIME(st.st_mtime, e.TIME, e.DATE);
  return e;
}

} // namespace

UBYTE DOSFS_ATTRIBUTES(const std::string &hostname, const struct stat &st) {
  UBYTE attr = S_ISDIR(st.st_mode)   ? DOS_ATTR_DIRECTORY
               : S_ISREG(st.st_mode) ? DOS_ATTR_ARCHIVE
                                     : DOS_ATTR_SYSTEM;
  if (DOSFS_READONLY(st))
    attr |= DOS_ATTR_READONLY;
  if (hostname[0] == '.')
    attr |= DOS_ATTR_HIDDEN;
  return attr;
}

namespace {

FOUND FOUNDOF(const DOSFS_ENTRY &entry, const struct stat &st) {
  FOUND e = ENTRY(entry.DOSNAME, DOSFS_ATTRIBUTES(entry.HOSTNAME, st), st);
  if (S_ISREG(st.st_mode))
    e.SIZE = static_cast<ULONG>(
        std::min<unsigned long long>(st.st_size, DOS_MAXFILE));
  return e;
}

// The label entry: its 11 characters shown as NAME.EXT, as DOS shows them.
FOUND LABELENTRY(const std::string &label, const struct stat &st) {
  std::string fcb = label;
  fcb.resize(FCBSIZE, ' ');
  auto trimmed = [](std::string s) {
    return s.erase(s.find_last_not_of(' ') + 1);
  };
  std::string name = trimmed(fcb.substr(0, 8)), ext = trimmed(fcb.substr(8));
  FOUND e = ENTRY(ext.empty() ? name : name + "." + ext, DOS_ATTR_VOLUME, st);
  e.FCB = fcb;
  return e;
}

std::string PARENT(const std::string &hostdir) {
  std::size_t slash = hostdir.rfind('/');
  return slash == 0 ? "/" : hostdir.substr(0, slash);
}

// The entries of a directory in the order of a search. Host entries that
// cannot be described (a link to nothing) are left out.
UWORD LISTENTRIES(const DOSFS_PATH &path, std::vector<FOUND> &entries) {
  struct stat st {};
  if (UWORD error = DOSFS_STAT(path.DRIVE, path.HOSTDIR, st))
    return error;
  const std::string &label = PC_CONFIG().LABELS[path.DRIVE];
  if (path.DIRS.empty() && !label.empty())
    entries.push_back(LABELENTRY(label, st));
  if (!path.DIRS.empty()) {
    entries.push_back(ENTRY(".", DOS_ATTR_DIRECTORY, st));
    struct stat parent {};
    if (UWORD error = DOSFS_STAT(path.DRIVE, PARENT(path.HOSTDIR), parent))
      return error;
    entries.push_back(ENTRY("..", DOS_ATTR_DIRECTORY, parent));
  }
  std::vector<DOSFS_ENTRY> list;
  if (UWORD error = DOSFS_LIST(path.DRIVE, path.HOSTDIR, list))
    return error;
  for (const DOSFS_ENTRY &entry : list) {
    UWORD error =
        DOSFS_STAT(path.DRIVE, DOSFS_HOSTPATH(path, entry.HOSTNAME), st);
    if (error == DOS_ENOFILE || error == DOS_ENOPATH)
      continue;
    if (error)
      return error;
    entries.push_back(FOUNDOF(entry, st));
  }
  return 0;
}

// Takes a new snapshot of the path's directory; its number in `number`.
UWORD TAKESNAPSHOT(const DOSFS_PATH &path, ULONG &number) {
  auto same = [&](const SNAPSHOT &s) {
    return s.DRIVE == path.DRIVE && s.HOSTDIR == path.HOSTDIR;
  };
  auto it = std::find_if(SNAPSHOTS.begin(), SNAPSHOTS.end(), same);
  if (it == SNAPSHOTS.end())
    it = SNAPSHOTS.insert(SNAPSHOTS.end(), {path.DRIVE, path.HOSTDIR, {}});
  it->ENTRIES.clear();
  number = static_cast<ULONG>(it - SNAPSHOTS.begin());
  return LISTENTRIES(path, it->ENTRIES);
}

// ---- The find data ----------------------------------------------------------

void PUTSEARCH(UBYTE *fd, const SEARCH &s) {
  fd[FD_DRIVE] = s.DRIVE;
  std::copy(s.PATTERN.begin(), s.PATTERN.end(), fd + FD_PATTERN);
  fd[FD_MASK] = s.MASK;
  PUT24(fd + FD_NEXT, s.NEXT);
  PUT24(fd + FD_SNAPSHOT, s.SNAPSHOT);
  PUT16(fd + FD_CHECK, FD_CHECKWORD);
}

// The search that find data holds; false when 4Eh did not write it.
bool GETSEARCH(const UBYTE *fd, SEARCH &s) {
  s.DRIVE = fd[FD_DRIVE];
  s.PATTERN.assign(fd + FD_PATTERN, fd + FD_PATTERN + FCBSIZE);
  s.MASK = fd[FD_MASK];
  s.NEXT = GET24(fd + FD_NEXT);
  s.SNAPSHOT = GET24(fd + FD_SNAPSHOT);
  return GET16(fd + FD_CHECK) == FD_CHECKWORD && s.SNAPSHOT < SNAPSHOTS.size();
}

void PUTFOUND(UBYTE *fd, const FOUND &e) {
  fd[FD_ATTR] = e.ATTR;
  PUT16(fd + FD_TIME, e.TIME);
  PUT16(fd + FD_DATE, e.DATE);
  PUT32(fd + FD_SIZE, e.SIZE);
  std::fill(fd + FD_NAME, fd + FD_NAME + DOS_FINDNAMESIZE, 0);
  std::copy(e.NAME.begin(), e.NAME.end(), fd + FD_NAME);
}

// Delivers the next entry of a search into the find data; 0 or 18 (no more
// files).
UWORD CONTINUE(SEARCH &s) {
  const std::vector<FOUND> &entries = SNAPSHOTS[s.SNAPSHOT].ENTRIES;
  for (std::size_t i = s.NEXT; i < entries.size() && i < FD_MAXINDEX; ++i) {
    const FOUND &e = entries[i];
    if (!SELECTED(e.ATTR, s.MASK) || !MATCHES(s.PATTERN, e.FCB))
      continue;
    s.NEXT = static_cast<ULONG>(i + 1);
    PUTSEARCH(DTA, s);
    PUTFOUND(DTA, e);
    return 0;
  }
  return DOS_ENOMORE;
}

// ---- Disks ------------------------------------------------------------------

// A drive as DOS's words describe it: 512-byte sectors in clusters of up to
// 64, at most 65535 clusters, so that every product of the fields fits a
// signed 32-bit count (about 2 GB, as DOS reports larger disks).
struct GEOMETRY {
  UWORD PERCLUSTER; // sectors per cluster
  UWORD FREE;       // free clusters
  UWORD TOTAL;      // clusters
};

UWORD GEOMETRYOF(int drive, GEOMETRY &g) {
  struct statvfs st {};
  const std::string &root = *DOSFS_DRIVEROOT(drive);
  if (UWORD error = DOSFS_HOSTDO(
          drive, false, [&] { return HOST_STATVFS(root.c_str(), &st); }))
    return error;
  unsigned long long total = 1ull * st.f_blocks * st.f_frsize / SECTOR;
  unsigned long long free = 1ull * st.f_bavail * st.f_frsize / SECTOR;
  unsigned perCluster = 1;
  while (perCluster < MAXCLUSTER && total / perCluster > MAXCOUNT)
    perCluster *= 2;
  g.PERCLUSTER = static_cast<UWORD>(perCluster);
  g.TOTAL = static_cast<UWORD>(
      std::min<unsigned long long>(total / perCluster, MAXCOUNT));
  g.FREE = static_cast<UWORD>(
      std::min<unsigned long long>(free / perCluster, g.TOTAL));
  return 0;
}

bool DISKETTE(int drive) { return PC_CONFIG().FLOPPY && drive <= 1; }

// What 440Dh tells of a kind of medium.
struct MEDIUM {
  UBYTE TYPE;        // device type
  UWORD ATTRIBUTES;  // bit 0: not removable
  UBYTE DESCRIPTOR;  // media descriptor byte
  UWORD ROOTENTRIES; // entries of the root directory
  UWORD PERTRACK;    // sectors per track
  UWORD HEADS;
  ULONG HIDDEN; // sectors before the volume
};
const MEDIUM FIXEDDISK = {5, 0x0001, 0xF8, 512, 63, 255, 63};
const MEDIUM DISKETTE144 = {7, 0x0000, 0xF0, 224, 18, 2, 0};

// The device parameters of 440Dh minor code 60h: device type, attributes,
// cylinders, media type, then the BIOS parameter block of the drive.
void PUTPARAMETERS(UBYTE *p, const MEDIUM &m, const GEOMETRY &g) {
  ULONG sectors = ULONG(g.TOTAL) * g.PERCLUSTER;
  UBYTE *bpb = p + 7;
  p[1] = m.TYPE;
  PUT16(p + 2, m.ATTRIBUTES);
  PUT16(p + 4,
        static_cast<UWORD>(std::max<ULONG>(
            1, std::min<ULONG>(sectors / (m.PERTRACK * m.HEADS), MAXCOUNT))));
  p[6] = 0; // the medium the drive holds by default
  PUT16(bpb + 0, SECTOR);
  bpb[2] = static_cast<UBYTE>(g.PERCLUSTER);
  PUT16(bpb + 3, 1); // reserved sectors
  bpb[5] = 2;        // copies of the allocation table
  PUT16(bpb + 6, m.ROOTENTRIES);
  PUT16(bpb + 8, sectors > MAXCOUNT ? 0 : static_cast<UWORD>(sectors));
  bpb[10] = m.DESCRIPTOR;
  PUT16(bpb + 11, static_cast<UWORD>((ULONG(g.TOTAL) * 2 + SECTOR - 1) /
                                     SECTOR)); // 16-bit allocation table
  PUT16(bpb + 13, m.PERTRACK);
  PUT16(bpb + 15, m.HEADS);
  PUT32(bpb + 17, m.HIDDEN);
  PUT32(bpb + 21, sectors > MAXCOUNT ? sectors : 0);
  std::fill(bpb + 25, bpb + 31, 0);
}

// The drive of BL, or -1 having failed the call with 15 (invalid drive).
int DRIVEOFBL(PC_FRAME *f) {
  int drive = DOSFS_DRIVEOF(PC_LO(f->REGS.BX));
  if (drive < 0)
    DOS_FAIL(f, DOS_EDRIVE);
  return drive;
}

// 4408h: BL = drive; AX = 0 removable, 1 fixed.
void ISREMOVABLE(PC_FRAME *f) {
  int drive = DRIVEOFBL(f);
  if (drive < 0)
    return;
  f->REGS.AX = DISKETTE(drive) ? 0 : 1;
  DOS_OK(f);
}

// 4409h: BL = drive; DX = the attributes of its device: open, close and
// removable-media calls and 32-bit sector numbers supported, as 440Dh
// describes it; the remote (12) and substituted (15) bits clear. AX as
// MS-DOS leaves it.
void ISREMOTE(PC_FRAME *f) {
  constexpr UWORD LOCALDISK = 0x0802;
  constexpr UWORD LOCALANSWER = 0x0300;
  if (DRIVEOFBL(f) < 0)
    return;
  f->REGS.AX = LOCALANSWER;
  f->REGS.DX = LOCALDISK;
  DOS_OK(f);
}

void GENERICBLOCK(PC_FRAME *f) { // 440Dh: BL, CX = category and minor code
  int drive = DRIVEOFBL(f);
  if (drive < 0)
    return;
  GEOMETRY g{};
  UWORD error = static_cast<UWORD>(f->REGS.CX) == DOSIOCTL_GETPARAMETERS
                    ? GEOMETRYOF(drive, g)
                    : DOS_EFUNCTION;
  if (!error)
    PUTPARAMETERS(Y_ARGPTR<UBYTE>(f->REGS.DX),
                  DISKETTE(drive) ? DISKETTE144 : FIXEDDISK, g);
  DOS_REPLY(f, error);
}

// 440Eh: BL = drive; AL = the letter its physical drive has now (1 = A), or
// 0 when it has only one.
void DRIVEMAP(PC_FRAME *f) {
  if (!PC_CONFIG().DRIVEMAP)
    return DOS_FAIL(f, DOS_EFUNCTION);
  int drive = DRIVEOFBL(f);
  if (drive < 0)
    return;
  PC_SETLO(f->REGS.AX, DISKETTE(drive) ? PC_CONFIG().FLOPPY : 0);
  DOS_OK(f);
}

struct DRIVEIOCTL {
  UBYTE SUBFUNCTION;
  DOS_FUNCTION RUN;
};
const DRIVEIOCTL DRIVEIOCTLS[] = {
    {DOSIOCTL_REMOVABLE, ISREMOVABLE},
    {DOSIOCTL_REMOTE, ISREMOTE},
    {DOSIOCTL_GENERIC, GENERICBLOCK},
    {DOSIOCTL_DRIVEMAP, DRIVEMAP},
};

// A search that found an entry clears AX, as DOS does.
void FOUNDREPLY(PC_FRAME *f, UWORD error) {
  if (!error)
    f->REGS.AX = 0;
  DOS_REPLY(f, error);
}

} // namespace

void DOSDIR_INSTALL() {
  DTA = static_cast<UBYTE *>(PC_REALPTR(PC_PSPSEG, PSP_TAILLEN, 0x80));
  DTASEG = PC_PSPSEG;
  SNAPSHOTS.clear();
  for (const DRIVEIOCTL &d : DRIVEIOCTLS)
    DOS_ADDIOCTL(d.SUBFUNCTION, d.RUN);
}

void DOS_SETDTA(PC_FRAME *f) { // 1Ah: DS:DX = disk transfer address
  DTA = Y_ARGPTR<UBYTE>(f->REGS.DX);
  DTASEG = static_cast<UWORD>(f->REGS.DS);
  DOS_OK(f);
}

void DOS_GETDTA(PC_FRAME *f) { // 2Fh: ES:BX = disk transfer address
  f->REGS.BX = Y_PTRARG(DTA);
  f->REGS.ES = DTASEG;
  DOS_OK(f);
}

void DOS_FINDFIRST(PC_FRAME *f) { // 4Eh: CX = attributes, DS:DX = pattern
  DOSFS_PATH path;
  UWORD error = DOSFS_RESOLVE(Y_ARGPTR<const TEXT>(f->REGS.DX),
                              DOSFS_LAST::PATTERN, path);
  if (!error && path.NAME.empty())
    error = DOS_ENOMORE;
  SEARCH s;
  if (!error)
    error = TAKESNAPSHOT(path, s.SNAPSHOT);
  if (!error) {
    s.DRIVE = static_cast<UBYTE>(path.DRIVE + 1);
    s.PATTERN = FCBFORM(path.NAME);
    s.MASK = PC_LO(f->REGS.CX);
    error = CONTINUE(s);
  }
  FOUNDREPLY(f, error);
}

void DOS_FINDNEXT(PC_FRAME *f) { // 4Fh: the find data at the DTA
  SEARCH s;
  FOUNDREPLY(f, GETSEARCH(DTA, s) ? CONTINUE(s) : DOS_ENOMORE);
}

void DOS_FREESPACE(PC_FRAME *f) { // 36h: DL = drive
  int drive = DOSFS_DRIVEOF(PC_LO(f->REGS.DX));
  GEOMETRY g{};
  if (drive < 0 || GEOMETRYOF(drive, g)) {
    f->REGS.AX = 0xFFFF; // DOS's answer for a drive it cannot use
  } else {
    f->REGS.AX = g.PERCLUSTER;
    f->REGS.BX = g.FREE;
    f->REGS.CX = SECTOR;
    f->REGS.DX = g.TOTAL;
  }
  DOS_OK(f);
}
