#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "cli/convert_plan.h"
#include "cli/options.h"
#include "mesh/mesh_store.h"
#include "picture/pipeline/fit_to_area.h"
#include "mesh/raster_surface.h"
#include "save/failure.h"
#include "save/output_folders.h"
#include "trace/trace_log.h"

namespace skyloom::cli {

// Where the trace lines of a conversion go; a null pointer drops them.
struct ConversionTraces {
  trace::TraceLog* sampling = nullptr;  // the lines the program appends to List1
  trace::TraceLog* file = nullptr;      // the lines the program appends to List2
};

enum class ConversionEnd {
  kConverted,
  kFailed,
  kAbandoned,
  kKeptExisting,  // -n: the output was there when the file was to take its name
};

struct ConversionResult {
  ConversionEnd end = ConversionEnd::kConverted;
  std::optional<save::Failure> failure;  // with kFailed
  QSize picture_size;                    // once loaded: its own size, upright; empty when it states none
  std::int64_t bytes = 0;                // with kConverted: the length of the background file
  QString format;                        // once loaded: the format the picture was taken for ("JPEG")
};

// One worker's own copy of what the desktop program holds once: the mesh store and the picture
// area. Not shared between threads.
class PictureConverter {
 public:
  // `stop_asked` is asked between the steps of a conversion; once it says yes, the conversion is
  // abandoned before its output is written. With ExistingOutput::kKeep an output file that exists
  // when the new one is to take its name is kept. With `folders` the folders of the outputs are
  // left to it to sync; without, each output's folder is synced before Convert returns.
  explicit PictureConverter(picture::Fit fit = picture::Fit::kStretch,
                            std::function<bool()> stop_asked = [] { return false; },
                            ExistingOutput existing = ExistingOutput::kReplace,
                            save::OutputFolders* folders = nullptr);

  // Load Image, Create Background and Save Background for `job`, exactly as the desktop program
  // runs them (crop and pad fit the loaded picture anew), with the same loader, core and save.
  // Returns the failure when the picture cannot be loaded (its path is then `shown_picture`) or
  // its background file cannot be written; the output is then left as it was (a file output is
  // replaced only by a complete new file).
  [[nodiscard]] ConversionResult Convert(const ConvertJob& job, const QString& shown_picture, ConversionTraces traces);

 private:
  // `file_trace` may be null; the lines are appended only once the whole file is written out.
  [[nodiscard]] std::optional<save::Failure> SaveToStandardOutput(trace::TraceLog* file_trace);

  picture::Fit fit_;
  std::function<bool()> stop_asked_;
  ExistingOutput existing_;
  save::OutputFolders* folders_;
  mesh::MeshStore store_;
  mesh::RasterSurface surface_;
};

}  // namespace skyloom::cli
