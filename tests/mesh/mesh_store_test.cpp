#include "mesh/mesh_store.h"

#include <gtest/gtest.h>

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
  for (std::int32_t row : {100001, -1}) {
    EXPECT_THROW(static_cast<void>(store.VertexTable[row]), RowOutOfRange) << row;
    EXPECT_THROW(static_cast<void>(store.PolygonTable[row]), RowOutOfRange) << row;
  }
  try {
    static_cast<void>(store.PolygonTable[100001]);
    ADD_FAILURE() << "PolygonTable row 100001 was not refused";
  } catch (const RowOutOfRange& error) {
    EXPECT_STREQ(error.what(), "PolygonTable row 100001 is outside the rows 0 to 100000");
  }
}

}  // namespace
}  // namespace skyloom::mesh
