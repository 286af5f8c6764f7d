// The library's copy of the environment: entries "name=value" each ended by
// a zero byte, back to back, and one more zero byte behind the last. The
// list's final zero byte always lies inside the area; every routine keeps
// it there.
#include "env/y_env.h"

#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "pc.h"
#include "str/y_str.h"
#include "ydos.h"

namespace {

constexpr UINT ENVSIZE = 2048;
TEXT ENVVARS[ENVSIZE];

constexpr ULONG SEGMENTSIZE = 0x10000;

// A value byte 0x00 is stored as ESCAPE 0xFE, a byte 0xFF as ESCAPE 0xFF.
constexpr UBYTE ESCAPE = 0xFF;

struct ENTRY {
  UINT AT;   // offset of the entry in the area
  INT NAMEN; // length of its name
};

UINT NEXTENTRY(UINT at) {
  return at + static_cast<UINT>(Y_SLEN(ENVVARS + at)) + 1;
}

// Offset of the list's final zero byte; 0 for an empty list.
UINT LISTEND() {
  UINT at = 0;
  while (ENVVARS[at])
    at = NEXTENTRY(at);
  return at;
}

// The first entry at or after `start` whose name matches the pattern; the
// empty entry ends the list. A text without "=" copied from the operating
// system has no name and is passed over, so that the entries behind it,
// and those that a set appends, can be found.
bool ENVFIND(const TEXT *pattern, INT length, UINT start, ENTRY *found) {
  if (length < 0 || start > LISTEND())
    return false;
  for (UINT at = start; ENVVARS[at]; at = NEXTENTRY(at)) {
    INT namen = Y_SLOC(ENVVARS + at, '=');
    if (namen >= 0 && Y_BMATCHI(ENVVARS + at, namen, pattern, length)) {
      *found = {at, namen};
      return true;
    }
  }
  return false;
}

const TEXT *STOREDVALUE(const ENTRY &e) { return ENVVARS + e.AT + e.NAMEN + 1; }

void DROPENTRY(UINT at) {
  UINT next = NEXTENTRY(at);
  Y_BCPY(ENVVARS + at, ENVVARS + next, LISTEND() - next + 1);
}

INT ENVDROP(const TEXT *pattern, INT length) {
  ENTRY e;
  if (!ENVFIND(pattern, length, 0, &e))
    return Y_EEOF;
  DROPENTRY(e.AT);
  return 0;
}

ULONG ENCODEDLENGTH(const TEXT *value, INT length) {
  ULONG n = static_cast<ULONG>(length);
  for (INT i = 0; i < length; ++i)
    if (value[i] == 0 || value[i] == ESCAPE)
      ++n;
  return n;
}

TEXT *ENCODE(TEXT *out, const TEXT *value, INT length) {
  for (INT i = 0; i < length; ++i) {
    UBYTE b = value[i];
    if (b == 0 || b == ESCAPE) {
      *out++ = ESCAPE;
      b = b == 0 ? 0xFE : ESCAPE;
    }
    *out++ = b;
  }
  return out;
}

// Hands each decoded byte of a stored value to `put` and returns their
// number. An escape byte that ends the value stands for itself.
template <class PUT> INT DECODE(const TEXT *stored, PUT put) {
  INT n = 0;
  for (const TEXT *p = stored; *p; ++p, ++n) {
    UBYTE b = *p;
    if (b == ESCAPE && p[1]) {
      UBYTE x = *++p;
      b = x == ESCAPE ? ESCAPE : static_cast<UBYTE>(x + 2);
    }
    put(b);
  }
  return n;
}

INT DECODEINTO(const TEXT *stored, TEXT *out) {
  return DECODE(stored, [&out](UBYTE b) { *out++ = b; });
}

INT DECODEDLENGTH(const TEXT *stored) {
  return DECODE(stored, [](UBYTE) {});
}

bool VALIDNAME(const TEXT *name, INT length) {
  return length >= 0 && Y_BLOC(name, length, '=') < 0 &&
         Y_BLOC(name, length, 0) < 0;
}

INT ENVSET(const TEXT *name, INT nameLength, const TEXT *value,
           INT valueLength) {
  if (!VALIDNAME(name, nameLength) || valueLength < 0)
    return Y_EARGS;
  ULONG stored = static_cast<ULONG>(nameLength) + 1 +
                 ENCODEDLENGTH(value, valueLength) + 1;
  ENTRY old;
  bool replaces = ENVFIND(name, nameLength, 0, &old);
  ULONG end = LISTEND() - (replaces ? NEXTENTRY(old.AT) - old.AT : 0);
  if (end + stored + 1 > ENVSIZE)
    return Y_ENOMEM;
  if (replaces)
    DROPENTRY(old.AT);
  TEXT *p = Y_BCPY(ENVVARS + end, name, static_cast<UINT>(nameLength));
  *p++ = '=';
  p = ENCODE(p, value, valueLength);
  p[0] = 0;
  p[1] = 0;
  return 0;
}

// The environment block as a host area, with the number of bytes that are
// mapped from its start (the block cannot reach beyond its segment).
const TEXT *ENVBLOCK(ULONG *size) {
  auto *word = static_cast<const UBYTE *>(PC_REALPTR(Y_PSP, PSP_ENVSEG, 2));
  *size = 0;
  if (!word)
    return nullptr;
  UWORD seg = static_cast<UWORD>(word[0] | word[1] << 8);
  ULONG mapped = 0, unmapped = SEGMENTSIZE + 1;
  while (unmapped - mapped > 1) {
    ULONG mid = (mapped + unmapped) / 2;
    (PC_REALPTR(seg, 0, mid) ? mapped : unmapped) = mid;
  }
  *size = mapped;
  return mapped ? static_cast<const TEXT *>(PC_REALPTR(seg, 0, mapped))
                : nullptr;
}

// Length of the string at `at` in a block of `size` bytes, or -1 when its
// zero byte is not inside the block.
LONG BLOCKSTRING(const TEXT *block, ULONG size, ULONG at) {
  ULONG room = size - at < 0x7FFF ? size - at : 0x7FFF;
  return Y_BLOC(block + at, static_cast<INT>(room), 0);
}

} // namespace

