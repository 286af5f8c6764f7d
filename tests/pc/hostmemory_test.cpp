// The host's memory running out: a DOS call that it cannot serve fails with
// DOS's "insufficient memory" and the program goes on; before the program
// starts, the run is refused with a line. The host's allocations are made
// to fail by this program's own operator new.
#include "doscall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

using namespace doscall;

namespace {
// Allocations of more bytes fail. Set before a life starts, it holds in the
// life's process from its start on.
std::size_t LARGEST = SIZE_MAX;
} // namespace

void *operator new(std::size_t n) {
  if (n <= LARGEST)
    if (void *p = std::malloc(n ? n : 1))
      return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Opens a file by its DOS name (3Dh, for reading).
Reply OPENBYNAME(const TEXT *name) {
  return INT21(0x3D, 0x00, 0, 0, Y_PTRARG(name));
}

TEST(HostMemory, ACallItCannotServeFailsAsInsufficientMemory) {
  ytest::TempDir dir;
  for (int i = 0; i < 50; ++i)
    ytest::WriteFile(dir / ("f" + std::to_string(i)), "");
  ytest::LifeResult r = LIVE(
      [] {
        static const TEXT NAME[] = "C:\\F7";
        LARGEST = 0;
        Reply refused = OPENBYNAME(NAME);
        LARGEST = SIZE_MAX;
        EXPECT_FALSE(refused.OK);
        EXPECT_EQ(refused.AX, DOS_ENOMEM);
        Reply opened = OPENBYNAME(NAME);
        EXPECT_TRUE(opened.OK);
        EXPECT_TRUE(CLOSE(opened.AX).OK);
      },
      INDIR(dir.path()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The loader lists C:'s root to check the word: a directory of many names
// needs more than the host gives.
TEST(HostMemory, RunningOutBeforeTheProgramRefusesTheRun) {
  ytest::TempDir dir;
  for (int i = 0; i < 20000; ++i)
    ytest::WriteFile(dir / ("f" + std::to_string(i)), "");
  ytest::LifeOptions options = INDIR(dir.path());
  options.args = {"t"};
  LARGEST = 256 * 1024;
  ytest::LifeResult r = LIVE([] {}, options);
  LARGEST = SIZE_MAX;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "the host's memory ran out before the program started\n");
}

} // namespace
