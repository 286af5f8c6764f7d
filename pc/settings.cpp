// Settings of the stand-in, read once from host environment variables that
// share the prefix YPC_.
#include "dosfs.h"
#include "pc_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Holds the defaults of PC_SETTINGS until PC_LOADSETTINGS succeeds, which replaces it whole.
PC_SETTINGS CONFIG;

bool PARSEVERSION(const char *text, PC_SETTINGS &s) {
  unsigned major = 0, minor = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "5.0" converts two items and passes, while "5" converts one
  // and "5.0x" three, so both are refused.
  int n = std::sscanf(text, "%u.%u%c", &major, &minor, &tail);
  if (n != 2 || major > 255 || minor > 99)
    return false;
  s.DOSMAJOR = static_cast<UBYTE>(major);
  s.DOSMINOR = static_cast<UBYTE>(minor);
  return true;
}

bool PARSENUMBER(const char *text, unsigned long &out) {
  char *end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose the radix: "65536" and "0x10000" give the same count, and "010"
  // gives 8.
  unsigned long v = std::strtoul(text, &end, 0);
  // errno reports overflow, end == text a lack of digits, and *end trailing characters, as in
  // "64K".
  if (errno || end == text || *end || text[0] == '-')
    return false;
  out = v;
  return true;
}

// YPC_VIDEO: the display adapter the BIOS reports.
bool PARSEVIDEO(const char *text, PC_SETTINGS &s) {
  static const struct {
    const char *NAME;
    bool MONO;
  } ADAPTERS[] = {{"colour", false}, {"color", false}, {"mono", true}};
  for (const auto &a : ADAPTERS)
    if (std::strcmp(text, a.NAME) == 0) {
      s.MONOCHROME = a.MONO;
      return true;
    }
  return false;
}

} // namespace

const char *PC_SETTING(const char *name) {
  std::string key = std::string("YPC_") + name;
  // The text belongs to the host environment; copy it to keep it past a change there.
  return std::getenv(key.c_str());
}

const PC_SETTINGS &PC_CONFIG() { return CONFIG; }

bool PC_LOADSETTINGS(std::string &error) {
  // Filled apart from CONFIG, so that a malformed setting leaves the current settings untouched;
  // an unset variable keeps its default.
  PC_SETTINGS s;
  if (const char *v = PC_SETTING("DOS"); v && !PARSEVERSION(v, s)) {
    error = std::string("YPC_DOS: not a DOS version (major.minor): ") + v;
    return false;
  }
  if (const char *v = PC_SETTING("MEMORY"); v && !PARSENUMBER(v, s.MEMORY)) {
    error = std::string("YPC_MEMORY: not a byte count: ") + v;
    return false;
  }
  if (!DOSFS_LOADSETTINGS(s, error))
    return false;
  if (const char *v = PC_SETTING("VIDEO"); v && !PARSEVIDEO(v, s)) {
    error = std::string("YPC_VIDEO: not colour or mono: ") + v;
    return false;
  }
  if (const char *v = PC_SETTING("SCREENDUMP"))
    s.SCREENDUMP = v;
  CONFIG = s;
  return true;
}
