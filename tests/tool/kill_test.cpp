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
#include <random>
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
  std::string sheet = Record(0, std::string("\x06\x04", 2));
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

struct Kill {
  explicit Kill(microseconds after) : delay(after) {}
  microseconds delay;  // from the start of the process
  bool killed = false; // the signal came before the tool had ended
  long long read = -1; // bytes the tool had read when it was killed
  std::string file;    // the worksheet afterwards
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

  // Runs the tool on fresh copies, killing each run after its delay.
  void RUN(std::vector<Kill> &batch, const std::string &damaged) {
    std::vector<pid_t> pids(batch.size());
    std::vector<Clock::time_point> started(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      WriteFile(SLOTSHEET(i), damaged);
      started[i] = Clock::now();
      pids[i] = ktest::StartKarvo(SLOTS[i].path(), {"sheet"}, {}, NUL, NUL);
      ASSERT_GT(pids[i], 0);
    }
    std::vector<std::size_t> order(batch.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return started[a] + batch[a].delay < started[b] + batch[b].delay;
    });
    for (std::size_t i : order) {
      std::this_thread::sleep_until(started[i] + batch[i].delay);
      batch[i].read = BYTESREAD(pids[i]);
      ::kill(pids[i], SIGKILL);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      int status = 0;
      ::waitpid(pids[i], &status, 0);
      batch[i].killed = WIFSIGNALED(status);
      batch[i].file = ReadFile(SLOTSHEET(i));
      for (const auto &e : std::filesystem::directory_iterator(SLOTS[i].path()))
        batch[i].entries.push_back(e.path().filename());
    }
  }

  // The time of a whole run, once the host has the tool in its caches.
  microseconds WHOLERUN(const Sheet &sheet) {
    WriteFile(SLOTSHEET(0), sheet.damaged);
    EXPECT_EQ(ktest::RunKarvo(SLOTS[0].path(), {"sheet"}).exitCode, 0);
    EXPECT_EQ(ReadFile(SLOTSHEET(0)), sheet.repaired);
    Clock::time_point start = Clock::now();
    WriteFile(SLOTSHEET(0), sheet.damaged);
    pid_t pid = ktest::StartKarvo(SLOTS[0].path(), {"sheet"}, {}, NUL, NUL);
    ::waitpid(pid, nullptr, 0);
    return std::chrono::duration_cast<microseconds>(Clock::now() - start);
  }

  int NUL = -1;
  TempDir SLOTS[PARALLEL];
};

// Fixed points over the process's start, points spread evenly over the
// whole run and a little past it, and two long after its end.
std::vector<Kill> KILLPOINTS(microseconds run) {
  constexpr int SPREAD = 96;
  std::vector<Kill> points;
  for (long us : {0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
    points.emplace_back(microseconds(us));
  for (int i = 0; i <= SPREAD; ++i)
    points.emplace_back(run * 5 * i / (4 * SPREAD));
  for (int times : {2, 3})
    points.emplace_back(run * times);
  return points;
}

TEST_F(Killed, RunLeavesTheWorksheetAsItWasOrCut) {
  const Sheet sheet = LARGESHEET();
  const microseconds run = WHOLERUN(sheet);
  std::vector<Kill> points = KILLPOINTS(run);
  for (std::size_t from = 0; from < points.size(); from += PARALLEL) {
    std::vector<Kill> batch(points.begin() + static_cast<std::ptrdiff_t>(from),
                            points.begin() +
                                static_cast<std::ptrdiff_t>(
                                    std::min(from + PARALLEL, points.size())));
    RUN(batch, sheet.damaged);
    std::copy(batch.begin(), batch.end(),
              points.begin() + static_cast<std::ptrdiff_t>(from));
  }

  int unchanged = 0, cut = 0, midscan = 0;
  const auto size = static_cast<long long>(sheet.repaired.size());
  for (const Kill &k : points) {
    bool asItWas = k.file == sheet.damaged;
    bool repaired = k.file == sheet.repaired;
    EXPECT_TRUE(asItWas || repaired) << "killed after " << k.delay.count()
                                     << " us: " << k.file.size() << " bytes";
    EXPECT_EQ(k.entries, std::vector<std::string>{"SHEET.WK1"});
    unchanged += asItWas;
    cut += repaired;
    midscan += k.killed && k.read > size / 20 && k.read < size - size / 20;
  }
  // Both ends were reached, and many kills came in the middle of the scan.
  EXPECT_GT(unchanged, 0);
  EXPECT_GT(cut, 0);
  EXPECT_GE(midscan, 24) << "of " << points.size() << " runs, a whole run "
                         << run.count() << " us";
  RecordProperty("kills", static_cast<int>(points.size()));
  RecordProperty("unchanged", unchanged);
  RecordProperty("midscan", midscan);
  RecordProperty("wholerun_us", std::to_string(run.count()));
}

} // namespace
