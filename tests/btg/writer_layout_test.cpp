/*
 * Runs WriteBackground on meshes of several sizes and checks where each record lands in the
 * finished bytes. WrittenBytes does the writing, into a new sink or one already filled with
 * kMarker, and hands back the content for the tests to slice. Comparing the two kinds of sink
 * tells a zero that was written from a byte that was not touched. Expected records come from the
 * same encoders that records_test.cpp checks against literals, so these tests concern position and
 * coverage more than encoding.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "btg/memory_sink.h"
#include "btg/records.h"
#include "btg/writer.h"
#include "trace/trace_log.h"
#include "tests/btg/byte_test_support.h"
#include "tests/btg/mesh_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::btg {
namespace {

using testing::Hex;
using testing::Slice;

// A value other than zero, so that a zero found over it must have been written.
constexpr std::byte kMarker{0xA5};

// The sink is taken by value, so each call writes into a copy of its own and the caller's bytes
// stay as they were. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::vector<std::byte> WrittenBytes(const mesh::MeshStore& store, MemorySink sink = MemorySink()) {
  trace::TraceLog trace;
  const WriteResult result = WriteBackground(store, sink, trace);
  EXPECT_TRUE(result.Complete());
  return sink.Bytes();
}

TEST(WriteBackground, EmptyMeshGivesTheGolden140Bytes) {
  const mesh::MeshStore store;
  EXPECT_EQ(Hex(WrittenBytes(store)),
            // header, 0 to 63
            "00 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "C8 00 00 00 C8 00 00 00 00 00 00 3F 7B 02 00 00 "
            "DB 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 FF 00 00 00 "
            // 64 to 83, never written
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            // trailer, 84 to 139: LightX at 92, LightY at 100, BackAL at 136
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 59 40 00 00 00 00 00 00 59 40 "
            "64 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00 "
            "64 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00");
}

// The vertex covers 88 to 127 and the trailer starts at 124, so bytes 124 to 127 belong to both.
// Both hold zero there, which is why the order of the two writes does not show in the result.
TEST(WriteBackground, OneVertexSharesItsZeroTailWithTheTrailer) {
  auto store = std::make_unique<mesh::MeshStore>();
  store->VertexTable[0] = {.X = 18, .Y = 13, .R = 4, .G = 5, .B = 6, .AL = 255, .BR = 255};
  store->VertexCount = 1;
  const std::vector<std::byte> bytes = WrittenBytes(*store);

  ASSERT_EQ(bytes.size(), 180U);
  // Only 36 of the record's 40 bytes are compared here; the last four are the shared ones, checked
  // next.
  EXPECT_EQ(Hex(Slice(bytes, 88, 36)),
            "00 00 00 00 00 00 32 40 00 00 00 00 00 00 2A 40 04 00 00 00 05 00 00 00 06 00 00 00 "
            "FF 00 00 00 FF 00 00 00");
  EXPECT_EQ(Hex(Slice(bytes, 124, 4)), "00 00 00 00");
  EXPECT_EQ(Hex(Slice(bytes, 132, 8)), "00 00 00 00 00 00 59 40");
  EXPECT_EQ(Hex(Slice(bytes, 176, 4)), "64 00 00 00");
}

struct LayoutCase {
  std::string name;
  std::int32_t vertices;
  std::int32_t polygons;
  std::size_t length;
  // Offset of the trailer's first double, eight bytes after the trailer starts: 84 + 40 * vertices
  // + 16 * polygons + 8. Five vertices and seven polygons give 84 + 200 + 112 + 8 = 404.
  std::int64_t light_x;
};
SKYLOOM_PRINT_CASE_BY_NAME(LayoutCase)

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override { store_ = testing::MeshOfSize(GetParam().vertices, GetParam().polygons); }

  std::unique_ptr<mesh::MeshStore> store_;
};

TEST_P(LayoutTest, PlacesTheRecordsAtTheirOffsets) {
  const LayoutCase& c = GetParam();
  const std::vector<std::byte> bytes = WrittenBytes(*store_);

  ASSERT_EQ(bytes.size(), c.length);
  EXPECT_EQ(Hex(Slice(bytes, c.light_x, 8)), "00 00 00 00 00 00 59 40");
  // The last four bytes are the trailer's final 100, so nothing follows the trailer.
  EXPECT_EQ(Hex(Slice(bytes, static_cast<std::int64_t>(c.length) - 4, 4)), "64 00 00 00");
  EXPECT_EQ(Slice(bytes, 0, kHeaderSize),
            Slice(EncodeHeader(WrittenHeader(c.vertices, c.polygons)), 0, kHeaderSize));
  // Record tails are zero on both sides of the trailer's overlap, so whole records compare.
  for (std::int32_t i = 0; i < c.vertices; ++i) {
    ASSERT_EQ(Slice(bytes, VertexOffset(i), kVertexSize),
              Slice(EncodeVertex(VertexRecord(store_->VertexTable[i])), 0, kVertexSize))
        << "vertex " << i;
  }
  for (std::int32_t j = 0; j < c.polygons; ++j) {
    ASSERT_EQ(Slice(bytes, PolygonOffset(c.vertices, j), kPolygonSize),
              Slice(EncodePolygon(PolygonRecord(store_->PolygonTable[j])), 0, kPolygonSize))
        << "polygon " << j;
  }
}

// Offsets 64 to 87 are never written, so a sink that already holds bytes there keeps them; every
// other byte, the unassigned ones included, is written. On a new sink the gap reads as zero.
TEST_P(LayoutTest, WritesEveryByteButTheGapAfterTheHeader) {
  const LayoutCase& c = GetParam();
  const std::vector<std::byte> fresh = WrittenBytes(*store_);
  // The marker sink has exactly the expected length, so a write past the end would show as a
  // larger size.
  const std::vector<std::byte> over_marker = WrittenBytes(*store_, MemorySink(std::vector(c.length, kMarker)));

  ASSERT_EQ(fresh.size(), c.length);
  ASSERT_EQ(over_marker.size(), c.length);
  // In an empty mesh the trailer starts at 84 and its leading zeros cover 84 to 87, which cuts the
  // gap to 64 to 83. One record of either kind moves the trailer past 88, and the gap is then 64
  // to 87.
  const std::size_t gap_end = c.vertices == 0 && c.polygons == 0 ? 84 : 88;
  for (std::size_t k = 0; k < c.length; ++k) {
    const bool in_gap = k >= 64 && k < gap_end;
    ASSERT_EQ(over_marker[k], in_gap ? kMarker : fresh[k]) << "offset " << k;
    if (in_gap) {
      ASSERT_EQ(fresh[k], std::byte{0}) << "offset " << k;
    }
  }
}

// The unassigned bytes are 36 to 47 of the header, the last four of each vertex and polygon, and
// the first eight of the trailer. Writing over markers shows that the writer puts the zeros there
// itself and does not rely on a new sink.
TEST_P(LayoutTest, LeavesTheUnassignedBytesZero) {
  const LayoutCase& c = GetParam();
  const std::vector<std::byte> bytes = WrittenBytes(*store_, MemorySink(std::vector(c.length, kMarker)));
  ASSERT_EQ(bytes.size(), c.length);

  const std::string twelve_zeros = "00 00 00 00 00 00 00 00 00 00 00 00";
  EXPECT_EQ(Hex(Slice(bytes, 36, 12)), twelve_zeros) << "header";
  for (std::int32_t i = 0; i < c.vertices; ++i) {
    ASSERT_EQ(Hex(Slice(bytes, VertexOffset(i) + 36, 4)), "00 00 00 00") << "vertex " << i;
  }
  for (std::int32_t j = 0; j < c.polygons; ++j) {
    ASSERT_EQ(Hex(Slice(bytes, PolygonOffset(c.vertices, j) + 12, 4)), "00 00 00 00") << "polygon " << j;
  }
  EXPECT_EQ(Hex(Slice(bytes, c.light_x - 8, 8)), "00 00 00 00 00 00 00 00") << "trailer";
}

INSTANTIATE_TEST_SUITE_P(Meshes, LayoutTest,
                         ::testing::Values(LayoutCase{"Empty", 0, 0, 140, 92}, LayoutCase{"OneVertex", 1, 0, 180, 132},
                                           LayoutCase{"ThreeVertices", 3, 0, 260, 212},
                                           LayoutCase{"OneVertexOnePolygon", 1, 1, 196, 148},
                                           LayoutCase{"FiveVerticesSevenPolygons", 5, 7, 452, 404},
                                           LayoutCase{"FullMesh", 1332, 2520, 93740, 93692}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::btg
