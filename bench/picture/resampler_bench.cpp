// The area resampler alone, on rows already in memory: the loader's work after decoding.
#include <QSize>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"

namespace skyloom::bench {
namespace {

using picture::AreaResampler;

enum class Rows { kWhole, kSampled };

// The rows of the area a command-line convert samples, and so makes.
picture::TargetRows SampledRows() {
  std::vector<bool> made(480, false);
  for (int y = 5; y < 480; y += 13) made[std::size_t(y)] = true;
  return picture::TargetRows(std::move(made));
}

// Stretches a `width` x `height` picture of `layout` to the 640 x 480 area, rows fed from one buffer: the
// whole area picture, or only the sampled rows of it, the source rows they do not need skipped. Made at
// the sampled rows, the picture is a fresh mapping each time, its pages taken as a new process takes them.
void Resample(benchmark::State& state, AreaResampler::PixelLayout layout, Rows made = Rows::kWhole) {
  const picture::PixelSize source(int(state.range(0)), int(state.range(1)));
  std::vector<unsigned char> rows(std::size_t(source.width()) * std::size_t(layout.bytes_per_pixel) * 16);
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<unsigned char>(k * 37 + k / 7);
  const std::size_t row_bytes = std::size_t(source.width()) * std::size_t(layout.bytes_per_pixel);
  const picture::TargetRows target_rows = made == Rows::kSampled ? SampledRows() : picture::TargetRows();
  for (auto _ : state) {
    AreaResampler resampler(source, picture::PixelSize(640, 480), layout, target_rows);
    for (int y = 0; y < source.height(); ++y) {
      if (resampler.NeedsNextRow()) {
        resampler.AddRow(&rows[std::size_t(y % 16) * row_bytes]);
      } else {
        resampler.SkipRow();
      }
    }
    benchmark::DoNotOptimize(ImageOf(resampler.TakePicture()));
  }
  state.SetItemsProcessed(state.iterations() * source.width() * source.height());
}

// A JPEG photo decoded at 1/4 (QRgb), a large PNG (RGB), a grey scan, and pictures smaller than the area.
BENCHMARK_CAPTURE(Resample, QRgbJpegAtQuarter, AreaResampler::kPixel)->Args({1000, 750})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, RgbLargePng, AreaResampler::kRgb)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, GreyScan, AreaResampler::kGrey)->Args({2480, 3508})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, QRgbSmall, AreaResampler::kPixel)->Args({320, 240})->Unit(benchmark::kMillisecond);
// A tiny PNG, as a thumbnail or an icon: ten times its size each way, the whole of a tiny convert's resampling.
BENCHMARK_CAPTURE(Resample, RgbTinyPng, AreaResampler::kRgb)->Args({64, 48})->Unit(benchmark::kMicrosecond);
// The same two at the rows a command-line convert samples, and a 24-megapixel photo decoded at 1/8.
BENCHMARK_CAPTURE(Resample, RgbTinyPngSampledRows, AreaResampler::kRgb, Rows::kSampled)
    ->Args({64, 48})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resample, QRgbJpegAtQuarterSampledRows, AreaResampler::kPixel, Rows::kSampled)
    ->Args({1000, 750})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, QRgbJpegAtEighth, AreaResampler::kPixel)->Args({750, 500})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resample, QRgbJpegAtEighthSampledRows, AreaResampler::kPixel, Rows::kSampled)
    ->Args({750, 500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom::bench

BENCHMARK_MAIN();
