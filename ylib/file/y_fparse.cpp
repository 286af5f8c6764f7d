// The file-name parser: completes a name with the parts of a default name
// and the current drive and directory into one upper-case specification,
// and the routines that get and set the current drive and directory.
#include "file/y_filing.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

namespace {

constexpr INT NODELEN = sizeof LOCALNODE - 1;
constexpr INT NODENAMED = 3; // the characters of a prefix that are compared

// The parts of a name after its node prefix, in the order they stand.
enum : int { DRIVE, DIRECTORY, NAME, EXTENSION, NPARTS };

struct PARTS {
  INT LEN[NPARTS];
};

constexpr INT MOSTDRIVE = 2;
constexpr INT MOSTEXTENSION = 4; // the dot and three characters
constexpr INT MOSTNAME = 8;
constexpr INT MOSTDIRECTORY = 64;
// The current directory as Y_DEFDIR gives it: DOS's 63 characters between
// two backslashes.
constexpr INT MOSTCURRENTDIR = 65;

bool HASNODE(const TEXT *s) {
  return s[0] && s[1] && s[2] && s[3] == ':' && s[4] == ':';
}

bool ISLOCAL(const TEXT *s) {
  return Y_BCMPI(s, NODENAMED, LOCALNODE, NODENAMED) == 0;
}

// True when the part is too long or holds a character that is not printable.
bool FNCHECK(const TEXT *text, INT count, INT limit) {
  if (count > limit)
    return true;
  for (INT i = 0; i < count; ++i)
    if (!Y_ISPRINT(static_cast<UBYTE>(text[i])))
      return true;
  return false;
}

INT FNSPLIT(const TEXT *s, PARTS &parts) {
  parts = {};
  INT colon = Y_SLOC(s, ':');
  if (colon >= 0) {
    parts.LEN[DRIVE] = static_cast<INT>(colon + 1);
    if (FNCHECK(s, parts.LEN[DRIVE], MOSTDRIVE))
      return Y_ENODEV;
    s += parts.LEN[DRIVE];
  }
  INT length = Y_SLEN(s);
  parts.LEN[DIRECTORY] = static_cast<INT>(Y_SLOCR(s, '\\') + 1);
  INT dot = Y_SLOCR(s, '.');
  if (dot >= 0 && dot + 1 >= parts.LEN[DIRECTORY]) {
    parts.LEN[EXTENSION] = static_cast<INT>(length - dot);
    if (FNCHECK(s + dot, parts.LEN[EXTENSION], MOSTEXTENSION))
      return Y_EBADNAME;
  }
  parts.LEN[NAME] =
      static_cast<INT>(length - parts.LEN[DIRECTORY] - parts.LEN[EXTENSION]);
  if (FNCHECK(s + parts.LEN[DIRECTORY], parts.LEN[NAME], MOSTNAME))
    return Y_EBADNAME;
  if (FNCHECK(s, parts.LEN[DIRECTORY], MOSTDIRECTORY))
    return Y_ENODIR;
  return 0;
}

// One source of a part: where its current part starts and how long it is
// (0: the source lacks the part).
struct CANDIDATE {
  const TEXT *AT;
  INT LEN;
};

enum : int { FROMNAME, FROMDEFAULT, FROMCURRENT, NCANDIDATES };

struct MERGE {
  TEXT *OUT;
  INT COUNT;
  CANDIDATE CAND[NCANDIDATES];
};

// Copies the first candidate that has the part, folded, and steps every
// later candidate over its own; true when the part copied holds a wildcard.
bool FNMERGE(MERGE &m) {
  m.COUNT = 0;
  bool chosen = false;
  bool wild = false;
  for (CANDIDATE &c : m.CAND) {
    if (chosen) {
      c.AT += c.LEN;
      continue;
    }
    if (c.LEN == 0)
      continue;
    chosen = true;
    wild = Y_BLOC(c.AT, c.LEN, '*') >= 0 || Y_BLOC(c.AT, c.LEN, '?') >= 0;
    for (INT i = 0; i < c.LEN; ++i)
      *m.OUT++ = static_cast<TEXT>(Y_TOFOLD(static_cast<UBYTE>(*c.AT++)));
    m.COUNT = c.LEN;
  }
  *m.OUT = 0;
  return wild;
}

INT GETDRIVE(TEXT *buffer);
INT GETDIR(TEXT *buffer, UBYTE driveCode);

constexpr UBYTE CURRENTDRIVECODE = 0; // 47h's drive code of the current drive

// The current drive; the specification has no drive yet.
INT CURRENTDRIVE(TEXT *buffer, const TEXT *) { return GETDRIVE(buffer); }

// The current directory of the drive that the specification names (its
// drive part is folded already); a drive part other than a letter and a
// colon names no drive.
INT CURRENTDIROF(TEXT *buffer, const TEXT *drive) {
  UBYTE letter = static_cast<UBYTE>(drive[0]);
  if (letter < 'A' || letter > 'Z' || drive[1] != ':')
    return Y_ENODEV;
  return GETDIR(buffer, static_cast<UBYTE>(letter - 'A' + 1));
}

// How each part is completed when neither the name nor the default has it:
// from the operating system's current setting, given the drive part
// already built (with the longest form it may take and the error for a
// longer one); and the flags that a wildcard in it raises.
struct PARTRULE {
  INT (*CURRENT)(TEXT *buffer, const TEXT *drive);
  INT MOST;
  INT TOOLONG;
  UBYTE WILDFLAGS;
};
const PARTRULE PARTRULES[NPARTS] = {
    {CURRENTDRIVE, MOSTDRIVE, Y_ENODEV, 0},
    {CURRENTDIROF, MOSTCURRENTDIR, Y_ENODIR, 0},
    {nullptr, 0, 0, Y_FWILD | Y_FWILDNAME},
    {nullptr, 0, 0, Y_FWILD | Y_FWILDEXT},
};

// Copies s with its terminator into a buffer of Y_FSPECSIZE bytes; false
// when it does not fit. No name that fits the part limits comes near it.
bool COPYSOURCE(TEXT *to, const TEXT *s) {
  for (std::size_t i = 0; i < Y_FSPECSIZE; ++i)
    if ((to[i] = s[i]) == 0)
      return true;
  return false;
}

// Builds drive, directory, name and extension at out; lengths receives the
// four part lengths. Both sources are copied first, so that out may be the
// buffer that holds the name.
INT FNBUILD(const TEXT *name, const TEXT *defaults, TEXT *out, UBYTE *lengths,
            UBYTE &flags) {
  TEXT nameCopy[Y_FSPECSIZE], defaultCopy[Y_FSPECSIZE];
  if (!COPYSOURCE(nameCopy, name) || !COPYSOURCE(defaultCopy, defaults))
    return Y_EBADNAME;
  PARTS nameParts, defaultParts;
  if (INT err = FNSPLIT(nameCopy, nameParts))
    return err;
  if (INT err = FNSPLIT(defaultCopy, defaultParts))
    return err;
  TEXT current[Y_FSPECSIZE];
  MERGE m{out, 0, {{nameCopy, 0}, {defaultCopy, 0}, {current, 0}}};
  flags = 0;
  for (int part = 0; part < NPARTS; ++part) {
    const PARTRULE &rule = PARTRULES[part];
    m.CAND[FROMNAME].LEN = nameParts.LEN[part];
    m.CAND[FROMDEFAULT].LEN = defaultParts.LEN[part];
    m.CAND[FROMCURRENT] = {current, 0};
    if (rule.CURRENT && nameParts.LEN[part] == 0 &&
        defaultParts.LEN[part] == 0) {
      if (INT err = rule.CURRENT(current, out))
        return err;
      m.CAND[FROMCURRENT].LEN = Y_SLEN(current);
      if (m.CAND[FROMCURRENT].LEN > rule.MOST)
        return rule.TOOLONG;
    }
    if (FNMERGE(m))
      flags = static_cast<UBYTE>(flags | rule.WILDFLAGS);
    lengths[part] = static_cast<UBYTE>(m.COUNT);
  }
  return 0;
}

} // namespace