void Y_INITENV() {
  ULONG size;
  const TEXT *block = ENVBLOCK(&size);
  UINT used = 0;
  for (ULONG at = 0; at < size && block[at];) {
    LONG n = BLOCKSTRING(block, size, at);
    if (n < 0)
      break;
    if (used + n + 1 < ENVSIZE) {
      Y_BCPY(ENVVARS + used, block + at, static_cast<UINT>(n + 1));
      used += static_cast<UINT>(n + 1);
    }
    at += static_cast<ULONG>(n) + 1;
  }
  ENVVARS[used] = 0;
}

INT Y_GETENV(const TEXT *name, TEXT *value) {
  ENTRY e;
  if (!ENVFIND(name, Y_SLEN(name), 0, &e))
    return Y_ENOFILE;
  Y_SCPY(value, STOREDVALUE(e));
  return 0;
}

INT Y_GETENVIRON(const TEXT *name, INT length, TEXT *value) {
  ENTRY e;
  if (!ENVFIND(name, length, 0, &e))
    return Y_ENOFILE;
  return DECODEINTO(STOREDVALUE(e), value);
}

INT Y_SETENV(const TEXT *name, const TEXT *value) {
  return ENVSET(name, Y_SLEN(name), value, Y_SLEN(value));
}

INT Y_SETENVIRON(const TEXT *name, INT nameLength, const TEXT *value,
                 INT valueLength) {
  return ENVSET(name, nameLength, value, valueLength);
}

INT Y_DELENV(const TEXT *name) { return ENVDROP(name, Y_SLEN(name)); }

INT Y_DELENVIRON(const TEXT *name, INT length) { return ENVDROP(name, length); }

INT Y_FNDENV(const TEXT *pattern, TEXT *name, TEXT *value, UINT *cursor) {
  ENTRY e;
  if (!ENVFIND(pattern, Y_SLEN(pattern), *cursor, &e))
    return Y_EEOF;
  *Y_BCPY(name, ENVVARS + e.AT, static_cast<UINT>(e.NAMEN)) = 0;
  Y_SCPY(value, STOREDVALUE(e));
  *cursor = NEXTENTRY(e.AT);
  return 0;
}

INT Y_FINDENVIRON(const TEXT *pattern, INT length, TEXT *out, UINT *cursor) {
  ENTRY e;
  if (!ENVFIND(pattern, length, *cursor, &e))
    return Y_EEOF;
  *cursor = NEXTENTRY(e.AT);
  INT valuen = DECODEDLENGTH(STOREDVALUE(e));
  if (e.NAMEN > 0xFF || valuen > 0xFF)
    return Y_ETOOLARGE;
  *out++ = static_cast<TEXT>(e.NAMEN);
  out = Y_BCPY(out, ENVVARS + e.AT, static_cast<UINT>(e.NAMEN));
  *out++ = static_cast<TEXT>(valuen);
  DECODEINTO(STOREDVALUE(e), out);
  return 0;
}
