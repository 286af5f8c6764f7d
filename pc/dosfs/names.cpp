// DOS names: the DOS upper-case rule, 8.3 names and the short aliases of
// host names that are not 8.3 names.
#include "dosfs/dosfs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

namespace {

// DOS's file-name upper-case table for the upper half. It is the library's
// own folding (accented letters become plain capitals), so that a name the
// library folded and a name DOS reports always agree.
const UBYTE FOLDHIGH[128] = {
    0x43, 0x55, 0x45, 0x41, 0x41, 0x41, 0x8F, 0x43, //
    0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x41, 0x8F, //
    0x45, 0x92, 0x92, 0x4F, 0x4F, 0x4F, 0x55, 0x55, //
    0x59, 0x4F, 0x55, 0x9D, 0x9C, 0x9D, 0x9E, 0x46, //
    0x41, 0x49, 0x4F, 0x55, 0x4E, 0x4E, 0x41, 0x4F, //
    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, //
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, //
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, //
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0x41, 0x41, //
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, //
    0xD1, 0xD1, 0x45, 0x45, 0x45, 0xD5, 0x49, 0x49, //
    0x49, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, //
    0x4F, 0xE1, 0x4F, 0x4F, 0x4F, 0x4F, 0xE6, 0xE8, //
    0xE8, 0x55, 0x55, 0x55, 0x59, 0x59, 0xEE, 0xEF, //
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, //
    0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, //
};

// Characters that DOS refuses in a name besides controls and the blank;
// '*' and '?' are the wildcards of a search pattern.
constexpr std::string_view FORBIDDEN = "\"+,./:;<=>[\\]|\x7F\xFF";
constexpr std::string_view WILDCARDS = "*?";

struct DEVICENAME {
  const char *NAME;
  DOS_DEVICE DEVICE;
};
const DEVICENAME DEVICENAMES[] = {{"CON", DOS_DEVICE::CON},
                                  {"NUL", DOS_DEVICE::NUL},
                                  {"PRN", DOS_DEVICE::PRN},
                                  {"AUX", DOS_DEVICE::AUX}};

constexpr std::size_t BASEMAX = 8;   // characters of a name before the dot
constexpr std::size_t EXTMAX = 3;    // characters of an extension
constexpr std::size_t LABELMAX = 11; // characters of a volume label

// What each character may be in a name, looked up rather than searched
// for: every character of every host name of a directory is asked about
// when its table of DOS names is built.
enum CHARCLASS : UBYTE { REFUSED, WILDCARD, NAMECHAR };
constexpr std::array<CHARCLASS, 256> CHARCLASSES = [] {
  std::array<CHARCLASS, 256> classes{};
  for (unsigned c = ' ' + 1; c < classes.size(); ++c)
    classes[c] = NAMECHAR;
  for (char c : FORBIDDEN)
    classes[static_cast<UBYTE>(c)] = REFUSED;
  for (char c : WILDCARDS)
    classes[static_cast<UBYTE>(c)] = WILDCARD;
  return classes;
}();

bool VALIDCHAR(UBYTE c, bool wildcards) {
  return CHARCLASSES[c] == NAMECHAR ||
         (wildcards && CHARCLASSES[c] == WILDCARD);
}

bool VALIDCHARS(std::string_view part, bool wildcards) {
  return std::all_of(part.begin(), part.end(), [wildcards](char c) {
    return VALIDCHAR(static_cast<UBYTE>(c), wildcards);
  });
}

std::string FOLDED(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(DOSNAME_FOLD(static_cast<UBYTE>(c)));
  return out;
}

// One character of an alias: the code page 850 form of a host character,
// folded; '_' for one that has none or that DOS refuses.
char ALIASCHAR(char32_t cp) {
  UBYTE c = DOSNAME_FOLD(CP850_OF(cp));
  return VALIDCHAR(c, false) ? static_cast<char>(c) : '_';
}

// The cleaned stem and extension of an alias: leading dots dropped, the
// extension behind the last remaining dot, blanks and dots left out, the
// extension cut to three characters.
void ALIASPARTS(const std::string &host, std::string &stem, std::string &ext) {
  std::string_view s = host;
  s.remove_prefix(std::min(s.find_first_not_of('.'), s.size()));
  std::size_t dot = s.rfind('.');
  std::string_view stemtext = s.substr(0, dot);
  std::string_view exttext =
      dot == s.npos ? std::string_view() : s.substr(dot + 1);
  auto clean = [](std::string_view text, std::string &out) {
    for (std::size_t pos = 0; pos < text.size();) {
      char32_t cp = 0;
      bool ok = CP850_TAKEUTF8(text, pos, cp);
      if (ok && (cp == ' ' || cp == '.'))
        continue;
      out += ok ? ALIASCHAR(cp) : '_';
    }
  };
  clean(stemtext, stem);
  clean(exttext, ext);
  if (stem.empty())
    stem.push_back('_');
  if (ext.size() > EXTMAX)
    ext.resize(EXTMAX);
}

// A hash of a host name's bytes (64-bit FNV-1a started from `seed`), so
// that an alias depends on its own host name alone.
std::uint64_t NAMEHASH(std::string_view host, std::uint64_t seed) {
  std::uint64_t h = 0xCBF29CE484222325u ^ seed;
  for (char c : host) {
    h ^= static_cast<UBYTE>(c);
    h *= 0x100000001B3u;
  }
  return h;
}

// One alias: `keep` characters of the stem, "~", then `digits` base-36
// digits of the host name's hash under `seed`, and the extension.
std::string ALIAS(const std::string &host, const std::string &stem,
                  const std::string &ext, std::size_t keep, std::size_t digits,
                  std::uint64_t seed) {
  static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = stem.substr(0, keep) + "~";
  for (std::uint64_t h = NAMEHASH(host, seed); digits > 0; --digits, h /= 36)
    name += DIGITS[h % 36];
  return ext.empty() ? name : name + "." + ext;
}

constexpr std::size_t CANDIDATESMAX = 4; // its own name and three aliases

// The DOS names that a host name may have, best first: its own name when it
// is an 8.3 name, then a short alias that keeps three characters of the
// stem, then two with more of the hash for crowded directories.
std::vector<std::string> CANDIDATES(const std::string &host,
                                    const std::string &direct) {
  std::vector<std::string> names;
  if (!direct.empty())
    names.push_back(direct);
  std::string stem, ext;
  ALIASPARTS(host, stem, ext);
  names.push_back(ALIAS(host, stem, ext, 3, 4, 1));
  names.push_back(ALIAS(host, stem, ext, 1, 6, 2));
  names.push_back(ALIAS(host, stem, ext, 1, 6, 3));
  return names;
}

// A host name's claim to a DOS name, in a form that sorts fast: the name
// zero-padded ("NAME.EXT" has 12 characters at most), then the claimant.
// The name's 12 characters are packed into two words, the first character
// in the highest byte, so that claims compare as integers do and in the
// order of their names.
struct CLAIM {
  std::uint64_t HEAD = 0; // characters 0 to 7
  std::uint32_t TAIL = 0; // characters 8 to 11
  std::size_t OWNER = 0;  // index of the host name
  std::size_t RANK = 0;   // place of the name in the host name's list
  bool SAMENAME(const CLAIM &o) const {
    return HEAD == o.HEAD && TAIL == o.TAIL;
  }
  bool operator<(const CLAIM &o) const {
    return std::tie(HEAD, TAIL, OWNER, RANK) <
           std::tie(o.HEAD, o.TAIL, o.OWNER, o.RANK);
  }
};
constexpr std::size_t NAMEMAX = BASEMAX + 1 + EXTMAX;
constexpr std::size_t HEADCHARS = sizeof(std::uint64_t);

CLAIM CLAIMOF(const std::string &name, std::size_t owner, std::size_t rank) {
  CLAIM c;
  for (std::size_t i = 0; i < NAMEMAX; ++i) {
    UBYTE ch = i < name.size() ? static_cast<UBYTE>(name[i]) : 0;
    if (i < HEADCHARS)
      c.HEAD = c.HEAD << 8 | ch;
    else
      c.TAIL = static_cast<std::uint32_t>(c.TAIL << 8 | ch);
  }
  c.OWNER = owner;
  c.RANK = rank;
  return c;
}

std::string NAMEOF(const CLAIM &c) {
  std::string name;
  for (std::size_t i = 0; i < NAMEMAX; ++i) {
    unsigned shift = static_cast<unsigned>(
        8 * (i < HEADCHARS ? HEADCHARS - 1 - i : NAMEMAX - 1 - i));
    auto ch = static_cast<char>((i < HEADCHARS ? c.HEAD : c.TAIL) >> shift);
    if (ch == '\0')
      break;
    name += ch;
  }
  return name;
}

} // namespace