// The prefix is kept aside until the rest is built, since out may be the
// name's own buffer.
INT Y_FPARSE(const TEXT *name, const TEXT *defaults, TEXT *out,
             UBYTE *lengths) {
  const TEXT *node = LOCALNODE;
  if (HASNODE(name)) {
    if (!ISLOCAL(name))
      return Y_ENOFS;
    node = name;
    name += NODELEN;
  }
  if (!defaults) {
    defaults = "";
  } else if (HASNODE(defaults)) {
    if (!ISLOCAL(defaults))
      return Y_ENOFS;
    if (node == LOCALNODE)
      node = defaults;
    defaults += NODELEN;
  }
  TEXT prefix[NODELEN];
  Y_BCPY(prefix, node, NODELEN);
  UBYTE parts[NPARTS];
  UBYTE flags = 0;
  if (INT err = FNBUILD(name, defaults, out + NODELEN, parts, flags))
    return err;
  Y_BCPY(out, prefix, NODELEN);
  if (lengths) {
    lengths[Y_FLNODE] = NODELEN;
    Y_BCPY(lengths + Y_FLDRIVE, parts, NPARTS);
    lengths[Y_FLFLAGS] = flags;
  }
  return 0;
}

void Y_FPARSEASYNC(const TEXT *name, const TEXT *defaults, TEXT *out,
                   UBYTE *lengths, INT *status) {
  Y_IODONE(status, Y_FPARSE(name, defaults, out, lengths));
}

