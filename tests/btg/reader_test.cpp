/*
 * Checks the reader of background files against bytes made by the project's own writer. Each test
 * takes the bytes of a mesh, in most cases the square one, may overwrite a few at a known offset,
 * and serves them through a source that notices reads outside the data. Intact files must decode,
 * and rebuild to a mesh that writes the same bytes. Damaged files must give the exact kind, offset
 * and field of the problem, so the offsets in the tables hold only as long as the square mesh and
 * the file layout stay as they are.
 */
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "btg/reader.h"
#include "btg/records.h"
#include "mesh/mesh_store.h"
#include "tests/btg/mesh_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::btg {
namespace {

using Bytes = std::vector<std::byte>;

enum class Reads { kServed, kFailed };

// Serves `bytes` and records any read that would reach outside them, so an over-read shows
// even in a build without assertions. It can also fail every read, like a failing disk.
class WatchedSource final : public ByteSource {
 public:
  // Keeps a reference to the bytes, not a copy, so they must outlive the source and a temporary
  // must not be passed.
  explicit WatchedSource(const Bytes& bytes, Reads reads = Reads::kServed) : bytes_(bytes), reads_(reads) {}

  [[nodiscard]] std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
  [[nodiscard]] SourceStatus ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    // The sum is taken in 64 bits, so a large offset does not wrap round to a small one. A refused
    // read leaves the output untouched and sets a flag that stays set, which lets a test check it
    // once at the end.
    if (offset < 0 || offset + static_cast<std::int64_t>(out.size()) > Length()) {
      over_read = true;
      return SourceStatus::kFailed;
    }
    largest_read = std::max(largest_read, out.size());
    // Comes after the bounds check, so a source that fails every read still tells an over-read
    // from an ordinary failure.
    if (reads_ == Reads::kFailed) return SourceStatus::kFailed;
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return SourceStatus::kDone;
  }

  bool over_read = false;
  std::size_t largest_read = 0;

 private:
  const Bytes& bytes_;
  Reads reads_;
};

// Overwrites four bytes in place, lowest byte first, whatever the byte order of the machine. For
// example 640, which is 0x280, becomes 80 02 00 00. Going through an unsigned value keeps the
// shifts well defined for negatives: -1 becomes four FF bytes. The offset plus 4 must lie within
// the bytes.
void PutLong(Bytes& bytes, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t k = 0; k < 4; ++k) bytes[offset + k] = static_cast<std::byte>((bits >> (8 * k)) & 0xFFu);
}

// Copies the exact bit pattern, so -0.0 and a NaN reach the file as they are, which the value
// cases need.
void PutDouble(Bytes& bytes, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t k = 0; k < 8; ++k) bytes[offset + k] = static_cast<std::byte>((bits >> (8 * k)) & 0xFFu);
}

void PutSingle(Bytes& bytes, std::size_t offset, float value) {
  PutLong(bytes, offset, std::bit_cast<std::int32_t>(value));
}

// The square mesh: 4 vertices at 88, 128, 168, 208; polygons at 248 and 264; the trailer at 276
// (LightX 284, LightY 292, LightR 300, ..., BackAL 328); 332 bytes.
Bytes SquareFile() {
  // The length is 140 + 40 x 4 + 16 x 2 = 332. Vertices take 40 bytes each from 88 and polygons 16
  // each from 248, but the trailer starts 4 bytes before the last polygon record would end: 88 +
  // 160 + 32 - 4 = 276.
  auto store = std::make_unique<mesh::MeshStore>();
  testing::FillSquareMesh(*store);
  return testing::BackgroundBytes(*store);
}

