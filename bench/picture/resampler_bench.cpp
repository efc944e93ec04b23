// The area resampler alone, on rows already in memory: the loader's work after decoding.
#include <QSize>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "picture/area_resampler.h"

namespace skyloom::bench {
namespace {

using picture::AreaResampler;

// Stretches a `width` x `height` picture of `layout` to the 640 x 480 area, rows fed from one buffer.
void Resample(benchmark::State& state, AreaResampler::PixelLayout layout) {
  const QSize source(int(state.range(0)), int(state.range(1)));
  std::vector<unsigned char> rows(std::size_t(source.width()) * std::size_t(layout.bytes_per_pixel) * 16);
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<unsigned char>(k * 37 + k / 7);
  const std::size_t row_bytes = std::size_t(source.width()) * std::size_t(layout.bytes_per_pixel);
  for (auto _ : state) {
    AreaResampler resampler(source, QSize(640, 480), layout);
    for (int y = 0; y < source.height(); ++y) resampler.AddRow(&rows[std::size_t(y % 16) * row_bytes]);
    benchmark::DoNotOptimize(resampler.TakePicture());
  }
  state.SetItemsProcessed(state.iterations() * source.width() * source.height());
}

// A JPEG photo decoded at 1/4 (QRgb), a large PNG (RGB), a grey scan, and pictures smaller than the area.
BENCHMARK_CAPTURE(Resample, QRgbJpegAtQuarter, AreaResampler::kQRgb)->Args({1000, 750})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, RgbLargePng, AreaResampler::kRgb)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, GreyScan, AreaResampler::kGrey)->Args({2480, 3508})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resample, QRgbSmall, AreaResampler::kQRgb)->Args({320, 240})->Unit(benchmark::kMillisecond);
// A tiny PNG, as a thumbnail or an icon: ten times its size each way, the whole of a tiny convert's resampling.
BENCHMARK_CAPTURE(Resample, RgbTinyPng, AreaResampler::kRgb)->Args({64, 48})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom::bench

BENCHMARK_MAIN();
