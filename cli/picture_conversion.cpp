#include "cli/picture_conversion.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/picture_loader.h"
#include "picture/surface_picture.h"
#include "save/output_file.h"
#include "save/save_background_file.h"
#include "btg/memory_sink.h"
#include "btg/records.h"
#include "btg/writer.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "mesh/create_background.h"
#include "mesh/picture_and_grid.h"

namespace skyloom::cli {
namespace {

// The window's counters are the only thing Create Background shows; nothing shows them here.
class NoCounterBoxes final : public mesh::CounterBoxes {
 public:
  void SetText(mesh::Counter, std::string_view) override {}
};

// The picture area as Create Background sees it here. Its wireframe and the dots sampling leaves are drawn
// for the window's user, and nobody sees this area, so both are left out: the picture is read where it is
// sampled and never copied. Sampling reads each point once, before its dot, and nothing reads the area
// after it, so every pixel read, and so the mesh, stays as in the window.
class UnseenArea final : public mesh::PictureSurface {
 public:
  explicit UnseenArea(mesh::RasterSurface& area) : area_(area) {}

  [[nodiscard]] mesh::Point AreaTopLeft() const override { return area_.AreaTopLeft(); }
  [[nodiscard]] mesh::ColorValue ReadPixel(mesh::Point point) const override { return area_.ReadPixel(point); }
  void SetPixelBlack(mesh::Point) override {}
  void DrawLine(mesh::Point, mesh::Point, mesh::ColorValue) override {}
  void RedrawPicture() override { area_.RedrawPicture(); }

 private:
  mesh::RasterSurface& area_;
};

// The area rows and columns Create Background reads: those of its sample grid, which sits kOriginInset
// inside the area.
std::array<int, mesh::kGridRows> SampledAreaRows() {
  std::array<int, mesh::kGridRows> rows{};
  for (int row = 0; row < mesh::kGridRows; ++row) rows[std::size_t(row)] = mesh::kOriginInset + row * mesh::kVerticalStep;
  return rows;
}

std::array<int, mesh::kGridColumns> SampledAreaColumns() {
  std::array<int, mesh::kGridColumns> columns{};
  for (int column = 0; column < mesh::kGridColumns; ++column) {
    columns[std::size_t(column)] = mesh::kOriginInset + column * mesh::kHorizontalStep;
  }
  return columns;
}

picture::LoadResult LoadJobPicture(const QString& picture, const picture::LoadOptions& options) {
  if (picture != QLatin1String(kStandardStream)) return picture::LoadPicture(picture, options);
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) {
    return {picture::Raster(), picture::LoadError{picture::LoadFailure::kCannotRead, input.errorString()}};
  }
  return picture::LoadPicture(input, options);
}

}  // namespace

// Sampling reads the picture area relative to its own corner, so where the area sits does not
// change a single sample.
PictureConverter::PictureConverter(picture::Fit fit, std::function<bool()> stop_asked, ExistingOutput existing,
                                   save::OutputFolders* folders)
    : fit_(fit), stop_asked_(std::move(stop_asked)), existing_(existing), folders_(folders), surface_(mesh::Point{0, 0}) {}

ConversionResult PictureConverter::Convert(const ConvertJob& job, const QString& shown_picture,
                                           ConversionTraces traces) {
  QSize picture_size;
  QString picture_format;
  const auto ended = [&](ConversionEnd end, std::optional<save::Failure> failure, std::int64_t bytes) {
    return ConversionResult{end, std::move(failure), picture_size, bytes, picture_format};
  };
  // How the conversion ends: failed with `failure`, or, without one, converted.
  const auto failed = [&](std::optional<save::Failure> failure) {
    if (failure) return ended(ConversionEnd::kFailed, std::move(failure), 0);
    return ended(ConversionEnd::kConverted, std::nullopt, btg::FileLength(store_.VertexCount, store_.PolygonCount));
  };
  {
    // Nobody sees the area here, and the samples are all that is read of it, so the picture is made at the
    // sampled rows alone (for a picture stored turned a quarter, the stored rows that hold the sampled
    // columns), however it is fitted.
    const std::array<int, mesh::kGridRows> sampled_rows = SampledAreaRows();
    const std::array<int, mesh::kGridColumns> sampled_columns = SampledAreaColumns();
    const picture::AreaSamples sampled(sampled_rows, sampled_columns);
    const picture::LoadOptions options{&sampled, fit_};
    const picture::LoadResult loaded = LoadJobPicture(job.picture, options);
    if (!loaded.IsLoaded()) return failed(save::Failure{save::Action::kLoad, shown_picture, loaded.error->reason});
    picture_size = loaded.upright_size;
    picture_format = loaded.format;
    if (stop_asked_()) return ended(ConversionEnd::kAbandoned, std::nullopt, 0);
    picture::SetSurfacePicture(surface_, loaded.picture, options.samples);
  }

  NoCounterBoxes counters;
  trace::NoTrace no_trace;
  UnseenArea area(surface_);
  mesh::CreateBackground(store_, area, traces.sampling ? *traces.sampling : static_cast<trace::TraceSink&>(no_trace),
                         counters);
  // Past this point the output is written whole, under a temporary name renamed into place.
  if (stop_asked_()) return ended(ConversionEnd::kAbandoned, std::nullopt, 0);

  if (job.output == QLatin1String(kStandardStream)) return failed(SaveToStandardOutput(traces.file));
  trace::TraceSink& file_trace = traces.file ? *traces.file : static_cast<trace::TraceSink&>(no_trace);

  if (auto failure = save::MakeFolder(QFileInfo(job.output).path())) return failed(std::move(failure));
  if (existing_ == ExistingOutput::kReplace) {
    return failed(save::SaveBackgroundFile(store_, job.output, file_trace, {}, folders_));
  }
  save::OutputResult saved = save::SaveNewBackgroundFile(store_, job.output, file_trace, {}, folders_);
  switch (saved.end) {
    case save::OutputEnd::kWritten:
      return failed(std::nullopt);
    case save::OutputEnd::kKeptExisting:
      return ended(ConversionEnd::kKeptExisting, std::nullopt, 0);
    case save::OutputEnd::kFailed:
      break;
  }
  return failed(std::move(saved.failure));
}

std::optional<save::Failure> PictureConverter::SaveToStandardOutput(trace::TraceLog* file_trace) {
  btg::MemorySink sink;
  sink.Reserve(static_cast<std::size_t>(btg::FileLength(store_.VertexCount, store_.PolygonCount)));
  trace::TraceLog written_trace;
  trace::NoTrace no_trace;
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
