#include "cli/picture_conversion.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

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

// Makes the folder an output goes into, with its parents; the failure names the system's reason.
std::optional<save::Failure> MakeFolderOf(const QString& output) {
  const QString folder = QFileInfo(output).path();
  std::error_code error;
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (!error) return std::nullopt;
  return save::Failure{save::Action::kMakeFolder, folder, save::SystemReason(error.value())};
}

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

std::optional<save::Failure> PictureConverter::Convert(const ConvertJob& job, const QString& shown_picture,
                                                      ConversionTraces traces) {
  const picture::LoadResult loaded = LoadJobPicture(job.picture);
  if (!loaded.IsLoaded()) return save::Failure{save::Action::kLoad, shown_picture, loaded.error->reason};
  picture::SetSurfacePicture(surface_, loaded.picture);

  NoCounterBoxes counters;
  trace::DroppedLines no_trace;
  mesh::CreateBackground(store_, surface_, traces.sampling ? *traces.sampling : static_cast<trace::TraceSink&>(no_trace),
                         counters);

  if (job.output == QLatin1String(kStandardStream)) return SaveToStandardOutput(traces.file);
  trace::TraceSink& file_trace = traces.file ? *traces.file : static_cast<trace::TraceSink&>(no_trace);

  if (auto failure = MakeFolderOf(job.output)) return failure;
  return save::SaveBackgroundFile(store_, job.output, file_trace);
}

std::optional<save::Failure> PictureConverter::SaveToStandardOutput(trace::TraceLog* file_trace) {
  btg::MemorySink sink;
  trace::TraceLog written_trace;
  trace::DroppedLines no_trace;
  // A memory sink cannot fail.
  (void)btg::WriteBackground(store_, sink, file_trace ? static_cast<trace::TraceSink&>(written_trace) : no_trace);
  const auto& bytes = sink.Bytes();
  if (auto failure =
          WriteAndFlushStandardOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return failure;
  }
  if (file_trace) file_trace->AppendAll(written_trace);
  return std::nullopt;
}

}  // namespace skyloom::cli
