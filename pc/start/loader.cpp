// The loader: builds the machine, the program prefix and the environment
// block from the host's arguments and environment, and enters the program.
#include "bios/bios.h"
#include "dos/dos.h"
#include "host/host.h"
#include "machine/machine.h"
#include "start/hostargs.h"
#include "start/start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

extern char **environ;

namespace {

constexpr std::size_t MAXTAIL = 126; // DOS's command tail, CR not counted

[[noreturn]] void REFUSE(const std::string &message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

void BUILDPSP(const std::string &tail) {
  auto *psp = static_cast<UBYTE *>(PC_REALPTR(PC_PSPSEG, 0, 0x100));
  psp[0] = 0xCD; // INT 20h, as DOS puts it there
  psp[1] = 0x20;
  unsigned long top = PC_DATASEG + PC_CONFIG().MEMORY / 16;
  if (top > 0xFFFF)
    top = 0xFFFF;
  psp[PSP_MEMTOP] = static_cast<UBYTE>(top);
  psp[PSP_MEMTOP + 1] = static_cast<UBYTE>(top >> 8);
  psp[PSP_ENVSEG] = static_cast<UBYTE>(PC_ENVSEG);
  psp[PSP_ENVSEG + 1] = static_cast<UBYTE>(PC_ENVSEG >> 8);
  psp[PSP_TAILLEN] = static_cast<UBYTE>(tail.size());
  std::memcpy(psp + PSP_TAIL, tail.data(), tail.size());
  psp[PSP_TAIL + tail.size()] = '\r';
}

// The environment block: "NAME=value" strings each ended by a zero byte,
// an empty string, then a word 1 and the program's path. Entries that do
// not fit are left out.
void BUILDENVIRONMENT(const char *program) {
  auto *env = static_cast<UBYTE *>(PC_REALPTR(PC_ENVSEG, 0, PC_ENVSIZE));
  std::string path = std::string("C:\\") + program;
  std::size_t reserve = 1 + 2 + path.size() + 1;
  std::size_t pos = 0;
  for (char **e = environ; e && *e; ++e) { // clearenv() leaves it null
    std::size_t n = std::strlen(*e) + 1;
    if (pos + n + reserve > PC_ENVSIZE)
      continue;
    std::memcpy(env + pos, *e, n);
    pos += n;
  }
  env[pos++] = 0;
  env[pos++] = 1;
  env[pos++] = 0;
  std::memcpy(env + pos, path.c_str(), path.size() + 1);
}

std::string PROGRAMNAME(const char *argv0) {
  const char *base = std::strrchr(argv0, '/');
  std::string name = base ? base + 1 : argv0;
  for (char &c : name)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return name + ".EXE";
}

// Everything before the program's entry; false with a message in `error`
// when the run is refused.
bool PREPARE(int argc, char **argv, std::string &error) {
  std::string tail;
  if (!PC_LOADSETTINGS(error))
    return false;
  PC_RESETMEMORY();
  PC_RESETCPU();
  PC_RESETPORTS();
  DOS_INSTALL();
  // Host paths become DOS paths on DOS's drives.
  if (!HOSTARGS_TAIL(argc, argv, tail, error))
    return false;
  if (tail.size() > MAXTAIL) {
    error = "command line too long: DOS passes at most 126 characters";
    return false;
  }
  BIOS_INSTALL();
  BUILDPSP(tail);
  BUILDENVIRONMENT(PROGRAMNAME(argc > 0 ? argv[0] : "PROGRAM").c_str());
  return true;
}

} // namespace

void PC_RUN(int argc, char **argv, PC_ENTRY entry) {
  HOST_RESERVESTANDARD();
  std::string error;
  try {
    if (!PREPARE(argc, argv, error))
      REFUSE(error);
  } catch (const std::bad_alloc &) {
    REFUSE("the host's memory ran out before the program started");
  }
  // Armed last, so that a fault's count starts with the program's own calls.
  for (const PC_FAULT &fault : PC_CONFIG().FAULTS)
    PC_INJECT(fault);
  entry(PC_PSPSEG);
  PC_TERMINATE(0);
}
