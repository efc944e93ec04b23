#include "mesh/sampling.h"

#include "mesh/number_text.h"

namespace skyloom::mesh {
namespace {

std::int32_t ClampBlack(std::int16_t component) {
  return component < kBlackThreshold ? 0 : component;
}

}  // namespace

Point DrawOrigin(const PictureSurface& surface) {
  return surface.AreaTopLeft() + Point{kOriginInset, kOriginInset};
}

std::int16_t ColorComponent(ColorValue color, std::int16_t which) {
  if (which < 0 || which > 2) return 0;
  const auto bits = static_cast<std::uint32_t>(color);
  return static_cast<std::int16_t>((bits >> (8 * which)) & 0xFFu);
}

std::int16_t SampleGrid(MeshStore& store, PictureSurface& surface, TraceSink& sampling_trace) {
  const Point origin = DrawOrigin(surface);
  std::int16_t n = 0;
  for (int y = 0; y <= kVerticalLimit; y += kVerticalStep) {
    for (int x = 0; x <= kHorizontalLimit; x += kHorizontalStep) {
      const Point point = origin + Point{x, y};
      // Read before marking: a sample never sees its own dot.
      const ColorValue sample = surface.ReadPixel(point);
      surface.SetPixelBlack(point);

      const std::int32_t red = ClampBlack(ColorComponent(sample, 0));
      const std::int32_t green = ClampBlack(ColorComponent(sample, 1));
      const std::int32_t blue = ClampBlack(ColorComponent(sample, 2));
      sampling_trace.AppendLine(NumberLine::Plain(sample).view());
      sampling_trace.AppendLine(NumberLine::Labelled("r:", std::int64_t{red}).view());
      sampling_trace.AppendLine(NumberLine::Labelled("g:", std::int64_t{green}).view());
      sampling_trace.AppendLine(NumberLine::Labelled("b:", std::int64_t{blue}).view());
      sampling_trace.AppendLine(" ");

      store.VertexTable[n] = {x, y, red, green, blue, kOpaqueBrightness, kOpaqueBrightness};
      ++n;
    }
  }
  return n;
}

}  // namespace skyloom::mesh
