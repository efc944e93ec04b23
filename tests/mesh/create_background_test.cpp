/*
 * Checks how a displayed picture becomes a mesh of vertices and triangles, and how the wireframe
 * is drawn from it. The colours enter through a recording surface, one per vertex, and the results
 * are read from the store's tables, the counter texts, the trace and the surface's events. Order
 * is checked as well as values, because sampling reads the same surface that the marks and lines
 * are then drawn on.
 */
#include "mesh/create_background.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include "mesh/wireframe_and_counts.h"
#include "trace/trace_log.h"
#include "tests/support/fake_surface.h"

namespace skyloom::mesh {
namespace {

using testing::PictureWithSamples;
using testing::RecordingSurface;
using Kind = RecordingSurface::Kind;

// Counter boxes that remember their texts and when the store's counts were set relative to them.
class RecordingCounters final : public CounterBoxes {
 public:
  // With no store given, only the texts are kept. A given store is borrowed and must outlive the
  // counters.
  explicit RecordingCounters(const MeshStore* store = nullptr) : store_(store) {}
  void SetText(Counter box, std::string_view text) override {
    texts[box] = std::string(text);
    if (store_) counts_when_written.push_back({store_->VertexCount, store_->PolygonCount});
  }
  std::map<Counter, std::string> texts;
  std::vector<std::pair<std::int32_t, std::int32_t>> counts_when_written;

 private:
  const MeshStore* store_;
};

// Table coordinates are shifted by (13, 109) on the surface, so vertex 36 at (0, 13) lands on (13,
// 122). The third line runs from the first corner to the third, not back again.
TEST(DrawWireframe, DrawsThreeLinesPerTriangleInOrderInTheWireColour) {
  MeshStore store;
  store.VertexTable[0] = {0, 0, 1, 1, 1, 255, 255};
  store.VertexTable[1] = {18, 0, 1, 1, 1, 255, 255};
  store.VertexTable[36] = {0, 13, 1, 1, 1, 255, 255};
  store.PolygonTable[0] = {0, 1, 36};
  store.PolygonTable[1] = {36, 1, 0};  // beyond k: never drawn
  RecordingSurface surface;
  DrawWireframe(store, surface, 1);
  const auto& lines = surface.events();
  ASSERT_EQ(lines.size(), 3u);
  const Point p0{13, 109}, p1{31, 109}, p36{13, 122};
  EXPECT_EQ(lines[0].from, p0);
  EXPECT_EQ(lines[0].to, p1);
  EXPECT_EQ(lines[1].from, p1);
  EXPECT_EQ(lines[1].to, p36);
  EXPECT_EQ(lines[2].from, p0);
  EXPECT_EQ(lines[2].to, p36);
  for (const auto& line : lines) EXPECT_EQ(line.color, 0x646464);
  EXPECT_EQ(surface.raster().ReadPixel({22, 109}), 0x646464);  // on the top edge
  EXPECT_EQ(surface.raster().ReadPixel({22, 112}), 0);         // inside, not filled
}

struct CommandCase {
  const char* name;
  ColorValue sample;
  std::int32_t k;
  const char* polygons_text;
};
SKYLOOM_PRINT_CASE_BY_NAME(CommandCase)

class CreateBackgroundCases : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CreateBackgroundCases, ShowsCountersAndHandsOverCountsLast) {
  const CommandCase& c = GetParam();
  MeshStore store;
  // 11 and 22 match no expected result, so a count updated too early shows up in what the counters
  // recorded.
  store.VertexCount = 11;
  store.PolygonCount = 22;
  RecordingSurface surface(PictureWithSamples([&](int) { return c.sample; }));
  trace::TraceLog trace;
  RecordingCounters counters(&store);
  CreateBackground(store, surface, trace, counters);

