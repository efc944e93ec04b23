/*
 * Turns background files into pictures, as SVG text or as pixels. RunRender settles what concerns
 * the whole run, then hands each file and its output path to RenderOne, which reads, draws,
 * encodes and writes it. A file that fails prints its error and gives false, so the others are
 * still rendered and the exit status alone carries the failure on. Qt Gui is reached only through
 * the function table passed in, so RenderNeedsQtGui has to match the places where RenderOne uses
 * that table.
 */
#include "cli/render_command.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "btg/reader.h"
#include "cli/background_drawing.h"
#include "cli/background_svg.h"
#include "cli/drawing_shrink.h"
#include "cli/file_source.h"
#include "cli/inspect_command.h"
#include "cli/output_safety.h"
#include "cli/pixel_memory.h"
#include "cli/png_encoder.h"
#include "cli/terminal.h"
#include "save/output_file.h"

namespace skyloom::cli {
namespace {

// The constant false lets a caller print and give up in one statement: return Failed(...).
bool Failed(const QString& path, const QString& reason) {
  PrintError(ShownPath(path) + QStringLiteral(": ") + reason);
  return false;
}

// Writes an output of the drawing of `input` to `output`, "-" for standard output.
bool WriteOutput(const QString& input, const QString& output, QByteArrayView bytes) {
  const auto failure = output == QLatin1String(kStandardStream)
                           ? WriteAndFlushStandardOutput(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())))
                           : save::WriteOutputFile(output, bytes);
  if (!failure) return true;
  PrintFailure(ShownPath(input), *failure);
  return false;
}

// The picture's size for --size: the longer side, the width, is `size`; the height keeps 4:3.
QSize SizedPicture(int size) { return {size, std::max(1, static_cast<int>(std::lround(size * 0.75)))}; }

// Where the picture of `file` goes: -o, or DIR/NAME.png with -d.
QString OutputOf(const RenderOptions& options, const QString& file) {
  if (options.folder.isEmpty()) return options.output;
  // completeBaseName drops the last suffix only, so sky.v2.btg becomes sky.v2.png.
  const QString suffix = options.kind == PictureKind::kSvg ? QStringLiteral("svg") : QString::fromLatin1(options.raster_format);
  return QDir(options.folder).filePath(QFileInfo(file).completeBaseName() + u'.' + suffix);
}

