#include "cli/picture_conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string_view>

#include "picture/picture_loader.h"
#include "picture/surface_picture.h"
#include "save/save_background_file.h"
#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "mesh/create_background.h"

namespace skyloom::cli {
namespace {

// The window's counters are the only thing Create Background shows; nothing shows them here.
class NoCounterBoxes final : public mesh::CounterBoxes {
 public:
  void SetText(mesh::Counter, std::string_view) override {}
};

picture::LoadResult LoadJobPicture(const QString& picture) {
  if (picture != QLatin1String(kStandardStream)) return picture::LoadPicture(picture);
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) {
    return {QImage(), picture::LoadError{picture::LoadFailure::kCannotRead, input.errorString()}};
  }
  return picture::LoadPicture(input);
}

}  // namespace

// Sampling reads the picture area relative to its own corner, so where the area sits does not
// change a single sample.
PictureConverter::PictureConverter() : surface_(mesh::Point{0, 0}) {}

std::optional<QString> PictureConverter::Convert(const ConvertJob& job, ConversionTraces traces) {
  const picture::LoadResult loaded = LoadJobPicture(job.picture);
  if (!loaded.IsLoaded()) return loaded.error->reason;
  picture::SetSurfacePicture(surface_, loaded.picture);

  NoCounterBoxes counters;
  trace::DroppedLines no_trace;
  mesh::CreateBackground(store_, surface_, traces.sampling ? *traces.sampling : static_cast<trace::TraceSink&>(no_trace),
                         counters);

  if (job.output == QLatin1String(kStandardStream)) return SaveToStandardOutput(traces.file);
  trace::TraceSink& file_trace = traces.file ? *traces.file : static_cast<trace::TraceSink&>(no_trace);

  const QString folder = QFileInfo(job.output).path();
  if (!QDir().mkpath(folder)) return QStringLiteral("Cannot make the folder %1 for %2").arg(folder, job.output);
  const save::SaveResult saved = save::SaveBackgroundFile(store_, job.output, file_trace);
  if (!saved.Saved()) return saved.message;
  return std::nullopt;
}

std::optional<QString> PictureConverter::SaveToStandardOutput(trace::TraceLog* file_trace) {
  btg::MemorySink sink;
  trace::TraceLog written_trace;
  trace::DroppedLines no_trace;
  // A memory sink cannot fail.
  (void)btg::WriteBackground(store_, sink, file_trace ? static_cast<trace::TraceSink&>(written_trace) : no_trace);
  const auto& bytes = sink.Bytes();
  QString reason;
  if (!WriteStandardOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason) ||
      !FlushStandardOutput(reason)) {
    return QStringLiteral("Cannot write to standard output: %1").arg(reason);
  }
  if (file_trace) file_trace->AppendAll(written_trace);
  return std::nullopt;
}

}  // namespace skyloom::cli
