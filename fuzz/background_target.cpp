// The background reader on any bytes, then what inspect and render do with what it finds.
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "btg/byte_source.h"
#include "btg/reader.h"
#include "cli/background_image.h"
#include "cli/background_svg.h"
#include "cli/inspect_command.h"

namespace {

using skyloom::cli::DrawingOptions;
using skyloom::cli::Wireframe;

// Drawing at scale 1 only, so that an input costs milliseconds; the work limit is the same at any scale.
void Render(const skyloom::btg::BackgroundFile& file, bool wireframe) {
  const DrawingOptions options{1, wireframe ? Wireframe::kShown : Wireframe::kHidden};
  const std::string svg = skyloom::cli::BackgroundSvg(file, options, QSize(640, 480));
  if (svg.empty()) __builtin_trap();
  if (skyloom::cli::DrawingWork(file, options) > skyloom::cli::kMostDrawingWork) return;
  const QImage image = skyloom::cli::DrawBackgroundImage(file, options);
  if (image.size() != QSize(640, 480)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyloom::btg::SpanSource source(std::as_bytes(std::span(data, size)));
  const skyloom::btg::ReadResult result = skyloom::btg::ReadBackground(source);
  if (result.problem && skyloom::cli::ProblemText(*result.problem).empty()) __builtin_trap();
  if (!result.file) return 0;
  if (skyloom::cli::FileSummary("fuzzed.BTG", result).empty()) __builtin_trap();
  // The last byte chooses the wireframe, so both ways are explored.
  Render(*result.file, size > 0 && (data[size - 1] & 1) != 0);
  return 0;
}
