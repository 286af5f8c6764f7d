// Shared by the filing tests: program lives whose drive C: is a scratch
// host directory, with the file device list installed, and the check that
// a life leaves no heap block and no DOS handle behind.
#pragma once

#include "life.h"

#include "dos/dos.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "start/start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace filing {

// The DOS handles that are open, by number.
inline std::vector<UWORD> DOSHANDLES() {
  std::vector<UWORD> open;
  for (UWORD h = 0; h < DOS_MAXHANDLES; ++h)
    if (DOS_FILEOF(h))
      open.push_back(h);
  return open;
}
inline int OPENDOSHANDLES() { return static_cast<int>(DOSHANDLES().size()); }

// Open-mode words that name nothing of the library's: an open mode above
// the last, the format that "FIL" refuses, and the first of the formats
// above the listings, which "BFL" keeps.
constexpr UWORD NOOPENMODE = Y_OMTEMP + 1;
constexpr UWORD REFUSEDFORMAT = 0x0040;
constexpr UWORD KEPTFORMAT = 0x0070;

// The handle opened, or 0 with a failure recorded.
inline HANDLE OPEN(const TEXT *name, UWORD mode) {
  HANDLE h = 0;
  INT result = Y_OPEN(&h, name, mode);
  EXPECT_EQ(result, 0) << name;
  return result == 0 ? h : 0;
}

// One write request: some bytes on a binary handle, one line on a text one.
inline INT WRITE(HANDLE h, const std::string &bytes) {
  return Y_WRITE(h, bytes.data(), static_cast<INT>(bytes.size()));
}

inline INT SETEND(HANDLE h, LONG length) {
  return Y_IOW(h, Y_IOSETEOF, Y_PTRARG(&length));
}

// Taken at the start of a body; the destructor checks that the heap holds
// as many blocks and DOS the same handles as then.
struct NOLEAKS {
  INT BLOCKS = Y_ALLCNT();
  std::vector<UWORD> HANDLES = DOSHANDLES();
  ~NOLEAKS() {
    EXPECT_EQ(Y_ALLCNT(), BLOCKS) << "heap blocks leaked";
    EXPECT_EQ(DOSHANDLES(), HANDLES) << "DOS handles leaked or closed";
  }
};

// The start-up refuses DOS versions below 3.20, so a life reaches the
// library's DOS 2 paths by turning the machine and the library to DOS 2.11
// once it has started.
inline void BECOMEDOS2() {
  PC_SETDOSVERSION(2, 11);
  Y_DOS = 0x0B02;
}

// A scratch directory that is drive C: of the lives run in it.
class Filing : public ::testing::Test {
protected:
  ytest::TempDir DIR;

  std::string host(const std::string &name) const { return DIR / name; }
  void write(const std::string &name, const std::string &bytes) const {
    ytest::WriteFile(host(name), bytes);
  }
  std::string read(const std::string &name) const {
    return ytest::ReadFile(host(name));
  }
  bool exists(const std::string &name) const {
    return std::filesystem::exists(host(name));
  }
  void mkdir(const std::string &name) const {
    std::filesystem::create_directories(host(name));
  }

  // Runs body in a life after Y_INST(&Y_FILE), on the DOS version given
  // ("3.30", "2.11"; empty for the stand-in's default), with more settings
  // when given.
  template <class F>
  ytest::LifeResult life(F body, const std::string &dos = "",
                         std::map<std::string, std::string> env = {}) const {
    ytest::LifeOptions options;
    options.cwd = DIR.path();
    options.env = std::move(env);
    bool dos2 = !dos.empty() && dos[0] == '2';
    if (!dos.empty() && !dos2)
      options.env["YPC_DOS"] = dos;
    auto result = ytest::RunLife(
        [body, dos2] {
          if (dos2)
            BECOMEDOS2();
          Y_INST(&Y_FILE);
          body();
          return INT{0};
        },
        options);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return result;
  }
};

} // namespace filing
