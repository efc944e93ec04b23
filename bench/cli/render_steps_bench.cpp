// The in-process steps of render's thumbnail: drawing a full mesh at 640 x 480, shrinking it to 256 x 192
// and encoding the PNG, the last two beside Qt's, which render used before (render_bench.sh measures the
// whole process).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <vector>

#include "btg/reader.h"
#include "cli/background_drawing.h"
#include "cli/drawing_shrink.h"
#include "cli/png_encoder.h"

namespace skyloom::bench {
namespace {

// The mesh Create Background makes of a picture without black: 36 x 37 samples 18 and 13 pixels apart,
// two triangles a cell, with colours that change from vertex to vertex as a photo's do.
btg::BackgroundFile FullMesh() {
  btg::BackgroundFile file;
  constexpr int kColumns = 36;
  constexpr int kRows = 37;
  for (int i = 0; i < kColumns * kRows; ++i) {
    file.vertices.push_back({18.0 * (i % kColumns), 13.0 * (i / kColumns), 40 + (i * 7) % 200, 40 + (i * 11) % 200,
                             40 + (i * 13) % 200, 255, 255});
  }
  for (int row = 0; row + 1 < kRows; ++row) {
    for (int column = 0; column + 1 < kColumns; ++column) {
      const std::int32_t a = row * kColumns + column;
      file.polygons.push_back({a, a + 1, a + kColumns});
      file.polygons.push_back({a + 1, a + kColumns + 1, a + kColumns});
    }
  }
  return file;
}

struct Pictures {
  std::vector<std::uint32_t> drawn = std::vector<std::uint32_t>(640 * 480);
  std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(256 * 192);
  [[nodiscard]] cli::PixelRows Drawn() { return {drawn.data(), 640, 480}; }
  [[nodiscard]] cli::PixelRows Shown() { return {shown.data(), 256, 192}; }
};

void FillFullMesh(benchmark::State& state) {
  const btg::BackgroundFile file = FullMesh();
  Pictures pictures;
  for (auto _ : state) {
    cli::FillBackground(file, 1, pictures.Drawn());
    benchmark::DoNotOptimize(pictures.drawn.data());
  }
}
BENCHMARK(FillFullMesh)->Unit(benchmark::kMicrosecond);

void ShrinkToThumbnail(benchmark::State& state) {
  Pictures pictures;
  cli::FillBackground(FullMesh(), 1, pictures.Drawn());
  for (auto _ : state) {
    cli::ShrinkDrawing(pictures.Drawn(), pictures.Shown());
    benchmark::DoNotOptimize(pictures.shown.data());
  }
}
BENCHMARK(ShrinkToThumbnail)->Unit(benchmark::kMicrosecond);

QImage Drawing(Pictures& pictures) {
  return QImage(reinterpret_cast<uchar*>(pictures.drawn.data()), 640, 480, 640 * 4, QImage::Format_RGB32);
}

// The same pixels, on as many of Qt's pool threads as it starts (one core in render_bench.sh).
void QtSmoothScaleToThumbnail(benchmark::State& state) {
  Pictures pictures;
  cli::FillBackground(FullMesh(), 1, pictures.Drawn());
  const QImage drawing = Drawing(pictures);
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawing.scaled(256, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
}
BENCHMARK(QtSmoothScaleToThumbnail)->Unit(benchmark::kMicrosecond);

void EncodeThumbnail(benchmark::State& state) {
  Pictures pictures;
  cli::FillBackground(FullMesh(), 1, pictures.Drawn());
  cli::ShrinkDrawing(pictures.Drawn(), pictures.Shown());
  for (auto _ : state) benchmark::DoNotOptimize(cli::EncodePng(pictures.Shown()));
}
BENCHMARK(EncodeThumbnail)->Unit(benchmark::kMicrosecond);

void QtImageWriterThumbnail(benchmark::State& state) {
  Pictures pictures;
  cli::FillBackground(FullMesh(), 1, pictures.Drawn());
  const QImage thumbnail = Drawing(pictures).scaled(256, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  for (auto _ : state) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    benchmark::DoNotOptimize(writer.write(thumbnail));
  }
}
BENCHMARK(QtImageWriterThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom::bench

BENCHMARK_MAIN();
