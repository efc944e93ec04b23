/*
 * Runs SampleGrid over a recording surface and checks what it leaves in three places: the vertex
 * rows of a MeshStore, the lines of a TraceLog and the reads and marks made on the surface. Vertex
 * row v belongs to grid column v % 36 and grid row v / 36, with 37 grid rows giving 1332 vertices.
 * Parameterised tests look at single rows, while the plain tests cover the order of events, the
 * marks left behind and repeated runs. ColorComponent, which picks one channel out of a colour, is
 * tested directly at the end.
 */
#include "mesh/sampling.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include "mesh/mesh_store.h"
#include "trace/trace_log.h"
#include "tests/support/fake_surface.h"

namespace skyloom::mesh {
namespace {

using testing::PictureWithSamples;
using testing::RecordingSurface;

struct GridPositionCase {
  const char* name;
  std::int32_t row;
  std::int32_t x;
  std::int32_t y;
};
SKYLOOM_PRINT_CASE_BY_NAME(GridPositionCase)

class SampleGridPositions : public ::testing::TestWithParam<GridPositionCase> {};

TEST_P(SampleGridPositions, RowHoldsItsGridOffsetsAndFullBrightness) {
  MeshStore store;
  RecordingSurface surface;
  trace::TraceLog trace;
  // An ASSERT, so that the row checks below do not run on a table that was filled to a different
  // length.
  ASSERT_EQ(SampleGrid(store, surface, trace), 1332);
  const VertexRow& row = store.VertexTable[GetParam().row];
  EXPECT_EQ(row.X, GetParam().x);
  EXPECT_EQ(row.Y, GetParam().y);
  EXPECT_EQ(row.AL, 255);
  EXPECT_EQ(row.BR, 255);
}

// Columns are 18 apart and rows 13 apart, counted from zero. Row 1331 is 36 * 36 + 35, so it lies
// at x = 35 * 18 = 630 and y = 36 * 13 = 468.
INSTANTIATE_TEST_SUITE_P(Rows, SampleGridPositions,
                         ::testing::Values(GridPositionCase{"first", 0, 0, 0},
                                           GridPositionCase{"end_of_first_grid_row", 35, 630, 0},
                                           GridPositionCase{"start_of_second_grid_row", 36, 0, 13},
                                           GridPositionCase{"last", 1331, 630, 468}),
                         testing::CaseName());

struct ThresholdCase {
  const char* name;
  ColorValue sample;
  std::int32_t r, g, b;
  // The sample in decimal as it was read, before small components are dropped: 0x040304 is traced
  // as 262916 although its green is stored as 0.
  const char* trace_colour;
};
SKYLOOM_PRINT_CASE_BY_NAME(ThresholdCase)

class SampleGridColours : public ::testing::TestWithParam<ThresholdCase> {};

// Every sample point shows the case's colour; vertex 700 is checked, along with its five trace lines.
TEST_P(SampleGridColours, StoresThresholdedComponentsAndTracesThem) {
  const ThresholdCase& c = GetParam();
  MeshStore store;
  RecordingSurface surface(PictureWithSamples([&](int) { return c.sample; }, 0x123456));
  trace::TraceLog trace;
  SampleGrid(store, surface, trace);
  const VertexRow& row = store.VertexTable[700];
  EXPECT_EQ(row.R, c.r);
  EXPECT_EQ(row.G, c.g);
  EXPECT_EQ(row.B, c.b);
  // Five lines for each of 1332 vertices. The lines of vertex v therefore start at 5 * v, which
  // the lookups below rely on.
  ASSERT_EQ(trace.LineCount(), 6660u);
  EXPECT_EQ(trace.Line(5 * 700), c.trace_colour);
  EXPECT_EQ(trace.Line(5 * 700 + 1), "r: " + std::to_string(c.r));
  EXPECT_EQ(trace.Line(5 * 700 + 2), "g: " + std::to_string(c.g));
  EXPECT_EQ(trace.Line(5 * 700 + 3), "b: " + std::to_string(c.b));
  EXPECT_EQ(trace.Line(5 * 700 + 4), " ");
}

// Red is the lowest byte, so 0x332211 gives red 0x11 and blue 0x33. Components up to 3 become 0
// and 4 is kept: 197121 is 0x030201, whose 1, 2 and 3 all turn into 0.
INSTANTIATE_TEST_SUITE_P(
    Colours, SampleGridColours,
    ::testing::Values(ThresholdCase{"white", 0xFFFFFF, 255, 255, 255, "16777215"},
                      ThresholdCase{"grey_100", 0x646464, 100, 100, 100, "6579300"},
                      ThresholdCase{"pure_green", 0x00FF00, 0, 255, 0, "65280"},
                      ThresholdCase{"channels_differ", 0x332211, 0x11, 0x22, 0x33, "3351057"},
                      ThresholdCase{"components_1_2_3_are_black", 197121, 0, 0, 0, "197121"},
                      ThresholdCase{"three_drops_four_stays", 0x040304, 4, 0, 4, "262916"}),
    testing::CaseName());

TEST(SampleGrid, ReadsEachPointBeforeMarkingItInRowOrder) {
  MeshStore store;
  RecordingSurface surface;
  trace::TraceLog trace;
  SampleGrid(store, surface, trace);
  const auto& events = surface.events();
  ASSERT_EQ(events.size(), 2u * 1332u);
  // Events come in pairs, a read and then the mark at the same point, so vertex v has its read at
  // index 2 * v.
  for (std::size_t i = 0; i < events.size(); i += 2) {
    ASSERT_EQ(events[i].kind, RecordingSurface::Kind::kRead);
    ASSERT_EQ(events[i + 1].kind, RecordingSurface::Kind::kSetBlack);
    ASSERT_EQ(events[i].from, events[i + 1].from);
  }
  // On the surface the grid starts at (13, 109), unlike the stored offsets, which start at zero.
  // The last point is (13 + 630, 109 + 468) = (643, 577).
  EXPECT_EQ(events[0].from, (Point{13, 109}));
  EXPECT_EQ(events[2 * 35].from, (Point{643, 109}));
  EXPECT_EQ(events[2 * 36].from, (Point{13, 122}));
  EXPECT_EQ(events[2 * 1331].from, (Point{643, 577}));
}

TEST(SampleGrid, NeverSeesItsOwnDotsAndLeavesThemOnTheSurface) {
  MeshStore store;
  RecordingSurface surface(PictureWithSamples([](int) { return 0xFFFFFF; }, 0xFFFFFF));
  trace::TraceLog trace;
  SampleGrid(store, surface, trace);
  // A sample taken from a pixel already marked black would store 0 here instead of 255.
  for (std::int32_t row = 0; row < 1332; ++row) ASSERT_EQ(store.VertexTable[row].R, 255) << row;
  EXPECT_EQ(surface.raster().ReadPixel({13, 109}), kBlack);
  // The pixel right beside the mark is still white, so the mark does not spread to the right.
  EXPECT_EQ(surface.raster().ReadPixel({14, 109}), 0xFFFFFF);
}

TEST(SampleGrid, LeavesTheCountsAndAppendsAfterEarlierLines) {
  MeshStore store;
  store.VertexCount = 7;
  store.PolygonCount = 9;
  RecordingSurface surface;
  trace::TraceLog trace;
  trace.AppendLine("earlier");
  SampleGrid(store, surface, trace);
  SampleGrid(store, surface, trace);
  EXPECT_EQ(store.VertexCount, 7);
  EXPECT_EQ(store.PolygonCount, 9);
  // Two runs add 2 * 6660 = 13320 lines after the one already there.
  EXPECT_EQ(trace.LineCount(), 1u + 13320u);
  EXPECT_EQ(trace.Line(0), "earlier");
}

TEST(ColorComponent, SelectsRedGreenBlueAndNothingElse) {
  // Sets the whole top byte, which must not leak into any of the three channels.
  const ColorValue color = 0x7F332211 | static_cast<ColorValue>(0x80000000u);
  EXPECT_EQ(ColorComponent(color, 0), 0x11);
  EXPECT_EQ(ColorComponent(color, 1), 0x22);
  EXPECT_EQ(ColorComponent(color, 2), 0x33);
  EXPECT_EQ(ColorComponent(color, 3), 0);
  EXPECT_EQ(ColorComponent(color, -1), 0);
  // With every bit set, a component must still come out as 255 and not as a negative number.
  EXPECT_EQ(ColorComponent(-1, 2), 255);
}

}  // namespace
}  // namespace skyloom::mesh
