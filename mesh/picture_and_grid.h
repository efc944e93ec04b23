#pragma once

#include <cstdint>

#include "mesh/picture_surface.h"

namespace skyloom::mesh {

// The numbers Create Background is built on, stated once: the picture area it samples, the grid
// of samples on it, and its two levels of grey. The window, the command-line tool's drawings and
// the generator of the built-in pictures all take them from here.

// The picture area shows every picture stretched to this size.
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// Vertex (X, Y) is sampled and drawn at picture pixel (X + kOriginInset, Y + kOriginInset).
inline constexpr int kOriginInset = 5;

// The grid: GridDivisions steps across the picture, each a whole number of pixels.
inline constexpr int GridDivisions = 35;
inline constexpr int kHorizontalStep = kPictureWidth / GridDivisions;  // 18
inline constexpr int kVerticalStep = kPictureHeight / GridDivisions;   // 13
// The last offset from the origin that still lies inside the picture, one pixel in from its edge.
inline constexpr int kHorizontalLimit = kPictureWidth - kOriginInset - 1;  // 634
inline constexpr int kVerticalLimit = kPictureHeight - kOriginInset - 1;   // 474
inline constexpr int kGridColumns = kHorizontalLimit / kHorizontalStep + 1;  // 36, vertices per grid row
inline constexpr int kGridRows = kVerticalLimit / kVerticalStep + 1;         // 37
inline constexpr int kSampleCount = kGridColumns * kGridRows;                // 1332

static_assert(kHorizontalStep == 18 && kVerticalStep == 13 && kGridColumns == 36 && kGridRows == 37);
// Triangulation joins vertex v to v + GridDivisions + 1, the vertex below it.
static_assert(kGridColumns == GridDivisions + 1);

// The vertex offsets of sample `sample` (0 to kSampleCount - 1): row by row from the top, left to
// right, as SampleGrid takes them.
[[nodiscard]] constexpr Point SampleOffset(int sample) {
  return {kHorizontalStep * (sample % kGridColumns), kVerticalStep * (sample / kGridColumns)};
}

// A colour component below this level is taken as black (0), so dark noise becomes a hole.
inline constexpr int kBlackThreshold = 4;

// The wireframe's grey, the same level in red, green and blue.
inline constexpr int kWireGrey = 100;
inline constexpr ColorValue kWireColor = kWireGrey * 0x010101;  // 0x646464

// The AL and BR of every vertex.
inline constexpr std::int32_t kOpaqueBrightness = 255;

}  // namespace skyloom::mesh