std::string DOSNAME_DIRECT(const std::string &host) {
  std::string cp850;
  if (!CP850_FROMUTF8(host, cp850))
    return {};
  std::string name = FOLDED(cp850);
  std::size_t dot = name.find('.');
  std::string_view base = std::string_view(name).substr(0, dot);
  std::string_view ext = dot == name.npos
                             ? std::string_view()
                             : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > BASEMAX || !VALIDCHARS(base, false) ||
      (dot != name.npos &&
       (ext.empty() || ext.size() > EXTMAX || !VALIDCHARS(ext, false))) ||
      DOSNAME_DEVICE(name) != DOS_DEVICE::NONE)
    return {};
  return name;
}

UBYTE DOSNAME_FOLD(UBYTE c) {
  if (c >= 'a' && c <= 'z')
    return static_cast<UBYTE>(c - 'a' + 'A');
  return c < 0x80 ? c : FOLDHIGH[c - 0x80];
}

bool DOSNAME_PARSE(std::string_view component, bool wildcards,
                   std::string &name) {
  std::string text = FOLDED(component);
  std::size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string ext = dot == text.npos ? "" : text.substr(dot + 1);
  if (base.empty() || !VALIDCHARS(base, wildcards) ||
      !VALIDCHARS(ext, wildcards))
    return false;
  base.resize(std::min(base.size(), BASEMAX));
  ext.resize(std::min(ext.size(), EXTMAX));
  name = ext.empty() ? base : base + "." + ext;
  return true;
}

