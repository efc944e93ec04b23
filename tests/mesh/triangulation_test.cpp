/*
 * Checks how TriangulateGrid turns a filled VertexTable into rows of PolygonTable and returns the
 * number of rows accepted. FillGrid prepares the vertices from a predicate that says which are
 * coloured, so each test controls exactly which triangles have a corner that is not black. The
 * cases compare counts and rows in order, and a further test checks geometric properties on a
 * mixed pattern. The remaining tests fix what is left in the table at and beyond the returned
 * count.
 */
#include "mesh/triangulation.h"

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include "mesh/mesh_store.h"

namespace skyloom::mesh {
namespace {

// Fills VertexTable as the sampling would: 36 x 37 grid, colour chosen per vertex.
void FillGrid(MeshStore& store, const std::function<bool(int vertex)>& non_black) {
  for (std::int32_t v = 0; v < 1332; ++v) {
    const std::int32_t level = non_black(v) ? 200 : 0;
    // Column is v % 36 and row is v / 36, so vertex 187 is column 7 of row 5, at (126, 65). All
    // three colour components get the same level.
    store.VertexTable[v] = {18 * (v % 36), 13 * (v / 36), level, level, level, 255, 255};
  }
}

// Only the first k rows belong to the result. Rows from k on may hold a rejected candidate or
// leftovers of an earlier run.
std::vector<PolygonRow> Accepted(const MeshStore& store, std::int32_t k) {
  std::vector<PolygonRow> rows;
  for (std::int32_t i = 0; i < k; ++i) rows.push_back(store.PolygonTable[i]);
  return rows;
}

struct TriangulationCase {
  const char* name;
  std::function<bool(int)> non_black;
  std::int32_t k;
  std::vector<PolygonRow> first_rows;  // the accepted rows from row 0, or all of them when k is small
  std::vector<PolygonRow> last_rows;   // the last accepted rows
};
SKYLOOM_PRINT_CASE_BY_NAME(TriangulationCase)

class TriangulateGridCases : public ::testing::TestWithParam<TriangulationCase> {};

TEST_P(TriangulateGridCases, AcceptsExactlyTheTrianglesWithANonBlackCorner) {
  const TriangulationCase& c = GetParam();
  MeshStore store;
  FillGrid(store, c.non_black);
  const std::int32_t k = TriangulateGrid(store, 1332);
  // Stops the test on a wrong count, since the row lookups below index by the expected lists and
  // would run past the end of a shorter result.
  ASSERT_EQ(k, c.k);
  const std::vector<PolygonRow> rows = Accepted(store, k);
  for (std::size_t i = 0; i < c.first_rows.size(); ++i) EXPECT_EQ(rows[i], c.first_rows[i]) << "row " << i;
  for (std::size_t i = 0; i < c.last_rows.size(); ++i) {
    EXPECT_EQ(rows[rows.size() - c.last_rows.size() + i], c.last_rows[i]) << "from the end " << i;
  }
}

// There are 35 x 36 cells with two triangles each, 2520 in all. The cell at v gives (v, v + 1, v +
// 36) and then (v + 36, v + 1, v + 37). An inner vertex such as 187 is a corner of six triangles,
// the two opposite grid corners 0 and 1331 of one each. Both triangles of a cell in the last
// column touch column 35, hence 36 * 2 = 72.
INSTANTIATE_TEST_SUITE_P(
    Grids, TriangulateGridCases,
    ::testing::Values(
        TriangulationCase{"no_black_sample", [](int) { return true; }, 2520,
                          {{0, 1, 36}, {36, 1, 37}, {1, 2, 37}, {37, 2, 38}, {2, 3, 38}},
                          {{1329, 1294, 1330}, {1294, 1295, 1330}, {1330, 1295, 1331}}},
        TriangulationCase{"all_black", [](int) { return false; }, 0, {}, {}},
        TriangulationCase{"only_vertex_0", [](int v) { return v == 0; }, 1, {{0, 1, 36}}, {}},
        TriangulationCase{"only_vertex_1331", [](int v) { return v == 1331; }, 1, {{1330, 1295, 1331}}, {}},
        TriangulationCase{"only_vertex_187", [](int v) { return v == 187; }, 6,
                          {{186, 151, 187}, {151, 152, 187}, {187, 152, 188}, {186, 187, 222},
                           {222, 187, 223}, {187, 188, 223}},
                          {}},
        TriangulationCase{"only_right_edge_column", [](int v) { return v % 36 == 35; }, 72, {}, {}}),
    testing::CaseName());

TEST(TriangulateGrid, AllBlackLeavesTheLastRejectedCandidateInRowZero) {
  MeshStore store;
  FillGrid(store, [](int) { return false; });
  ASSERT_EQ(TriangulateGrid(store, 1332), 0);
  // A candidate is written to row k before it is judged, and k moves on only when it is accepted.
  // With nothing accepted, each candidate overwrites row 0 and the last one stays.
  EXPECT_EQ(store.PolygonTable[0], (PolygonRow{1330, 1295, 1331}));
}

TEST(TriangulateGrid, AComponentAloneMakesACornerNonBlack) {
  for (int channel = 0; channel < 3; ++channel) {
    MeshStore store;
    FillGrid(store, [](int) { return false; });
    // Vertex 0 is a corner of a single triangle, so one coloured component there must give a count
    // of exactly 1.
    VertexRow& vertex = store.VertexTable[0];
    (channel == 0 ? vertex.R : channel == 1 ? vertex.G : vertex.B) = 4;
    EXPECT_EQ(TriangulateGrid(store, 1332), 1) << "channel " << channel;
  }
}

// Any mix of black and colour: every triangle is clockwise with twice its area 234, never wraps
// from column 35 to column 0, has a corner that is not black, and its corners lie below n.
TEST(TriangulateGrid, EveryAcceptedTriangleIsAClockwiseHalfCellWithAColouredCorner) {
  MeshStore store;
  // 7919 % 5 is 4, so the vertices with v % 5 equal to 0 or 4 are coloured, two in five, which
  // leaves both accepted and rejected triangles.
  FillGrid(store, [](int v) { return (v * 7919) % 5 < 2; });
  const std::int32_t k = TriangulateGrid(store, 1332);
  ASSERT_GT(k, 0);
  ASSERT_LT(k, 2520);
  std::set<std::tuple<int, int, int>> seen;
  for (const PolygonRow& t : Accepted(store, k)) {
    for (std::int32_t corner : {t.V0, t.V1, t.V2}) ASSERT_TRUE(corner >= 0 && corner < 1332);
    const VertexRow& a = store.VertexTable[t.V0];
    const VertexRow& b = store.VertexTable[t.V1];
    const VertexRow& c = store.VertexTable[t.V2];
    // Twice the signed area, 18 * 13 = 234. With y growing downwards a positive value means
    // clockwise: for (0, 1, 36) it is 18 * 13 - 0 * 0.
    EXPECT_EQ((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X), 234);
    std::set<int> columns{t.V0 % 36, t.V1 % 36, t.V2 % 36};
    EXPECT_FALSE(columns.count(0) && columns.count(35));
    // Red alone is enough to test, because FillGrid sets the three components alike.
    EXPECT_TRUE(a.R != 0 || b.R != 0 || c.R != 0);
    EXPECT_TRUE(seen.insert({t.V0, t.V1, t.V2}).second) << "a triangle was accepted twice";
  }
}

TEST(TriangulateGrid, LaterRunRewritesFromRowZeroAndLeavesHigherRows) {
  MeshStore store;
  FillGrid(store, [](int) { return true; });
  ASSERT_EQ(TriangulateGrid(store, 1332), 2520);
  FillGrid(store, [](int v) { return v == 187; });
  ASSERT_EQ(TriangulateGrid(store, 1332), 6);
  EXPECT_EQ(store.PolygonTable[0], (PolygonRow{186, 151, 187}));
  // The second run writes no further than row 6, so the last triangle of the first run is still in
  // place. Readers of the table have to go by the returned count.
  EXPECT_EQ(store.PolygonTable[2519], (PolygonRow{1330, 1295, 1331}));
}

}  // namespace
}  // namespace skyloom::mesh