namespace {

INT DRIVENUMBER(UBYTE *drive) {
  Y_REGS r{};
  INT err = FILEDOS(DOSFN_CURRENTDRIVE, r);
  *drive = static_cast<UBYTE>(r.AX);
  return err;
}

INT GETDRIVE(TEXT *buffer) {
  UBYTE drive;
  if (INT err = DRIVENUMBER(&drive))
    return err;
  buffer[0] = static_cast<TEXT>('A' + drive);
  buffer[1] = ':';
  buffer[2] = 0;
  return 0;
}

INT SETDRIVE(TEXT *buffer) {
  if (!Y_ISALPHA(static_cast<UBYTE>(buffer[0])) || buffer[1] != ':' ||
      buffer[2] != 0)
    return Y_EARGS;
  UBYTE wanted =
      static_cast<UBYTE>(Y_TOFOLD(static_cast<UBYTE>(buffer[0])) - 'A');
  Y_REGS r{};
  r.DX = wanted;
  FILEDOS(DOSFN_SELECTDRIVE, r);
  UBYTE drive;
  if (DRIVENUMBER(&drive) != 0 || drive != wanted)
    return Y_ENODEV;
  return 0;
}

// The current directory of a drive (47h's code: 0 the current drive, 1
// A). DOS writes the path without its leading backslash, 64 bytes at most.
INT GETDIR(TEXT *buffer, UBYTE driveCode) {
  buffer[0] = '\\';
  buffer[1] = 0;
  Y_REGS r{};
  r.DX = driveCode;
  r.SI = Y_PTRARG(buffer + 1);
  INT err = FILEDOS(DOSFN_GETCWD, r);
  if (err == 0 && buffer[1] != 0)
    Y_SCAT(buffer, "\\");
  return err;
}

INT GETCURRENTDIR(TEXT *buffer) { return GETDIR(buffer, CURRENTDRIVECODE); }

// A trailing backslash is cut, spaces behind it included, unless it is the
// whole path (the root).
INT SETDIR(TEXT *buffer) {
  if (Y_SLOC(buffer, ':') >= 0)
    return Y_ENODIR;
  INT last = static_cast<INT>(Y_SLEN(buffer) - 1);
  while (last >= 0 && buffer[last] == ' ')
    --last;
  if (last > 0 && buffer[last] == '\\')
    buffer[last] = 0;
  Y_REGS r{};
  r.DX = Y_PTRARG(buffer);
  return FILEDOS(DOSFN_CHDIR, r);
}

struct DEFAULTMODES {
  INT (*GET)(TEXT *buffer);
  INT (*SET)(TEXT *buffer);
};

INT BYMODE(const DEFAULTMODES &modes, TEXT *buffer, INT mode) {
  switch (mode) {
  case Y_DEFGET:
    return modes.GET(buffer);
  case Y_DEFSET:
    return modes.SET(buffer);
  default:
    return Y_EARGS;
  }
}

} // namespace

INT Y_DEFDEV(TEXT *buffer, INT mode) {
  return BYMODE({GETDRIVE, SETDRIVE}, buffer, mode);
}

INT Y_DEFDIR(TEXT *buffer, INT mode) {
  return BYMODE({GETCURRENTDIR, SETDIR}, buffer, mode);
}