bool DOSNAME_LABEL(std::string_view utf8, std::string &label) {
  std::string cp850;
  if (!CP850_FROMUTF8(utf8, cp850))
    return false;
  label = FOLDED(cp850);
  return !label.empty() && label.size() <= LABELMAX && label[0] != ' ' &&
         std::all_of(label.begin(), label.end(), [](char c) {
           return c == ' ' || VALIDCHAR(static_cast<UBYTE>(c), false);
         });
}

DOS_DEVICE DOSNAME_DEVICE(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  for (const DEVICENAME &d : DEVICENAMES)
    if (base == d.NAME)
      return d.DEVICE;
  return DOS_DEVICE::NONE;
}

std::vector<std::string>
DOSNAME_ASSIGN(const std::vector<std::string> &hostnames,
               std::vector<std::string> *withheld) {
  std::vector<std::string> directs(hostnames.size());
  std::transform(hostnames.begin(), hostnames.end(), directs.begin(),
                 DOSNAME_DIRECT);
  return DOSNAME_ASSIGN(hostnames, directs, withheld);
}

std::vector<std::string>
DOSNAME_ASSIGN(const std::vector<std::string> &hostnames,
               const std::vector<std::string> &directs,
               std::vector<std::string> *withheld) {
  std::vector<CLAIM> claims;
  claims.reserve(hostnames.size() * CANDIDATESMAX);
  for (std::size_t i = 0; i < hostnames.size(); ++i) {
    std::vector<std::string> names = CANDIDATES(hostnames[i], directs[i]);
    for (std::size_t rank = 0; rank < names.size(); ++rank)
      claims.push_back(CLAIMOF(names[rank], i, rank));
  }
  std::sort(claims.begin(), claims.end());
  // Each group of equal names is one name's claims, in order of claimant.
  std::vector<std::size_t> best(hostnames.size(), CANDIDATESMAX);
  for (auto group = claims.begin(); group != claims.end();) {
    auto end = std::find_if(group, claims.end(), [&](const CLAIM &c) {
      return !c.SAMENAME(*group);
    });
    if (group->OWNER == std::prev(end)->OWNER)
      best[group->OWNER] =
          std::min<std::size_t>(best[group->OWNER], group->RANK);
    else if (withheld)
      withheld->push_back(NAMEOF(*group));
    group = end;
  }
  std::vector<std::string> names(hostnames.size());
  for (const CLAIM &c : claims)
    if (best[c.OWNER] == c.RANK)
      names[c.OWNER] = NAMEOF(c);
  return names;
}
