// The tool's running record counter: one bounded format of "\rRecord %U"
// into its 80-byte buffer per record, the count as two words.
#include "text/y_text.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

void RecordCounter(benchmark::State &state) {
  TEXT out[80];
  ULONG record = 0;
  for (auto _ : state) {
    ++record;
    const Y_ARG args[] = {record & 0xFFFF, record >> 16};
    benchmark::DoNotOptimize(
        Y_ATOBN(out, sizeof out, "\rRecord %U", args, std::size(args)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RecordCounter);

} // namespace
