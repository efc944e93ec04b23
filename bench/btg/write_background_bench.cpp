#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "trace/trace_log.h"
#include "trace/trace_sink.h"
#include "tests/btg/mesh_fixtures.h"

namespace {

// One save of a full mesh (1332 vertices, 2520 polygons) without the file: encoding every
// record into a new memory sink and its 20759 lines into a new trace.
void BM_WriteBackgroundFullMesh(benchmark::State& state) {
  const auto store = skyloom::testing::FullMesh();
  for (auto _ : state) {
    skyloom::btg::MemorySink sink;
    skyloom::trace::TraceLog trace;
    const skyloom::btg::WriteResult result = skyloom::btg::WriteBackground(*store, sink, trace);
    if (!result.Complete()) state.SkipWithError("the memory sink failed");
    benchmark::DoNotOptimize(sink.Bytes().data());
    benchmark::DoNotOptimize(trace.LineCount());
  }
}
BENCHMARK(BM_WriteBackgroundFullMesh)->Unit(benchmark::kMicrosecond);

// As the program runs it: the file trace is one list that grows with every save. A fresh list
// every 500 saves keeps the benchmark's memory bounded.
void BM_WriteBackgroundFullMeshGrowingTrace(benchmark::State& state) {
  const auto store = skyloom::testing::FullMesh();
  auto trace = std::make_unique<skyloom::trace::TraceLog>();
  int saves = 0;
  for (auto _ : state) {
    skyloom::btg::MemorySink sink;
    const skyloom::btg::WriteResult result = skyloom::btg::WriteBackground(*store, sink, *trace);
    if (!result.Complete()) state.SkipWithError("the memory sink failed");
    benchmark::DoNotOptimize(sink.Bytes().data());
    if (++saves % 500 == 0) {
      state.PauseTiming();
      trace = std::make_unique<skyloom::trace::TraceLog>();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WriteBackgroundFullMeshGrowingTrace)->Unit(benchmark::kMicrosecond);

// The same with every line formatted and then dropped, to show what storing the lines costs.

void BM_WriteBackgroundFullMeshDroppingLines(benchmark::State& state) {
  const auto store = skyloom::testing::FullMesh();
  for (auto _ : state) {
    skyloom::btg::MemorySink sink;
    skyloom::trace::DroppedLines trace;
    const skyloom::btg::WriteResult result = skyloom::btg::WriteBackground(*store, sink, trace);
    if (!result.Complete()) state.SkipWithError("the memory sink failed");
    benchmark::DoNotOptimize(sink.Bytes().data());
  }
}
BENCHMARK(BM_WriteBackgroundFullMeshDroppingLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
