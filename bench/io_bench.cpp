// A request's round trip: Y_IOW of the no-operation service on a handle of
// a small device, from the issue through the handler's completion and the
// wait on the I/O semaphore.
//
// Requests need the heap, the device table and the I/O semaphore, so the
// benchmarks run inside a program life: this program has its own host
// entry, which lets the benchmark library take its flags and then starts
// the machine and the library's real start-up, whose MAIN runs them.
#include "io/y_io.h"
#include "pc_host.h"

#include <benchmark/benchmark.h>

namespace {

// A device that leaves every service to the root handler.
INT NULOPEN(HANDLE *out, const TEXT *, UWORD) {
  return Y_IOALLOC(out, sizeof(Y_IOCB), Y_IOROOT);
}

Y_DENT NULDEVICE = {nullptr, "NUL", nullptr, nullptr, NULOPEN};
HANDLE NULHANDLE;

void RequestRoundTrip(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Y_IOW(NULHANDLE, Y_IONOP));
}
BENCHMARK(RequestRoundTrip);

} // namespace

INT MAIN() {
  Y_INST(&NULDEVICE);
  if (Y_OPEN(&NULHANDLE, "NUL:", 0) != 0)
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return Y_CLOSE(NULHANDLE) == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  PC_RUN(argc, argv);
}
