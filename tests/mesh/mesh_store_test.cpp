/*
 * Checks the limits and the starting state of the store's two tables. Both accept the rows 0 to
 * 100000, read as zero until written, and throw RowOutOfRange for other rows.
 */
#include "mesh/mesh_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace skyloom::mesh {
namespace {

TEST(MeshStore, StartsEmptyAndZeroed) {
  MeshStore store;
  EXPECT_EQ(store.VertexCount, 0);
  EXPECT_EQ(store.PolygonCount, 0);
  EXPECT_EQ(store.VertexTable[100000], VertexRow{});
  EXPECT_EQ(store.PolygonTable[0], PolygonRow{});
}

TEST(MeshStore, LastRowIsWritableAndRowsOutsideAreRefused) {
  MeshStore store;
  store.VertexTable[100000].X = 5;
  store.PolygonTable[100000].V2 = 6;
  EXPECT_EQ(store.VertexTable[100000].X, 5);
  EXPECT_EQ(store.PolygonTable[100000].V2, 6);
  // The nearest rows beyond either end of the range.
  for (std::int32_t row : {100001, -1}) {
    EXPECT_THROW(static_cast<void>(store.VertexTable[row]), RowOutOfRange) << row;
    EXPECT_THROW(static_cast<void>(store.PolygonTable[row]), RowOutOfRange) << row;
  }
  // EXPECT_THROW checks only the type, so the exception is caught by hand to compare its text,
  // which must name the table and the row.
  try {
    static_cast<void>(store.PolygonTable[100001]);
    ADD_FAILURE() << "PolygonTable row 100001 was not refused";
  } catch (const RowOutOfRange& error) {
    EXPECT_STREQ(error.what(), "PolygonTable row 100001 is outside the rows 0 to 100000");
  }
}

TEST(MeshStore, RowsNeverWrittenReadAsZeroRowsEvenInReusedMemory) {
  // A store that dirties its rows and goes away leaves memory the next store may be given.
  for (int round = 0; round < 3; ++round) {
    // Each round reads its rows before dirtying them, and the store is freed at the end of the
    // round. From the second round on, leftover values would show up in these reads.
    auto store = std::make_unique<MeshStore>();
    for (std::int32_t row : {0, 1331, 50000, 100000}) {
      EXPECT_EQ(store->VertexTable[row], VertexRow{}) << round << ", " << row;
      EXPECT_EQ(store->PolygonTable[row], PolygonRow{}) << round << ", " << row;
      store->VertexTable[row] = {1, 2, 3, 4, 5, 6, 7};
      store->PolygonTable[row] = {8, 9, 10};
    }
  }
}

}  // namespace
}  // namespace skyloom::mesh
