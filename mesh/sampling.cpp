/*
 * Samples the surface at a grid of points and turns each colour into a vertex row and trace lines.
 * DrawOrigin places the grid, ColorComponent splits a colour and ClampBlack zeroes its dim
 * channels. Rows land in walk order, which triangulation relies on to find neighbours by index.
 */
#include "mesh/sampling.h"

#include "trace/number_text.h"
#include "trace/trace_batch.h"

namespace skyloom::mesh {
namespace {

// Each channel is clamped alone; triangulation treats a vertex as black only when all three are
// exactly 0.
std::int32_t ClampBlack(std::int16_t component) {
  return component < kBlackThreshold ? 0 : component;
}

}  // namespace

Point DrawOrigin(const PictureSurface& surface) {
  return surface.AreaTopLeft() + Point{kOriginInset, kOriginInset};
}

std::int16_t ColorComponent(ColorValue color, std::int16_t which) {
  // Keeps the shift below at 0, 8 or 16: for 0x204060, selector 1 gives 0x40.
  if (which < 0 || which > 2) return 0;
  const auto bits = static_cast<std::uint32_t>(color);
  return static_cast<std::int16_t>((bits >> (8 * which)) & 0xFFu);
}

std::int16_t SampleGrid(MeshStore& store, PictureSurface& surface, trace::TraceSink& sampling_trace) {
  const Point origin = DrawOrigin(surface);
  trace::TraceBatch trace(sampling_trace);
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
      trace.Plain(sample);
      trace.Labelled("r:", std::int64_t{red});
      trace.Labelled("g:", std::int64_t{green});
      trace.Labelled("b:", std::int64_t{blue});
      trace.Text(" ");

      // Positions are stored relative to the origin, so drawing adds it again.
      store.VertexTable[n] = {x, y, red, green, blue, kOpaqueBrightness, kOpaqueBrightness};
      ++n;
    }
  }
  return n;
}

}  // namespace skyloom::mesh
