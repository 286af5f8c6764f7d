// Requests' round trips, from the issue through the handler's completion
// and the wait on the I/O semaphore: Y_IOW of the no-operation service on a
// handle of a small device, and a 4-byte Y_READ of a binary file that DOS
// has buffered (the request, the file device, the DOS gateway and the
// stand-in's DOS, as the tool reads its records).
//
// Requests need the heap, the device table and the I/O semaphore, so the
// benchmarks run inside a program life: this program has its own host
// entry, which lets the benchmark library take its flags, lays out the file
// in a directory of its own and then starts the machine and the library's
// real start-up, whose MAIN runs them.
#include "file/y_file.h"
#include "io/y_io.h"
#include "start/start.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A device that leaves every service to the root handler.
INT NULOPEN(HANDLE *out, const TEXT *, UWORD) {
  return Y_IOALLOC(out, sizeof(Y_IOCB), Y_IOROOT);
}

Y_DENT NULDEVICE = {nullptr, "NUL", nullptr, nullptr, NULOPEN};
HANDLE NULHANDLE;

// Well inside one of DOS's buffers.
const TEXT DATANAME[] = "IOBENCH.DAT";
constexpr std::size_t DATASIZE = 4096;
HANDLE DATAHANDLE;

void RequestRoundTrip(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Y_IOW(NULHANDLE, Y_IONOP));
}
BENCHMARK(RequestRoundTrip);

void BinaryFileRead(benchmark::State &state) {
  TEXT record[4];
  for (auto _ : state) {
    INT got = Y_READ(DATAHANDLE, record, sizeof record);
    if (got != sizeof record) { // at the end: from the start again
      LONG start = 0;
      Y_SEEK(DATAHANDLE, Y_SEEKSET, &start);
    }
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BinaryFileRead);

} // namespace

INT MAIN() {
  Y_INST(&NULDEVICE, &Y_FILE);
  if (Y_OPEN(&NULHANDLE, "NUL:", 0) != 0 ||
      Y_OPEN(&DATAHANDLE, DATANAME, 0) != 0)
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return Y_CLOSE(DATAHANDLE) == 0 && Y_CLOSE(NULHANDLE) == 0 ? 0 : 1;
}

// DOS's current drive is the host's current directory.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  char dir[] = "/tmp/io_benchXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0)
    return 1;
  std::ofstream(DATANAME, std::ios::binary) << std::string(DATASIZE, 'r');
  PC_ONTERMINATE(
      [path = std::string(dir)](int) { std::filesystem::remove_all(path); });
  PC_RUN(argc, argv, Y_ENTRY);
}
