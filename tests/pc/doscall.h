// DOS calls for the stand-in's tests: INT 21h with the registers set, whole
// files read by DOS name, and host files opened straight into the handle
// table.
#pragma once

#include "dos/dos.h"
#include "host/host.h"
#include "life.h"
#include "machine/machine.h"
#include "start/start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace doscall {

// A program life whose MAIN runs `body` and ends with exit code 0.
inline ytest::LifeResult LIVE(const std::function<void()> &body,
                              const ytest::LifeOptions &options = {}) {
  return ytest::RunLife(
      [&] {
        body();
        return INT{0};
      },
      options);
}

// What DOS handed back: the carry flag clear, AX and DX.
struct Reply {
  bool OK;
  UWORD AX;
  UWORD DX;
};

// Options of a life: what standard input delivers, the host directory it
// runs in (with more settings), the words of its command line.
inline ytest::LifeOptions WITHINPUT(const std::string &input) {
  ytest::LifeOptions options;
  options.input = input;
  return options;
}
inline ytest::LifeOptions INDIR(const std::string &cwd,
                                std::map<std::string, std::string> env = {}) {
  ytest::LifeOptions options;
  options.cwd = cwd;
  options.env = std::move(env);
  return options;
}
inline ytest::LifeOptions WITHARGS(std::vector<std::string> args) {
  ytest::LifeOptions options;
  options.args = std::move(args);
  return options;
}

// INT 21h with the registers in `r`, left as DOS left them; 0 or the DOS
// error.
inline UWORD CALL(Y_REGS &r) {
  UWORD flags = PC_INT(0x21, &r);
  return (flags & PC_CF) ? static_cast<UWORD>(r.AX) : 0;
}

inline Reply INT21(UBYTE function, UBYTE al, Y_ARG bx = 0, Y_ARG cx = 0,
                   Y_ARG dx = 0) {
  Y_REGS r{};
  r.AX = static_cast<UWORD>((function << 8) | al);
  r.BX = bx;
  r.CX = cx;
  r.DX = dx;
  UWORD flags = PC_INT(0x21, &r);
  return {!(flags & PC_CF), static_cast<UWORD>(r.AX), static_cast<UWORD>(r.DX)};
}

inline Reply READ(UWORD handle, void *buffer, UWORD count) {
  return INT21(0x3F, 0, handle, count, Y_PTRARG(buffer));
}
inline Reply WRITE(UWORD handle, const std::string &bytes) {
  return INT21(0x40, 0, handle, static_cast<UWORD>(bytes.size()),
               Y_PTRARG(bytes.data()));
}
inline Reply SEEK(UWORD handle, UBYTE origin, ULONG offset) {
  return INT21(0x42, origin, handle, offset >> 16, offset & 0xFFFF);
}
inline Reply CLOSE(UWORD handle) { return INT21(0x3E, 0, handle); }
inline ULONG POSITION(const Reply &r) {
  return (static_cast<ULONG>(r.DX) << 16) | r.AX;
}

// Reads from the pointer to the end, or to the first failing read.
inline std::string READALL(UWORD handle) {
  std::string bytes;
  char buffer[64];
  for (;;) {
    Reply r = READ(handle, buffer, sizeof buffer);
    if (!r.OK || r.AX == 0)
      return bytes;
    bytes.append(buffer, r.AX);
  }
}

// The content of a file opened by DOS name for reading, or the open's error
// as "error N".
inline std::string CONTENT(const std::string &name) {
  Reply open = INT21(0x3D, 0, 0, 0, Y_PTRARG(name.c_str()));
  if (!open.OK)
    return "error " + std::to_string(open.AX);
  std::string bytes = READALL(open.AX);
  EXPECT_TRUE(CLOSE(open.AX).OK) << name;
  return bytes;
}

// Reads up to `count` bytes; empty when the read fails.
inline std::string READTEXT(UWORD handle, UWORD count) {
  std::string buffer(count, '\0');
  Reply r = READ(handle, buffer.data(), count);
  EXPECT_TRUE(r.OK) << "read failed with DOS error " << r.AX;
  buffer.resize(r.OK ? r.AX : 0);
  return buffer;
}

// Installs `spec` as a handle, expecting DOS to take it.
inline UWORD INSTALL(const DOS_FILESPEC &spec) {
  UWORD handle = 0;
  EXPECT_EQ(DOS_NEWHANDLE(spec, &handle), 0);
  return handle;
}

// A host file opened with a DOS access code and installed as a handle.
inline UWORD OPENHOST(const std::string &path, UBYTE access = DOS_READWRITE) {
  static const int FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};
  DOS_FILESPEC spec;
  spec.FD = HOST_OPEN(path.c_str(), FLAGS[access]);
  EXPECT_GE(spec.FD, 0) << path;
  spec.ACCESS = access;
  spec.PATH = path;
  return INSTALL(spec);
}

inline UWORD OPENDEVICE(DOS_DEVICE device) {
  DOS_FILESPEC spec;
  spec.DEVICE = device;
  spec.ACCESS = DOS_READWRITE;
  return INSTALL(spec);
}

// The error with which DOS refuses a host file opened for reading (0 when
// it takes it); a refused descriptor is closed again.
inline UWORD REFUSAL(const std::string &path) {
  DOS_FILESPEC spec;
  spec.FD = HOST_OPEN(path.c_str(), O_RDONLY);
  UWORD handle = 0;
  UWORD error = DOS_NEWHANDLE(spec, &handle);
  if (error)
    HOST_CLOSE(spec.FD);
  return error;
}

// Makes the stand-in report another DOS version ("major.minor") from here
// on.
inline void BECOMEDOS(const char *version) {
  unsigned major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(version, "%u.%u", &major, &minor), 2) << version;
  PC_SETDOSVERSION(static_cast<UBYTE>(major), static_cast<UBYTE>(minor));
}

} // namespace doscall
