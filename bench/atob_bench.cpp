// The tool's running record counter: one Y_ATOB of "\rRecord %d" per record.
#include "text/y_text.h"

#include <benchmark/benchmark.h>

namespace {

void RecordCounter(benchmark::State &state) {
  TEXT out[32];
  UWORD record = 0;
  for (auto _ : state) {
    const Y_ARG args[] = {++record};
    benchmark::DoNotOptimize(Y_ATOB(out, "\rRecord %d", args));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RecordCounter);

} // namespace
