// The tool changes a worksheet only by its one cut, so a run that is killed
// at any moment leaves the file either as it was or correctly cut. Runs on
// copies of a large worksheet are killed at many points, from before the
// program has started to after it has ended.
#include "karvo_run.h"
#include "life.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <span>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using ktest::Record;
using std::chrono::microseconds;
using ytest::ReadFile;
using ytest::TempDir;
using ytest::WriteFile;

struct Sheet {
  std::string damaged;  // what the tool is given
  std::string repaired; // what a finished run leaves
};

// Cells of a few bytes and, now and then, a body of up to the 16384 bytes
// that the tool passes over; then the end record and a tail of garbage.
Sheet LARGESHEET() {
  constexpr int RECORDS = 250000;
  constexpr std::size_t TAILBYTES = 1 << 16;
  std::mt19937 random(1992);
  std::uniform_int_distribution<unsigned> type(2, 0xFFFF), small(0, 24),
      large(1025, 16384), byte(0, 255);
  std::string sheet = ktest::BOF;
  for (int i = 1; i < RECORDS; ++i) {
    std::size_t length = i % 1000 == 0 ? large(random) : small(random);
    sheet += Record(type(random), std::string(length, char(byte(random))));
  }
  sheet += ktest::END;
  std::string tail(TAILBYTES, 0);
  for (char &c : tail)
    c = static_cast<char>(byte(random));
  return {sheet + tail, sheet};
}

// How far a running tool has got: the bytes it has read, or -1 when that
// cannot be told.
long long BYTESREAD(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  return -1;
}

enum class Left { AS_IT_WAS, CUT, OTHER };

struct Kill {
  explicit Kill(microseconds after) : delay(after) {}
  microseconds delay;      // from the start of the process
  bool killed = false;     // the signal came before the tool had ended
  long long read = -1;     // bytes the tool had read when it was killed
  Left left = Left::OTHER; // the worksheet afterwards
  std::size_t size = 0;    // its size
  std::vector<std::string> entries; // of its directory afterwards
};

class Killed : public ::testing::Test {
protected:
  static constexpr std::size_t PARALLEL = 8;

  void SetUp() override {
    NUL = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(NUL, 0);
  }
  void TearDown() override { ::close(NUL); }

  std::string SLOTSHEET(std::size_t slot) const {
    return SLOTS[slot].path() + "/SHEET.WK1";
  }

  pid_t START(std::size_t slot) {
    return ktest::StartKarvo(SLOTS[slot].path(), {"sheet"}, {}, NUL, NUL);
  }

  void LOOKAT(std::size_t slot, Kill &k) {
    const std::string file = ReadFile(SLOTSHEET(slot));
    k.size = file.size();
    k.left = file == SHEET.damaged    ? Left::AS_IT_WAS
             : file == SHEET.repaired ? Left::CUT
                                      : Left::OTHER;
    for (const auto &e :
         std::filesystem::directory_iterator(SLOTS[slot].path()))
      k.entries.push_back(e.path().filename());
  }

  // Runs the tool on fresh copies at once, killing each run after its delay.
  void RUN(std::span<Kill> batch) {
    std::vector<pid_t> pids(batch.size());
    std::vector<Clock::time_point> deadlines(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
      WriteFile(SLOTSHEET(i), SHEET.damaged);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      deadlines[i] = Clock::now() + batch[i].delay;
      pids[i] = START(i);
      ASSERT_GT(pids[i], 0);
    }
    std::vector<std::size_t> order(batch.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return deadlines[a] < deadlines[b];
    });
    for (std::size_t i : order) {
      std::this_thread::sleep_until(deadlines[i]);
      batch[i].read = BYTESREAD(pids[i]);
      ::kill(pids[i], SIGKILL);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      int status = 0;
      ::waitpid(pids[i], &status, 0);
      batch[i].killed = WIFSIGNALED(status);
      LOOKAT(i, batch[i]);
    }
  }

  // The shortest of a few whole runs, once the host has the tool in its
  // caches; each must leave the worksheet cut.
  microseconds WHOLERUN() {
    microseconds shortest = microseconds::max();
    for (int i = 0; i < 4; ++i) {
      WriteFile(SLOTSHEET(0), SHEET.damaged);
      Clock::time_point start = Clock::now();
      pid_t pid = START(0);
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (i > 0)
        shortest = std::min(shortest, std::chrono::duration_cast<microseconds>(
                                          Clock::now() - start));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(ReadFile(SLOTSHEET(0)), SHEET.repaired);
    }
    return shortest;
  }

  const Sheet SHEET = LARGESHEET();
  int NUL = -1;
  TempDir SLOTS[PARALLEL];
};

// Fixed points over the process's start, points spread evenly over twice
// the time of a whole run (runs side by side take longer), and two after
// its end.
std::vector<Kill> KILLPOINTS(microseconds run) {
  constexpr int SPREAD = 96;
  std::vector<Kill> points;
  for (long us : {0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
    points.emplace_back(microseconds(us));
  for (int i = 0; i <= SPREAD; ++i)
    points.emplace_back(run * 2 * i / SPREAD);
  for (int times : {3, 4})
    points.emplace_back(run * times);
  return points;
}

TEST_F(Killed, RunLeavesTheWorksheetAsItWasOrCut) {
  const microseconds run = WHOLERUN();
  std::vector<Kill> points = KILLPOINTS(run);
  for (std::size_t from = 0; from < points.size(); from += PARALLEL)
    RUN(std::span(points).subspan(from,
                                  std::min(PARALLEL, points.size() - from)));

  int unchanged = 0, cut = 0, midscan = 0;
  const auto size = static_cast<long long>(SHEET.repaired.size());
  for (const Kill &k : points) {
    EXPECT_NE(k.left, Left::OTHER)
        << "killed after " << k.delay.count() << " us: " << k.size << " bytes";
    EXPECT_EQ(k.entries, std::vector<std::string>{"SHEET.WK1"});
    unchanged += k.left == Left::AS_IT_WAS;
    cut += k.left == Left::CUT;
    midscan += k.killed && k.read > size / 20 && k.read < size - size / 20;
  }
  // The kills came before the start, and many in the middle of the scan.
  EXPECT_GT(unchanged, 0);
  EXPECT_GE(midscan, 24) << "of " << points.size() << " runs, a whole run "
                         << run.count() << " us";
  RecordProperty("kills", static_cast<int>(points.size()));
  RecordProperty("midscan", midscan);
  RecordProperty("cut", cut);
  RecordProperty("wholerun_us", std::to_string(run.count()));
}

} // namespace
