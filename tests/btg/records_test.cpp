/*
 * Checks the bytes that the header, vertex, polygon and trailer records encode to, and the
 * arithmetic that places those records in a file. Each encoding test builds a record from fixed
 * input, encodes it and compares the Hex text with a literal, so an expectation reads as bytes in
 * file order. The placement tests pass counts and indexes to the offset functions and encode
 * nothing. The tests share no state and can run in any order.
 */
#include "btg/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/btg/byte_test_support.h"
#include "tests/support/case_name.h"

namespace skyloom::btg {
namespace {

using testing::Hex;

struct VertexCase {
  std::string name;
  mesh::VertexRow row;
  std::string bytes;
};
SKYLOOM_PRINT_CASE_BY_NAME(VertexCase)

class VertexRecordTest : public ::testing::TestWithParam<VertexCase> {};

TEST_P(VertexRecordTest, EncodesTheRowByteForByte) {
  EXPECT_EQ(Hex(EncodeVertex(VertexRecord(GetParam().row))), GetParam().bytes);
}

// A row takes 40 bytes: X and Y as little-endian doubles, five 32-bit integers, then four zero
// bytes. In NegativeFields -256 is 0xFFFFFF00 and so reads 00 FF FF FF. LongExtremes can expect
// exact values because a double holds any 32-bit integer without rounding.
INSTANTIATE_TEST_SUITE_P(
    Rows, VertexRecordTest,
    ::testing::Values(
        VertexCase{"GridPoint",
                   {.X = 18, .Y = 13, .R = 4, .G = 128, .B = 255, .AL = 255, .BR = 255},
                   "00 00 00 00 00 00 32 40 00 00 00 00 00 00 2A 40 04 00 00 00 80 00 00 00 FF 00 00 00 "
                   "FF 00 00 00 FF 00 00 00 00 00 00 00"},
        VertexCase{"NegativeFields",
                   {.X = -1, .Y = 0, .R = -1, .G = 0, .B = -2, .AL = 0, .BR = -256},
                   "00 00 00 00 00 00 F0 BF 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 FE FF FF FF "
                   "00 00 00 00 00 FF FF FF 00 00 00 00"},
        VertexCase{"LongExtremes",
                   {.X = std::numeric_limits<std::int32_t>::max(),
                    .Y = std::numeric_limits<std::int32_t>::min(),
                    .R = std::numeric_limits<std::int32_t>::max(),
                    .G = std::numeric_limits<std::int32_t>::min(),
                    .B = 0x01020304,
                    .AL = 255,
                    .BR = 255},
                   "00 00 C0 FF FF FF DF 41 00 00 00 00 00 00 E0 C1 FF FF FF 7F 00 00 00 80 04 03 02 01 "
                   "FF 00 00 00 FF 00 00 00 00 00 00 00"}),
    testing::CaseName());

// The counts lie at offsets 4 and 12 with four zero bytes between them: 1332 is 0x534, written 34
// 05 00 00, and 2520 is 0x9D8, written D8 09 00 00.
TEST(EncodeHeader, WritesTheCountsBetweenTheFixedFields) {
  EXPECT_EQ(Hex(EncodeHeader(WrittenHeader(1332, 2520))),
            "00 06 00 00 34 05 00 00 00 00 00 00 D8 09 00 00 "
            "C8 00 00 00 C8 00 00 00 00 00 00 3F 7B 02 00 00 "
            "DB 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 FF 00 00 00");
}

// Three 32-bit corners and four zero bytes make 16; 100000 is 0x186A0, hence A0 86 01 00.
TEST(EncodePolygon, WritesTheCornersAndAZeroTail) {
  EXPECT_EQ(Hex(EncodePolygon(PolygonRecord({.V0 = 1, .V1 = 0x1234, .V2 = 100000}))),
            "01 00 00 00 34 12 00 00 A0 86 01 00 00 00 00 00");
}

// The 56 bytes are eight zeros, two doubles of 100 (ending in 59 40) and eight 32-bit integers of
// 100 (0x64).
TEST(EncodeTrailer, HoldsTheFixedLightAndBackgroundValues) {
  EXPECT_EQ(Hex(EncodeTrailer(WrittenTrailer())),
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 59 40 00 00 00 00 00 00 59 40 "
            "64 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00 "
            "64 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00");
}

struct PlacementCase {
  std::string name;
  std::int64_t vertices;
  std::int64_t polygons;
  // Where polygon 0 would start even if there is none, so Empty has 88 here although its trailer
  // starts at 84.
  std::int64_t first_polygon;
  std::int64_t trailer;
  std::int64_t length;
};
SKYLOOM_PRINT_CASE_BY_NAME(PlacementCase)

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PutsEveryRecordWhereTheCountsSay) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(PolygonOffset(c.vertices, 0), c.first_polygon);
  EXPECT_EQ(TrailerOffset(c.vertices, c.polygons), c.trailer);
  EXPECT_EQ(FileLength(c.vertices, c.polygons), c.length);
}

// With v vertices and p polygons the trailer starts at 84 + 40v + 16p, four bytes before the last
// record ends, and the file ends 56 bytes later. For two vertices and one polygon that is 84 + 80
// + 16 = 180, and 180 + 56 = 236.
INSTANTIATE_TEST_SUITE_P(
    Counts, PlacementTest,
    ::testing::Values(PlacementCase{"Empty", 0, 0, 88, 84, 140}, PlacementCase{"OneVertex", 1, 0, 128, 124, 180},
                      PlacementCase{"TwoVerticesOnePolygon", 2, 1, 168, 180, 236},
                      PlacementCase{"FullMesh", 1332, 2520, 53368, 93684, 93740},
                      PlacementCase{"FullTables", 100001, 100001, 4000128, 5600140, 5600196}),
    testing::CaseName());

// Vertex 1331 is the last of a full mesh: 88 + 1331 * 40 = 53328, and its end, 53368, is the first
// polygon's offset in FullMesh above.
TEST(VertexOffset, StepsFortyBytesFrom88) {
  EXPECT_EQ(VertexOffset(0), 88);
  EXPECT_EQ(VertexOffset(1), 128);
  EXPECT_EQ(VertexOffset(1331), 53328);
}

}  // namespace
}  // namespace skyloom::btg
