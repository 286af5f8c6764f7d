// Settings of the stand-in, read once from host environment variables that
// share the prefix YPC_.
#include "dosfs/dosfs.h"
#include "machine/machine.h"
#include "start/start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

PC_SETTINGS CONFIG;

// YPC_DOS: the version that function 30h reports.
bool PARSEVERSION(const char *text, PC_SETTINGS &s) {
  unsigned major = 0, minor = 0;
  char tail = 0;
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
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno || end == text || *end || text[0] == '-')
    return false;
  out = v;
  return true;
}

// YPC_MEMORY: the bytes DOS gives the program from its data segment on.
bool PARSEMEMORY(const char *text, PC_SETTINGS &s) {
  return PARSENUMBER(text, s.MEMORY);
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

const struct {
  const char *NAME;
  PC_OP OP;
} OPERATIONS[] = {
    {"any", PC_OP::ANY},
    {"open", PC_OP::OPEN},
    {"close", PC_OP::CLOSE},
    {"read", PC_OP::READ},
    {"write", PC_OP::WRITE},
    {"seek", PC_OP::SEEK},
    {"truncate", PC_OP::TRUNCATE},
    {"stat", PC_OP::STAT},
    {"sync", PC_OP::SYNC},
    {"directory", PC_OP::DIRECTORY},
    {"mkdir", PC_OP::MKDIR},
    {"rmdir", PC_OP::RMDIR},
    {"unlink", PC_OP::UNLINK},
    {"rename", PC_OP::RENAME},
    {"attribute", PC_OP::ATTRIBUTE},
    {"path", PC_OP::PATH},
};

bool PARSEOP(std::string_view name, PC_OP &op) {
  for (const auto &o : OPERATIONS)
    if (name == o.NAME) {
      op = o.OP;
      return true;
    }
  return false;
}

// The errno values that a fault may name, by their symbolic names: those
// that DOS's error table maps and the other common ones. A table of our own,
// since the C library's names of errno values are glibc's alone.
#define ERRNONAME(e)                                                           \
  { #e, e }
constexpr struct {
  std::string_view NAME;
  int ERROR;
} ERRNONAMES[] = {
    ERRNONAME(EPERM),     ERRNONAME(ENOENT),       ERRNONAME(ESRCH),
    ERRNONAME(EINTR),     ERRNONAME(EIO),          ERRNONAME(ENXIO),
    ERRNONAME(E2BIG),     ERRNONAME(ENOEXEC),      ERRNONAME(EBADF),
    ERRNONAME(ECHILD),    ERRNONAME(EAGAIN),       ERRNONAME(ENOMEM),
    ERRNONAME(EACCES),    ERRNONAME(EFAULT),       ERRNONAME(EBUSY),
    ERRNONAME(EEXIST),    ERRNONAME(EXDEV),        ERRNONAME(ENODEV),
    ERRNONAME(ENOTDIR),   ERRNONAME(EISDIR),       ERRNONAME(EINVAL),
    ERRNONAME(ENFILE),    ERRNONAME(EMFILE),       ERRNONAME(ENOTTY),
    ERRNONAME(ETXTBSY),   ERRNONAME(EFBIG),        ERRNONAME(ENOSPC),
    ERRNONAME(ESPIPE),    ERRNONAME(EROFS),        ERRNONAME(EMLINK),
    ERRNONAME(EPIPE),     ERRNONAME(EDOM),         ERRNONAME(ERANGE),
    ERRNONAME(EDEADLK),   ERRNONAME(ENAMETOOLONG), ERRNONAME(ENOLCK),
    ERRNONAME(ENOSYS),    ERRNONAME(ENOTEMPTY),    ERRNONAME(ELOOP),
    ERRNONAME(EOVERFLOW), ERRNONAME(EOPNOTSUPP),   ERRNONAME(ETIMEDOUT),
    ERRNONAME(ESTALE),    ERRNONAME(EDQUOT),       ERRNONAME(ECANCELED),
    ERRNONAME(ENOMEDIUM), ERRNONAME(EMEDIUMTYPE),
};
#undef ERRNONAME

// An errno value by its symbolic name, as "EIO".
bool PARSEERRNO(std::string_view name, int &error) {
  for (const auto &e : ERRNONAMES)
    if (e.NAME == name) {
      error = e.ERROR;
      return true;
    }
  return false;
}

// "op:error[:nth]": from the nth operation of kind op on (the first by
// default), every one fails with the errno named error: a disk that has
// failed stays failed.
bool PARSEFAULT(const std::string &item, PC_FAULT &fault) {
  std::size_t colon = item.find(':');
  if (colon == item.npos || !PARSEOP(item.substr(0, colon), fault.OP))
    return false;
  std::size_t second = item.find(':', colon + 1);
  std::string error = item.substr(colon + 1, second - colon - 1);
  if (!PARSEERRNO(error, fault.ERROR))
    return false;
  unsigned long nth = 1;
  if (second != item.npos && (!PARSENUMBER(item.c_str() + second + 1, nth) ||
                              nth == 0 || nth > PC_ALWAYS))
    return false;
  fault.AFTER = static_cast<unsigned>(nth - 1);
  fault.TIMES = PC_ALWAYS;
  return true;
}

// YPC_FAULT: faults of the host seam, "item;item", for testing a program
// against failing disks.
bool PARSEFAULTS(const char *text, PC_SETTINGS &s, std::string &error) {
  for (const std::string &item : PC_SETTINGITEMS(text)) {
    PC_FAULT fault;
    if (!PARSEFAULT(item, fault)) {
      error = "YPC_FAULT: not operation:ERRNO[:nth]: " + item;
      return false;
    }
    s.FAULTS.push_back(fault);
  }
  return true;
}

// The settings that are one value each, in the order they are read.
const struct {
  const char *NAME;
  bool (*PARSE)(const char *text, PC_SETTINGS &s);
  const char *EXPECTED;
} VALUESETTINGS[] = {
    {"DOS", PARSEVERSION, "a DOS version (major.minor)"},
    {"MEMORY", PARSEMEMORY, "a byte count"},
    {"VIDEO", PARSEVIDEO, "colour or mono"},
};

bool LOADVALUES(PC_SETTINGS &s, std::string &error) {
  for (const auto &setting : VALUESETTINGS)
    if (const char *v = PC_SETTING(setting.NAME); v && !setting.PARSE(v, s)) {
      error = std::string("YPC_") + setting.NAME + ": not " + setting.EXPECTED +
              ": " + v;
      return false;
    }
  return true;
}

} // namespace

std::vector<std::string> PC_SETTINGITEMS(const char *text) {
  std::vector<std::string> items;
  std::string rest = text ? text : "";
  while (!rest.empty()) {
    std::size_t semi = rest.find(';');
    items.push_back(rest.substr(0, semi));
    rest = semi == rest.npos ? "" : rest.substr(semi + 1);
  }
  return items;
}

const char *PC_SETTING(const char *name) {
  std::string key = std::string("YPC_") + name;
  return std::getenv(key.c_str());
}

const PC_SETTINGS &PC_CONFIG() { return CONFIG; }

void PC_SETDOSVERSION(UBYTE major, UBYTE minor) {
  CONFIG.DOSMAJOR = major;
  CONFIG.DOSMINOR = minor;
}

bool PC_LOADSETTINGS(std::string &error) {
  PC_SETTINGS s;
  if (!LOADVALUES(s, error) || !DOSFS_LOADSETTINGS(s, error))
    return false;
  if (const char *v = PC_SETTING("SCREENDUMP"))
    s.SCREENDUMP = v;
  if (const char *v = PC_SETTING("FAULT"); v && !PARSEFAULTS(v, s, error))
    return false;
  CONFIG = s;
  return true;
}
