#include "cli/render_command.h"

#include <QImageWriter>
#include <QSaveFile>

#include <cstdint>
#include <string>

#include "btg/reader.h"
#include "cli/background_image.h"
#include "cli/background_svg.h"
#include "cli/file_source.h"
#include "cli/inspect_command.h"
#include "cli/terminal.h"

namespace skyloom::cli {
namespace {

// Any mesh Skyloom makes fills each pixel about once; far more work than this means polygons
// piled over each other, which only a damaged or hostile file holds.
constexpr std::int64_t kMostCoverings = 64;

ExitStatus Failed(const QString& path, const QString& reason) {
  PrintError(path + QStringLiteral(": ") + reason);
  return ExitStatus::kFailed;
}

ExitStatus WriteSvg(const QString& path, const std::string& text) {
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return Failed(path, QStringLiteral("Cannot save it: %1").arg(file.errorString()));
  }
  return ExitStatus::kSuccess;
}

ExitStatus WriteRaster(const QString& path, const QByteArray& format, const QImage& image) {
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return Failed(path, QStringLiteral("Cannot save it: %1").arg(file.errorString()));
  QImageWriter writer(&file, format);
  if (!writer.write(image)) {
    // The writer reports a failing device as its own error; the file knows the system's reason.
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    file.cancelWriting();
    return Failed(path, QStringLiteral("Cannot save it: %1").arg(reason));
  }
  if (!file.commit()) return Failed(path, QStringLiteral("Cannot save it: %1").arg(file.errorString()));
  return ExitStatus::kSuccess;
}

}  // namespace

ExitStatus RunRender(const RenderOptions& options) {
  FileSource source;
  if (auto reason = source.Open(options.file)) return Failed(options.file, *reason);
  const btg::ReadResult result = btg::ReadBackground(source);
  if (!result.file) {
    const btg::FileProblem& problem = *result.problem;
    if (problem.kind == btg::ProblemKind::kCannotRead) {
      return Failed(options.file, QStringLiteral("Cannot read it: %1").arg(source.FailureReason()));
    }
    return Failed(options.file, QString::fromStdString(ProblemText(problem)));
  }

  const DrawingOptions drawing{options.scale, options.wireframe};
  if (options.kind == PictureKind::kSvg) return WriteSvg(options.output, BackgroundSvg(*result.file, drawing));

  const std::int64_t canvas = std::int64_t{kDrawingWidth} * kDrawingHeight * options.scale * options.scale;
  if (FillWork(*result.file, drawing) > kMostCoverings * canvas) {
    return Failed(options.file, QStringLiteral("Not drawn: its polygons cover the picture more than %1 times over")
                                    .arg(kMostCoverings));
  }
  const QImage image = DrawBackgroundImage(*result.file, drawing);
  if (image.isNull()) return Failed(options.file, QStringLiteral("Not drawn: there is not enough memory for the picture"));
  return WriteRaster(options.output, options.raster_format, image);
}

}  // namespace skyloom::cli