TEST(BtgReader, SquareMeshIsValidAndReadsBackAsWritten) {
  const Bytes bytes = SquareFile();
  // Guards the offsets used throughout these tests; if the layout or the fixture changes, this
  // stops first.
  ASSERT_EQ(bytes.size(), 332u);
  WatchedSource source(bytes);
  const ReadResult result = ReadBackground(source);
  ASSERT_TRUE(result.Valid()) << result.problem->field << ": " << result.problem->reason;
  const BackgroundFile& file = *result.file;
  EXPECT_EQ(file.length, 332);
  EXPECT_EQ(file.VertexCount(), 4);
  EXPECT_EQ(file.PolygonCount(), 2);
  EXPECT_EQ(file.header.At0, 1536);
  EXPECT_EQ(file.header.At28, 635);
  EXPECT_EQ(file.header.At60, 255);
  EXPECT_EQ(file.header.Zoom, 0.5F);
  ASSERT_EQ(file.vertices.size(), 4u);
  // The values stand in the order X, Y, R, G, B, AL, BR, so this is the green corner at (20, 0).
  EXPECT_EQ(file.vertices[1], (BtgVertex{20.0, 0.0, 0, 255, 0, 255, 255}));
  EXPECT_EQ(file.vertices[3], (BtgVertex{20.0, 10.0, 255, 255, 255, 255, 255}));
  ASSERT_EQ(file.polygons.size(), 2u);
  EXPECT_EQ(file.polygons[1], (BtgPolygon{2, 1, 3}));
  EXPECT_EQ(file.trailer, (BtgTrailer{100.0, 100.0, 100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_FALSE(source.over_read);
}

// With no records the trailer starts at 88 - 4 = 84 and its 56 bytes end at 140, so an empty mesh
// is still a complete file and not a layout problem.
TEST(BtgReader, EmptyMeshIsTheValid140ByteFile) {
  const auto store = std::make_unique<mesh::MeshStore>();
  const Bytes bytes = testing::BackgroundBytes(*store);
  WatchedSource source(bytes);
  const ReadResult result = ReadBackground(source);
  ASSERT_TRUE(result.Valid());
  EXPECT_EQ(result.file->length, 140);
  EXPECT_TRUE(result.file->vertices.empty());
  EXPECT_TRUE(result.file->polygons.empty());
}

TEST(BtgReader, RebuiltMeshIsWrittenAsTheSameBytes) {
  const Bytes bytes = SquareFile();
  WatchedSource source(bytes);
  const ReadResult result = ReadBackground(source);
  ASSERT_TRUE(result.Valid());
  auto store = std::make_unique<mesh::MeshStore>();
  ASSERT_TRUE(RebuildMesh(*result.file, *store));
  EXPECT_EQ(store->VertexCount, 4);
  EXPECT_EQ(store->PolygonCount, 2);
  // Comparing the written bytes covers each field the writer puts out, without listing them here.
  EXPECT_EQ(testing::BackgroundBytes(*store), bytes);
}

TEST(BtgReader, MeshWithFractionalCoordinatesIsNotRebuilt) {
  Bytes bytes = SquareFile();
  // Offset 128 is the X of vertex 1, which was 20.
  PutDouble(bytes, 128, 20.5);
  WatchedSource source(bytes);
  const ReadResult result = ReadBackground(source);
  // Not Valid(), because the fraction is itself a value problem; the file is decoded all the same,
  // and it is RebuildMesh that has to refuse it.
  ASSERT_TRUE(result.file.has_value());
  auto store = std::make_unique<mesh::MeshStore>();
  // A count that the file does not have, so the last check shows that a refused rebuild leaves the
  // store's count alone.
  store->VertexCount = 7;
  EXPECT_FALSE(RebuildMesh(*result.file, *store));
  EXPECT_EQ(store->VertexCount, 7);
}

TEST(BtgReader, FailingSourceIsReportedAsUnreadable) {
  const Bytes bytes = SquareFile();
  WatchedSource source(bytes, Reads::kFailed);
  const ReadResult result = ReadBackground(source);
  ASSERT_TRUE(result.problem.has_value());
  EXPECT_EQ(result.problem->kind, ProblemKind::kCannotRead);
  // Nothing could be read, so there must be no half-filled file beside the problem.
  EXPECT_FALSE(result.file.has_value());
}

// One change to the square file and the first problem it must lead to. The damage function may
// change bytes in place or alter the length, and it runs on a fresh copy for each case.
struct DamageCase {
  std::string name;
  std::function<void(Bytes&)> damage;
  ProblemKind kind;
  std::int64_t offset;
  std::string field;
  // Matched as a substring, so a row can pin the telling numbers without the full sentence.
  std::string reason_part;  // a part of the reason that must be there
};
SKYLOOM_PRINT_CASE_BY_NAME(DamageCase)

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, NamesTheFirstBadOffsetAndFieldWithoutReadingOutside) {
  const DamageCase& row = GetParam();
  Bytes bytes = SquareFile();
  row.damage(bytes);
  WatchedSource source(bytes);
  const ReadResult result = ReadBackground(source);
  ASSERT_TRUE(result.problem.has_value());
  EXPECT_EQ(result.problem->kind, row.kind);
  EXPECT_EQ(result.problem->offset, row.offset);
  EXPECT_EQ(result.problem->field, row.field);
  EXPECT_NE(result.problem->reason.find(row.reason_part), std::string::npos) << result.problem->reason;
  // A file whose records cannot all be placed is never decoded; one with an odd value is.
  EXPECT_EQ(result.file.has_value(), row.kind == ProblemKind::kValue);
  EXPECT_FALSE(source.over_read);
  EXPECT_LE(source.largest_read, bytes.size());
}

constexpr auto kLayout = ProblemKind::kLayout;
constexpr auto kValue = ProblemKind::kValue;

// When the length is wrong, the offset is the first byte missing or the first one too many, and
// the field is what the counts place there. Cut at 200, the file ends 32 bytes into vertex 2,
// which starts at 168, and that is its BR. With the vertex count raised to 5 the trailer would
// start at 316, so the end at 332 falls 16 bytes into it, on LightY. A bad count or corner is
// reported at its own offset instead.
INSTANTIATE_TEST_SUITE_P(
    Layout, DamagedFile,
    ::testing::Values(
        DamageCase{"Empty", [](Bytes& b) { b.clear(); }, kLayout, 0, "header Long at 0", "the file is empty"},
        DamageCase{"EndsInsideTheHeader", [](Bytes& b) { b.resize(30); }, kLayout, 30, "header Long at 28",
                   "ends inside the header, after 30 bytes"},
        DamageCase{"EndsInsideAVertex", [](Bytes& b) { b.resize(200); }, kLayout, 200, "BR of vertex 2",
                   "4 vertices and 2 polygons need 332 bytes"},
        DamageCase{"LastByteMissing", [](Bytes& b) { b.pop_back(); }, kLayout, 331, "BackAL", "after 331 bytes"},
        DamageCase{"ByteAfterTheTrailer", [](Bytes& b) { b.push_back(std::byte{0}); }, kLayout, 332,
                   "bytes after the trailer", "goes on to 333 bytes"},
        DamageCase{"VertexCountOneTooMany", [](Bytes& b) { PutLong(b, 4, 5); }, kLayout, 332, "LightY",
                   "5 vertices and 2 polygons need 372 bytes"},
        DamageCase{"PolygonCountOneTooFew", [](Bytes& b) { PutLong(b, 12, 1); }, kLayout, 316,
                   "bytes after the trailer", "4 vertices and 1 polygon need 316 bytes"},
        DamageCase{"NegativePolygonCount", [](Bytes& b) { PutLong(b, 12, -1); }, kLayout, 12, "Polygons",
                   "holds -1, not a number of records"},
        DamageCase{"MoreVerticesThanTheTablesHold", [](Bytes& b) { PutLong(b, 4, 100002); }, kLayout, 4,
                   "Vertices", "more than the 100001 vertex records"},
        // 140 + 40 x 4 + 16 x (2 + 2^28) is 332 in 32-bit arithmetic.
        DamageCase{"PolygonCountWrappingToTheLength", [](Bytes& b) { PutLong(b, 12, 2 + (1 << 28)); }, kLayout, 12,
                   "Polygons", "holds 268435458, more than"},
        // 40 x (4 + 2^29) is 160 in 32-bit arithmetic.
        DamageCase{"VertexCountWrappingToTheLength", [](Bytes& b) { PutLong(b, 4, 4 + (1 << 29)); }, kLayout, 4,
                   "Vertices", "holds 536870916, more than"},
        DamageCase{"HugeCountsInAShortFile",
                   [](Bytes& b) {
                     // Both counts are the largest allowed, so the file's length is what gives
                     // them away: 140 + 56 x 100001 = 5600196 bytes needed. Vertex 6 starts at 88
                     // + 6 x 40 = 328, so the end at 332 cuts its X in half.
                     PutLong(b, 4, 100001);
                     PutLong(b, 12, 100001);
                   },
                   kLayout, 332, "X of vertex 6", "need 5600196 bytes"},
        DamageCase{"CornerPastTheLastVertex", [](Bytes& b) { PutLong(b, 272, 4); }, kLayout, 272, "V2 of polygon 1",
                   "holds 4, not one of the file's vertices 0 to 3"},
        DamageCase{"NegativeCorner", [](Bytes& b) { PutLong(b, 248, -1); }, kLayout, 248, "V0 of polygon 0",
                   "holds -1"},
        DamageCase{"LayoutProblemBeforeAnEarlierValueProblem",
                   [](Bytes& b) {
                     // Zoom at 24 comes earlier in the file, yet the corner at 272 must be the one
                     // reported: layout problems go before value problems whatever their offsets.
                     PutSingle(b, 24, 2.0F);
                     PutLong(b, 272, 9);
                   },
                   kLayout, 272, "V2 of polygon 1", "holds 9"}),
    testing::CaseName());

// These files can be laid out in full, so each is decoded and still carries a problem. For an
// unassigned range the field names the whole range while the offset names the one byte that is not
// zero, such as 40 within 36 to 47. Negative zero has a row of its own because it compares equal
// to 0.0, so a plain comparison or a whole-number check would let it through.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedFile,
    ::testing::Values(
        DamageCase{"HeaderFixedField", [](Bytes& b) { PutLong(b, 28, 640); }, kValue, 28, "header Long at 28",
                   "holds 640; Skyloom writes 635"},
        DamageCase{"Zoom", [](Bytes& b) { PutSingle(b, 24, 1.0F); }, kValue, 24, "Zoom",
                   "holds 1; Skyloom writes 0.5"},
        DamageCase{"UnassignedHeaderByte", [](Bytes& b) { b[40] = std::byte{7}; }, kValue, 40,
                   "unassigned header bytes 36 to 47", "holds 0x07 where every byte is zero"},
        DamageCase{"ByteBetweenHeaderAndVertices", [](Bytes& b) { b[70] = std::byte{0xFF}; }, kValue, 70,
                   "unassigned bytes 64 to 87", "holds 0xFF"},
        DamageCase{"FractionalX", [](Bytes& b) { PutDouble(b, 128, 20.5); }, kValue, 128, "X of vertex 1",
                   "holds 20.5, not a whole number of pixels"},
        DamageCase{"YNotANumber", [](Bytes& b) { PutDouble(b, 176, std::numeric_limits<double>::quiet_NaN()); },
                   kValue, 176, "Y of vertex 2", "not a whole number"},
        DamageCase{"XBeyondALong", [](Bytes& b) { PutDouble(b, 168, 1e10); }, kValue, 168, "X of vertex 2",
                   "holds 1e+10, beyond the range of a Long"},
        DamageCase{"NegativeZeroX", [](Bytes& b) { PutDouble(b, 88, -0.0); }, kValue, 88, "X of vertex 0",
                   "holds -0"},
        DamageCase{"ColourAbove255", [](Bytes& b) { PutLong(b, 228, 256); }, kValue, 228, "G of vertex 3",
                   "holds 256, outside 0 to 255"},
        DamageCase{"NegativeAL", [](Bytes& b) { PutLong(b, 116, -1); }, kValue, 116, "AL of vertex 0",
                   "holds -1, outside 0 to 255"},
        DamageCase{"VertexTail", [](Bytes& b) { b[125] = std::byte{1}; }, kValue, 125, "unassigned bytes of vertex 0",
                   "holds 0x01"},
        DamageCase{"PolygonTail", [](Bytes& b) { b[262] = std::byte{1}; }, kValue, 262,
                   "unassigned bytes of polygon 0", "holds 0x01"},
        // The trailer starts over the last polygon's tail; the trailer names those bytes.
        DamageCase{"LastPolygonTailUnderTheTrailer", [](Bytes& b) { b[277] = std::byte{2}; }, kValue, 277,
                   "unassigned trailer bytes 0 to 7", "holds 0x02"},
        DamageCase{"LightX", [](Bytes& b) { PutDouble(b, 284, 50.0); }, kValue, 284, "LightX",
                   "holds 50; Skyloom writes 100"},
        DamageCase{"BackAL", [](Bytes& b) { PutLong(b, 328, 99); }, kValue, 328, "BackAL",
                   "holds 99; Skyloom writes 100"},
        DamageCase{"FirstOfTwoValueProblems",
                   [](Bytes& b) {
                     // The later offset is damaged first, to make plain that the report follows
                     // the place in the file: 28 comes before 328.
                     PutLong(b, 328, 99);
                     PutLong(b, 28, 640);
                   },
                   kValue, 28, "header Long at 28", "holds 640"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::btg
