// DOS calls for the handle tests: INT 21h with the registers set, and host
// files opened straight into the handle table.
#pragma once

#include "dos_handles.h"
#include "host.h"
#include "life.h"
#include "pc_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>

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

inline ytest::LifeOptions WITHINPUT(const std::string &input) {
  ytest::LifeOptions options;
  options.input = input;
  return options;
}
inline ytest::LifeOptions INDIR(const std::string &cwd) {
  ytest::LifeOptions options;
  options.cwd = cwd;
  return options;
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

// Reads up to `count` bytes; empty when the read fails.
inline std::string READTEXT(UWORD handle, UWORD count) {
  std::string buffer(count, '\0');
  Reply r = READ(handle, buffer.data(), count);
  EXPECT_TRUE(r.OK) << "read failed with DOS error " << r.AX;
  buffer.resize(r.OK ? r.AX : 0);
  return buffer;
}

// A host file opened with a DOS access code and installed as a handle.
inline UWORD OPENHOST(const std::string &path, UBYTE access = DOS_READWRITE) {
  static const int FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = HOST_OPEN(path.c_str(), FLAGS[access]);
  EXPECT_GE(fd, 0) << path;
  DOS_FILESPEC spec;
  spec.FD = fd;
  spec.ACCESS = access;
  spec.PATH = path;
  UWORD handle = 0;
  EXPECT_EQ(DOS_NEWHANDLE(spec, &handle), 0);
  return handle;
}

inline UWORD OPENDEVICE(DOS_KIND kind) {
  DOS_FILESPEC spec;
  spec.KIND = kind;
  spec.ACCESS = DOS_READWRITE;
  UWORD handle = 0;
  EXPECT_EQ(DOS_NEWHANDLE(spec, &handle), 0);
  return handle;
}

// Makes the stand-in report another DOS version from here on.
inline void BECOMEDOS(const char *version) {
  ::setenv("YPC_DOS", version, 1);
  std::string error;
  ASSERT_TRUE(PC_LOADSETTINGS(error)) << error;
}

} // namespace doscall
