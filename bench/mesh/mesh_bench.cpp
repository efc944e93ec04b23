#include <benchmark/benchmark.h>

#include <string>

#include "mesh/create_background.h"
#include "mesh/mesh_store.h"
#include "mesh/raster_surface.h"
#include "mesh/sampling.h"
#include "trace/trace_log.h"

namespace skyloom::mesh {
namespace {

// A picture with no black sample anywhere, so every triangle is kept and drawn.
std::vector<RasterSurface::Pixel> ColourfulPicture() {
  std::vector<RasterSurface::Pixel> picture(std::size_t{kPictureWidth} * kPictureHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) {
    picture[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x7F7F7Fu) | 0x404040u;
  }
  return picture;
}

class NullCounters final : public CounterBoxes {
 public:
  void SetText(Counter, std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

// Sampling marks every point it reads black, so the picture is redrawn before each run, outside
// the timed part: otherwise every run after the first would read its own black dots. The sampling
// trace is never cleared in the program; a fresh log each few thousand runs keeps the benchmark's
// memory flat without changing the per-run work.
void BM_SampleGrid(benchmark::State& state) {
  MeshStore store;
  RasterSurface surface({8, 104});
  surface.SetPicture(ColourfulPicture());
  skyloom::trace::TraceLog trace;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    surface.RedrawPicture();
    if (++runs % 1000 == 0) trace = skyloom::trace::TraceLog();
    state.ResumeTiming();
    benchmark::DoNotOptimize(SampleGrid(store, surface, trace));
  }
  if (store.VertexTable[1331].R == 0) state.SkipWithError("the last sample read black");
}
BENCHMARK(BM_SampleGrid)->Unit(benchmark::kMicrosecond);

void BM_CreateBackground(benchmark::State& state) {
  MeshStore store;
  RasterSurface surface({8, 104});
  surface.SetPicture(ColourfulPicture());
  skyloom::trace::TraceLog trace;
  NullCounters counters;
  int runs = 0;
  for (auto _ : state) {
    CreateBackground(store, surface, trace, counters);
    if (++runs % 1000 == 0) {
      state.PauseTiming();
      trace = skyloom::trace::TraceLog();
      state.ResumeTiming();
    }
  }
  if (store.PolygonCount != 2520) state.SkipWithError("the picture has black samples");
}
BENCHMARK(BM_CreateBackground)->Unit(benchmark::kMicrosecond);

// The same sampling with the trace formatted but not stored: the cost of keeping the lines.
void BM_SampleGridUnstoredTrace(benchmark::State& state) {
  MeshStore store;
  RasterSurface surface({8, 104});
  surface.SetPicture(ColourfulPicture());
  skyloom::trace::DroppedLines trace;
  for (auto _ : state) {
    state.PauseTiming();
    surface.RedrawPicture();
    state.ResumeTiming();
    benchmark::DoNotOptimize(SampleGrid(store, surface, trace));
  }
  if (store.VertexTable[1331].R == 0) state.SkipWithError("the last sample read black");
}
BENCHMARK(BM_SampleGridUnstoredTrace)->Unit(benchmark::kMicrosecond);

void BM_RedrawPicture(benchmark::State& state) {
  RasterSurface surface({8, 104});
  surface.SetPicture(ColourfulPicture());
  for (auto _ : state) {
    surface.RedrawPicture();
    benchmark::DoNotOptimize(surface.Displayed().data());
  }
}
BENCHMARK(BM_RedrawPicture)->Unit(benchmark::kMicrosecond);

void BM_DrawWireframe(benchmark::State& state) {
  MeshStore store;
  RasterSurface surface({8, 104});
  surface.SetPicture(ColourfulPicture());
  skyloom::trace::TraceLog trace;
  NullCounters counters;
  CreateBackground(store, surface, trace, counters);
  for (auto _ : state) DrawWireframe(store, surface, store.PolygonCount);
}
BENCHMARK(BM_DrawWireframe)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom::mesh

BENCHMARK_MAIN();
