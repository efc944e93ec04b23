// The in-process work of converting a picture much smaller than the picture area: what a one-picture
// `skyloom-cli convert` costs beyond starting the process (hyperfine measures the whole process).
#include <benchmark/benchmark.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

#include "cli/picture_conversion.h"

namespace skyloom::bench {
namespace {

// A 64 x 48 PNG graded from red to blue, top to bottom, as small as a thumbnail or an icon.
bool WriteTinyPicture(const QString& path) {
  QImage picture(64, 48, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 48);
  gradient.setColorAt(0, QColor(255, 0, 0));
  gradient.setColorAt(1, QColor(0, 0, 255));
  painter.fillRect(picture.rect(), gradient);
  painter.end();
  return picture.save(path, "PNG");
}

enum class Target { kExisting, kNew };

// Load, Create Background and Save Background of one job by a new converter, as a process makes one.
// The save includes the file's data being flushed to the disk, which makes the replace safe; an
// existing target is renamed over, which gives its blocks back, a new one just takes its name.
void TinyConvert(benchmark::State& state, Target target) {
  QTemporaryDir folder;
  const cli::ConvertJob job{folder.filePath(QStringLiteral("small.png")), folder.filePath(QStringLiteral("small.BTG"))};
  if (!folder.isValid() || !WriteTinyPicture(job.picture)) {
    state.SkipWithError("cannot make the picture");
    return;
  }
  for (auto _ : state) {
    if (target == Target::kNew) {
      state.PauseTiming();
      QFile::remove(job.output);
      state.ResumeTiming();
    }
    cli::PictureConverter converter;
    const cli::ConversionResult result = converter.Convert(job, job.picture, {});
    if (result.end != cli::ConversionEnd::kConverted) state.SkipWithError("the conversion failed");
  }
}

void BM_TinyConvert(benchmark::State& state) { TinyConvert(state, Target::kExisting); }
void BM_TinyConvertToANewFile(benchmark::State& state) { TinyConvert(state, Target::kNew); }
BENCHMARK(BM_TinyConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TinyConvertToANewFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom::bench

BENCHMARK_MAIN();
