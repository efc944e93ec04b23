#include "cli/render_command.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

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

bool Failed(const QString& path, const QString& reason) {
  PrintError(ShownPath(path) + QStringLiteral(": ") + reason);
  return false;
}

bool WriteBytes(const QString& path, std::string_view bytes) {
  if (path == QLatin1String(kStandardStream)) {
    QString reason;
    if (WriteStandardOutput(bytes, reason) && FlushStandardOutput(reason)) return true;
    PrintError(QStringLiteral("Cannot write to standard output: %1").arg(reason));
    return false;
  }
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return Failed(path, QStringLiteral("Cannot save it: %1").arg(file.errorString()));
  }
  return true;
}

bool WriteRaster(const QString& path, const QByteArray& format, const QImage& image) {
  if (path == QLatin1String(kStandardStream)) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return Failed(path, QStringLiteral("Cannot encode the picture: %1").arg(writer.errorString()));
    return WriteBytes(path, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
  }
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
  return true;
}

// The picture's size for --size: the longer side, the width, is `size`; the height keeps 4:3.
QSize SizedPicture(int size) { return {size, std::max(1, static_cast<int>(std::lround(size * 0.75)))}; }

// Where the picture of `file` goes: -o, or DIR/NAME.png with -d.
QString OutputOf(const RenderOptions& options, const QString& file) {
  if (options.folder.isEmpty()) return options.output;
  const QString suffix = options.kind == PictureKind::kSvg ? QStringLiteral("svg") : QString::fromLatin1(options.raster_format);
  return QDir(options.folder).filePath(QFileInfo(file).completeBaseName() + u'.' + suffix);
}

bool RenderOne(const RenderOptions& options, const QString& path, const QString& output) {
  FileSource source;
  if (auto reason = source.Open(path)) return Failed(path, *reason);
  const btg::ReadResult result = btg::ReadBackground(source);
  if (!result.file) {
    const btg::FileProblem& problem = *result.problem;
    if (problem.kind == btg::ProblemKind::kCannotRead) {
      return Failed(path, QStringLiteral("Cannot read it: %1").arg(source.FailureReason()));
    }
    return Failed(path, QString::fromStdString(ProblemText(problem)));
  }

  // A size is drawn at the smallest scale that covers it, then shrunk smoothly.
  const int scale = options.size > 0 ? std::clamp((options.size + kDrawingWidth - 1) / kDrawingWidth, 1, kLargestScale)
                                     : options.scale;
  const DrawingOptions drawing{scale, options.wireframe};
  if (options.kind == PictureKind::kSvg) {
    const QSize shown = options.size > 0 ? SizedPicture(options.size) : QSize(kDrawingWidth * scale, kDrawingHeight * scale);
    return WriteBytes(output, BackgroundSvg(*result.file, drawing, shown));
  }

  const std::int64_t canvas = std::int64_t{kDrawingWidth} * kDrawingHeight * scale * scale;
  if (FillWork(*result.file, drawing) > kMostCoverings * canvas) {
    return Failed(path, QStringLiteral("Not drawn: its polygons cover the picture more than %1 times over")
                            .arg(kMostCoverings));
  }
  QImage image = DrawBackgroundImage(*result.file, drawing);
  if (image.isNull()) return Failed(path, QStringLiteral("Not drawn: there is not enough memory for the picture"));
  if (options.size > 0 && image.size() != SizedPicture(options.size)) {
    image = image.scaled(SizedPicture(options.size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return Failed(path, QStringLiteral("Not drawn: there is not enough memory for the picture"));
  }
  return WriteRaster(output, options.raster_format, image);
}

}  // namespace

ExitStatus RunRender(const RenderOptions& options) {
  if (!options.folder.isEmpty() && !QDir().mkpath(options.folder)) {
    PrintError(QStringLiteral("%1: Cannot make the folder").arg(options.folder));
    return ExitStatus::kFailed;
  }
  bool all_written = true;
  for (const QString& file : options.files) {
    if (!RenderOne(options, file, OutputOf(options, file))) all_written = false;
  }
  return all_written ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