bool RenderOne(const RenderOptions& options, const QtGuiDrawing* qt_gui, const QString& path, const QString& output) {
  FileSource source;
  if (auto reason = source.Open(path)) {
    PrintFailure(ShownPath(path), {save::Action::kRead, ShownPath(path), *reason});
    return false;
  }
  const btg::ReadResult result = btg::ReadBackground(source);
  if (!result.file) {
    const btg::FileProblem& problem = *result.problem;
    // The system's reason for a failed read is held by the source; other problems are worded from
    // the problem itself.
    if (problem.kind == btg::ProblemKind::kCannotRead) {
      PrintFailure(ShownPath(path), {save::Action::kRead, ShownPath(path), source.FailureReason()});
      return false;
    }
    return Failed(path, QString::fromStdString(ProblemText(problem)));
  }

  // A size is drawn at the smallest scale that covers it, then shrunk by the area under each pixel.
  const int scale = options.size > 0 ? std::clamp((options.size + kDrawingWidth - 1) / kDrawingWidth, 1, kLargestScale)
                                     : options.scale;
  // The division rounds up: with a drawing width of 640, size 1000 gives 1639 / 640 = 2, a drawing
  // 1280 wide to be shrunk to 1000 x 750.
  const DrawingOptions drawing{scale, options.wireframe};
  // SVG takes the shown size as a parameter, so it needs no pixel memory and no shrinking, and
  // leaves before the work limit.
  if (options.kind == PictureKind::kSvg) {
    const QSize shown = options.size > 0 ? SizedPicture(options.size) : QSize(kDrawingWidth * scale, kDrawingHeight * scale);
    const std::string svg = BackgroundSvg(*result.file, drawing, shown);
    return WriteOutput(path, output, QByteArrayView(svg.data(), static_cast<qsizetype>(svg.size())));
  }

  // Asked before any memory is mapped, so a refused file costs only its reading and this estimate.
  if (DrawingWork(*result.file, drawing) > kMostDrawingWork) {
    return Failed(path, QStringLiteral("Not drawn: drawing it would touch more than %1 million pixels")
                            .arg(kMostDrawingWork / 1000000));
  }
  const int width = kDrawingWidth * scale;
  const int height = kDrawingHeight * scale;
  const QSize shown_size = options.size > 0 ? SizedPicture(options.size) : QSize(width, height);
  const bool shrunk = shown_size != QSize(width, height);
  const std::size_t drawn_pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t shown_pixels =
      static_cast<std::size_t>(shown_size.width()) * static_cast<std::size_t>(shown_size.height());
  // The drawing and the picture shrunk from it share one mapping.
  const std::optional<PixelMemory> memory = PixelMemory::Map(drawn_pixels + (shrunk ? shown_pixels : 0));
  if (!memory) return Failed(path, QStringLiteral("Not drawn: there is not enough memory for the picture"));
  // The rows only point into the mapping, so `memory` has to live until the picture is encoded.
  const PixelRows drawn = memory->Rows(0, width, height);
  FillBackground(*result.file, scale, drawn);
  // Wires go over the fill and before the shrink, so that they shrink with it. `qt_gui` is used
  // unchecked here and for encoding; RenderNeedsQtGui tells when it must be given.
  if (options.wireframe == Wireframe::kShown) qt_gui->draw_wireframe(drawn, *result.file, scale);
  // The shrunk picture starts right behind the drawing: after 1280 x 960 = 1228800 pixels in the
  // example above.
  const PixelRows shown = shrunk ? memory->Rows(drawn_pixels, shown_size.width(), shown_size.height()) : drawn;
  if (shrunk) ShrinkDrawing(drawn, shown);

  if (options.raster_format == "png") {
    const std::optional<QByteArray> png = EncodePng(shown);
    if (!png) return Failed(path, QStringLiteral("Cannot encode the picture: there is not enough memory"));
    return WriteOutput(path, output, *png);
  }
  const std::variant<QByteArray, QString> encoded = qt_gui->encode(shown, options.raster_format);
  if (const QString* reason = std::get_if<QString>(&encoded)) {
    return Failed(path, QStringLiteral("Cannot encode the picture: %1").arg(*reason));
  }
  return WriteOutput(path, output, std::get<QByteArray>(encoded));
}

}  // namespace

// SVG never needs Qt Gui, even with the wireframe, which BackgroundSvg gets through its drawing
// options. A new use of `qt_gui` in RenderOne needs its case here.
bool RenderNeedsQtGui(const RenderOptions& options) {
  return options.kind == PictureKind::kRaster &&
         (options.wireframe == Wireframe::kShown || options.raster_format != "png");
}

ExitStatus RunRender(const RenderOptions& options, const QtGuiDrawing* qt_gui) {
  // An SVG drawing is text, which a terminal shows as it is.
  if (options.output == QLatin1String(kStandardStream) && options.kind == PictureKind::kRaster) {
    // Checked before a folder is made or a file read, so a refused run leaves nothing behind.
    if (auto refusal = BinaryOutputToATerminal()) {
      PrintError(*refusal);
      return ExitStatus::kUsage;
    }
  }
  if (!options.folder.isEmpty()) {
    if (auto failure = save::MakeFolder(options.folder)) {
      PrintFailure({}, *failure);
      return ExitStatus::kFailed;
    }
  }
  bool all_written = true;
  for (const QString& file : options.files) {
    if (!RenderOne(options, qt_gui, file, OutputOf(options, file))) all_written = false;
  }
  return all_written ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