  EXPECT_EQ(store.VertexCount, 1332);
  EXPECT_EQ(store.PolygonCount, c.k);
  EXPECT_EQ(counters.texts[Counter::kVertices], "Vertices: 1332");
  EXPECT_EQ(counters.texts[Counter::kPolygons], c.polygons_text);
  // Both texts were written while the store still held the previous counts.
  ASSERT_EQ(counters.counts_when_written.size(), 2u);
  EXPECT_EQ(counters.counts_when_written[1], (std::pair<std::int32_t, std::int32_t>{11, 22}));
  EXPECT_EQ(surface.CountOf(Kind::kLine), 3u * static_cast<std::size_t>(c.k));
  // 6660 is 5 x 1332 and holds for both cases, so dropping triangles does not shorten the trace.
  EXPECT_EQ(trace.LineCount(), 6660u);
}

// A sample of 0x030303 still counts as black and leaves no triangle, while 0x00FF00 keeps all 2520
// although two of its channels are zero.
INSTANTIATE_TEST_SUITE_P(Pictures, CreateBackgroundCases,
                         ::testing::Values(CommandCase{"no_black_sample", 0x00FF00, 2520, "Polygons: 2520"},
                                           CommandCase{"all_black", 0x030303, 0, "Polygons: 0"}),
                         testing::CaseName());

TEST(CreateBackground, RedrawsBeforeSamplingAndThenDrawsTheWireframeLast) {
  MeshStore store;
  RecordingSurface surface(PictureWithSamples([](int) { return 0xFFFFFF; }));
  trace::TraceLog trace;
  RecordingCounters counters;
  CreateBackground(store, surface, trace, counters);
  const auto& events = surface.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, Kind::kRedraw);
  // Event 0 is the redraw and the vertices take two events each, so event 2 x 1332 = 2664 is the
  // mark on the last vertex and the first line follows at 2665.
  EXPECT_EQ(events[2 * 1332].kind, Kind::kSetBlack);
  EXPECT_EQ(events[2 * 1332 + 1].kind, Kind::kLine);
  EXPECT_EQ(events.back().kind, Kind::kLine);
}

// A repeat without loading a picture must sample the picture, not the marks of the first run.
TEST(CreateBackground, RepeatedRunsGiveIdenticalTablesAndTwiceTheTrace) {
  MeshStore store;
  // With 36 vertices to a row, the black samples fall in whole columns. The largest other sample,
  // 7 x 0x102030 = 0x70E150, stays within 24 bits.
  RecordingSurface surface(PictureWithSamples([](int v) { return v % 3 == 0 ? 0 : 0x102030 * (v % 7 + 1); }));
  trace::TraceLog trace;
  RecordingCounters counters;
  CreateBackground(store, surface, trace, counters);
  std::vector<VertexRow> first_vertices;
  std::vector<PolygonRow> first_polygons;
  for (std::int32_t i = 0; i < 1332; ++i) first_vertices.push_back(store.VertexTable[i]);
  for (std::int32_t i = 0; i < store.PolygonCount; ++i) first_polygons.push_back(store.PolygonTable[i]);
  const std::int32_t first_k = store.PolygonCount;
  // Copied, because the second run draws on the same raster.
  const auto first_display = std::vector(surface.raster().Displayed().begin(), surface.raster().Displayed().end());

  CreateBackground(store, surface, trace, counters);
  ASSERT_EQ(store.PolygonCount, first_k);
  for (std::int32_t i = 0; i < 1332; ++i) ASSERT_EQ(store.VertexTable[i], first_vertices[static_cast<std::size_t>(i)]);
  for (std::int32_t i = 0; i < first_k; ++i) ASSERT_EQ(store.PolygonTable[i], first_polygons[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(std::equal(first_display.begin(), first_display.end(), surface.raster().Displayed().begin()));
  ASSERT_EQ(trace.LineCount(), 13320u);
  for (std::size_t i = 0; i < 6660; ++i) ASSERT_EQ(trace.Line(i), trace.Line(i + 6660));
}

}  // namespace
}  // namespace skyloom::mesh
