// Names in a big directory: 100,000 host names that share a long prefix
// (IMG_20240101_000123.wk1, as cameras and exports make them) and one 8.3
// name. Opening a file by its 8.3 name and by its alias through the library
// (Y_OPEN and Y_CLOSE, as the tool opens its worksheet), and a directory
// search of *.* through to its end (functions 4Eh and 4Fh); and an open
// after the directory has changed, which lists it again.
//
// The benchmarks run inside a program life: this program has its own host
// entry, which lets the benchmark library take its flags, fills a directory
// of its own, waits until the directory has settled (the stand-in keeps a
// directory's table of DOS names only once its last change lies a little in
// the past) and then starts the machine, whose MAIN runs them.
#include "dosfs/dosfs.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "start/start.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int HOSTNAMES = 100000;
const TEXT SHORTNAME[] = "DATA.WK1";
const char CAMERANAME[] = "IMG_20240101_054321.wk1"; // one of the crowd
std::string ALIAS;                                   // its DOS name

// Opens and closes a file through the library; false when it does not open.
bool OpenAndClose(const TEXT *name) {
  HANDLE h = 0;
  return Y_OPEN(&h, name, 0) == 0 && Y_CLOSE(h) == 0;
}

void Opens(benchmark::State &state, const TEXT *name) {
  for (auto _ : state)
    if (!OpenAndClose(name)) {
      state.SkipWithError("the file does not open");
      break;
    }
}

void OpenShortName(benchmark::State &state) { Opens(state, SHORTNAME); }
BENCHMARK(OpenShortName)->Unit(benchmark::kMillisecond);

void OpenAlias(benchmark::State &state) { Opens(state, ALIAS.c_str()); }
BENCHMARK(OpenAlias)->Unit(benchmark::kMillisecond);

UWORD Search(UBYTE function) {
  static const TEXT PATTERN[] = "*.*";
  Y_REGS r{};
  r.AX = static_cast<UWORD>(function << 8);
  r.DX = Y_PTRARG(PATTERN);
  return PC_INT(0x21, &r) & PC_CF;
}

void ListEverything(benchmark::State &state) {
  UBYTE dta[43];
  Y_REGS r{};
  r.AX = 0x1A00;
  r.DX = Y_PTRARG(dta);
  PC_INT(0x21, &r);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (UWORD cf = Search(0x4E); !cf; cf = Search(0x4F))
      ++found;
  }
  state.counters["entries"] = static_cast<double>(found);
  if (found != HOSTNAMES + 1)
    state.SkipWithError("the search missed entries");
}
BENCHMARK(ListEverything)->Unit(benchmark::kMillisecond);

// Opening the 8.3 name after each change to the directory by another process (a
// file added and removed, untimed), so that every open lists the directory
// anew.
void OpenShortNameAfterAChange(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream{"new.tmp"};
    std::filesystem::remove("new.tmp");
    state.ResumeTiming();
    if (!OpenAndClose(SHORTNAME)) {
      state.SkipWithError("the file does not open");
      break;
    }
  }
}
BENCHMARK(OpenShortNameAfterAChange)->Unit(benchmark::kMillisecond);

} // namespace

INT MAIN() {
  Y_INST(&Y_FILE);
  std::string hostdir = *DOSFS_DRIVEROOT(2);
  if (DOSFS_DOSNAME(2, hostdir, CAMERANAME, ALIAS) != 0 || ALIAS.empty())
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// DOS's current drive is the host's current directory.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  char dir[] = "/tmp/dosdir_benchXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0)
    return 1;
  PC_ONTERMINATE(
      [path = std::string(dir)](int) { std::filesystem::remove_all(path); });
  for (int i = 0; i < HOSTNAMES; ++i) {
    char name[sizeof CAMERANAME];
    std::snprintf(name, sizeof name, "IMG_20240101_%06d.wk1", i);
    std::ofstream{name};
  }
  std::ofstream{SHORTNAME};
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  PC_RUN(argc, argv, Y_ENTRY);
}
