/*
 * Builds HEIF files in memory and checks how a picture stored as a grid of tiles is read from its
 * boxes and then decoded. Tiles are encoded, wrapped into a file with chosen properties or damage,
 * and handed either to the box reader alone or to the whole decoder. Where a file decodes, the
 * tile-row route is compared with libheif's decode of the same bytes, so libheif serves as the
 * reference. Files the box reader declines must still decode or be refused just as libheif would
 * do it. The last tests assemble bare boxes by hand to check how list lengths are counted. Encoded
 * tiles are kept in function-local statics and shared between tests.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/formats/heif/heif_decoder.h"
#include "picture/formats/heif/heif_grid_reader.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/heif_grid_writer.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::CodedPicture;
using testing::Compression;
using testing::GridDamage;
using testing::GridFile;
using testing::HeifCodec;

// The span borrows the array's memory and copies nothing, so the array must outlive every use of
// the span. A temporary array lasts only to the end of the full expression it is passed in.
std::span<const unsigned char> Bytes(const QByteArray& data) {
  return {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())};
}

// Six flat tiles of 64 x 64, each its own colour with distinct channels, coded losslessly; stretched to
// the area, a channel may come out 1 lower.
constexpr QRgb kTileColours[] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAA3311, 0xFF22CC44, 0xFF5511EE};

// Encoded on the first call and shared by every later one. The order follows kTileColours, so the
// tile at an index shows the colour at that index, which the corner and probe tests depend on. A
// test that needs altered tiles takes a copy.
const std::vector<CodedPicture>& ColouredTiles() {
  static const std::vector<CodedPicture> tiles = [] {
    std::vector<CodedPicture> coded;
    for (const QRgb colour : kTileColours) {
      QImage tile(64, 64, QImage::Format_RGB32);
      tile.fill(colour);
      coded.push_back(testing::CodedPrimary(testing::EncodeHeif(tile, HeifCodec::kHevc, Compression::kLossless)));
    }
    return coded;
  }();
  return tiles;
}

// The six tiles as 3 columns and 2 rows, the output 150 x 100 cutting the last column to 22 pixels and the
// last row to 36.
GridFile ThreeByTwo() {
  GridFile grid;
  grid.columns = 3;
  grid.rows = 2;
  grid.size = QSize(150, 100);
  return grid;
}

// With the defaults this is a sound file. The order of the properties matters, because turns and
// mirrors are composed in the order they are listed.
QByteArray ColouredGrid(const std::vector<QByteArray>& properties = {}, GridDamage damage = GridDamage::kNone) {
  GridFile grid = ThreeByTwo();
  grid.properties = properties;
  grid.damage = damage;
  return testing::WriteHeifGrid(ColouredTiles(), grid);
}

// The same 3 by 2 layout as the coloured grid, since 150 x 100 needs three tiles of 64 across and
// two down, but coded as AV1, which the box reader declines.
QByteArray Av1Grid() {
  static const QByteArray grid =
      testing::EncodeHeifGrid(testing::SmoothPhoto(150, 100), QSize(64, 64), HeifCodec::kAv1, Compression::kLossy);
  return grid;
}

// The file is held in a variable so that its bytes are still there when the tiles' extents are
// compared below.
TEST(HeifGridReaderTest, ReadsTheLayoutAndTheTilesBytes) {
  const QByteArray file = ColouredGrid();
  const std::optional<HeifGrid> grid = ReadHeifGrid(Bytes(file));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 3);
  EXPECT_EQ(grid->rows, 2);
  EXPECT_EQ(grid->width, 150);
  EXPECT_EQ(grid->height, 100);
  EXPECT_EQ(grid->tile_width, 64);
  EXPECT_EQ(grid->tile_height, 64);
  // Coded losslessly from RGB, the tiles are 4:4:4.
  EXPECT_EQ(grid->chroma_format, 3);
  EXPECT_EQ(grid->upright, Transformation::kNone);
  ASSERT_EQ(grid->tiles.size(), 6u);
  for (std::size_t index = 0; index < 6; ++index) {
    const HeifGrid::Tile& tile = grid->tiles[index];
    // Each tile's coded bytes are expected in one unbroken extent, and in row order, which is the
    // order of ColouredTiles().
    ASSERT_EQ(tile.extents.size(), 1u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(tile.extents[0].data()), qsizetype(tile.extents[0].size())),
              ColouredTiles()[index].coded)
        << "tile " << index;
    ASSERT_FALSE(tile.decoder_configuration.empty());
    // The configuration is kept with its box header: the first four bytes are the box size, and
    // the type follows them.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(tile.decoder_configuration.data()), 4 + 4).mid(4), "hvcC");
  }
}

// The properties put on the grid, in file order, and the single transformation that must come out
// of them.
struct TransformationCase {
  std::string name;
  std::vector<QByteArray> properties;
  Transformation upright;
};
SKYLOOM_PRINT_CASE_BY_NAME(TransformationCase)

class HeifGridTransformationTest : public ::testing::TestWithParam<TransformationCase> {};

// The file is a temporary that is gone after the next line; only the composed transformation is
// looked at afterwards.
TEST_P(HeifGridTransformationTest, ComposesTurnsAndMirrorsInOrder) {
  const std::optional<HeifGrid> grid = ReadHeifGrid(Bytes(ColouredGrid(GetParam().properties)));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->upright, GetParam().upright);
}

using testing::ImirBox;
using testing::IrotBox;
// irot counts quarter turns anticlockwise while the result is named by clockwise ones, so 1
// becomes kRotate270 and 3 becomes kRotate90. The last two cases hold the same pair of properties
// in opposite orders and must differ. Turning anticlockwise and then mirroring equals mirroring
// and then turning clockwise, hence kMirrorAndRotate90 for the first of them.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, HeifGridTransformationTest,
    ::testing::Values(
        TransformationCase{"QuarterAnticlockwise", {IrotBox(1)}, Transformation::kRotate270},
        TransformationCase{"HalfTurn", {IrotBox(2)}, Transformation::kRotate180},
        TransformationCase{"QuarterClockwise", {IrotBox(3)}, Transformation::kRotate90},
        TransformationCase{"TopAndBottomExchanged", {ImirBox(0)}, Transformation::kFlip},
        TransformationCase{"LeftAndRightExchanged", {ImirBox(1)}, Transformation::kMirror},
        // Turned a quarter anticlockwise, then left and right exchanged: the transverse; the other way
        // round, the transpose.
        TransformationCase{"TurnThenMirror", {IrotBox(1), ImirBox(1)},
                           Transformation::kMirrorAndRotate90},
        TransformationCase{"MirrorThenTurn", {ImirBox(1), IrotBox(1)},
                           Transformation::kFlipAndRotate90}),
    testing::CaseName());

// The file is made by a function so that encoding waits until the test body runs; parameter values
// themselves are built before any test starts.
struct FallbackCase {
  std::string name;
  std::function<QByteArray()> make;
};
SKYLOOM_PRINT_CASE_BY_NAME(FallbackCase)

class HeifGridFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

// Files that the tile rows do not take, left to libheif's whole decode.
TEST_P(HeifGridFallbackTest, IsNotReadAsATileGrid) { EXPECT_FALSE(ReadHeifGrid(Bytes(GetParam().make()))); }

// A clean aperture property: 'clap' and eight 32-bit fields.
QByteArray ClapBox() {
  // The size 0x28 is 40: 8 bytes of header and eight fields of 4. The length is passed because the
  // literal starts with zero bytes, and the literal is split because the c of clap would otherwise
  // be read as part of the hex escape.
  QByteArray box("\0\0\0\x28" "clap", 8);
  for (int field = 0; field < 8; ++field) box += QByteArray("\0\0\0\1", 4);
  return box;
}

// Changes only the output size the grid states. The tiles still cover 3 x 64 = 192 by 2 x 64 = 128
// pixels, whatever size is given.
GridFile ResizedThreeByTwo(QSize size) {
  GridFile grid = ThreeByTwo();
  grid.size = size;
  return grid;
}

// The six tiles with the second one's size property claiming 64 x 32.
std::vector<CodedPicture> TilesOfTwoSizes() {
  // A copy, since the shared tiles must stay as they are for the other tests.
  std::vector<CodedPicture> tiles = ColouredTiles();
  for (QByteArray& property : tiles[1].properties) {
    // An ispe box holds its size, type, version with flags, width and height in 4 bytes each, so
    // the height fills bytes 16 to 19. Writing the lowest byte turns 64 into 32.
    if (property.mid(4, 4) == "ispe") property[19] = 32;
  }
  return tiles;
}

// A width of 193 is one pixel more than the 192 the tiles cover, and a width of 128 is filled by
// two columns, leaving the third unused; both are declined. The two cuts differ in place:
// chopped(200) drops the end of the file, while left(300) keeps just its first 300 bytes.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, HeifGridFallbackTest,
    ::testing::Values(
        FallbackCase{"SinglePicture",
                     [] { return testing::EncodeHeif(testing::SmoothPhoto(64, 64), HeifCodec::kHevc, Compression::kLossy); }},
        FallbackCase{"Av1Tiles", [] { return Av1Grid(); }},
        FallbackCase{"CleanAperture", [] { return ColouredGrid({ClapBox()}); }},
        FallbackCase{"AlphaPicture",
                     [] {
                       GridFile grid = ThreeByTwo();
                       grid.alpha = true;
                       return testing::WriteHeifGrid(ColouredTiles(), grid);
                     }},
        FallbackCase{"TileReferenceMissing", [] { return ColouredGrid({}, GridDamage::kTileReferenceMissing); }},
        FallbackCase{"TileCountNotRowsTimesColumns", [] { return ColouredGrid({}, GridDamage::kTileCountMismatch); }},
        FallbackCase{"TilesOfTwoSizes", [] { return testing::WriteHeifGrid(TilesOfTwoSizes(), ThreeByTwo()); }},
        FallbackCase{"TilesShortOfTheOutputSize",
                     [] { return testing::WriteHeifGrid(ColouredTiles(), ResizedThreeByTwo(QSize(193, 100))); }},
        FallbackCase{"AColumnToSpare",
                     [] { return testing::WriteHeifGrid(ColouredTiles(), ResizedThreeByTwo(QSize(128, 100))); }},
        FallbackCase{"CutInTheMiddleOfTheTiles", [] { return ColouredGrid().chopped(200); }},
        FallbackCase{"CutInTheMetaBox", [] { return ColouredGrid().left(300); }}),
    testing::CaseName());

// A refusal is recorded as a test failure and gives a null image. Two null images compare equal,
// so callers check the first result before comparing it with a second.
QImage Decoded(const QByteArray& file, HeifGrids grids) {
  DecodeOutcome decoded = DecodeHeif({Bytes(file), file.size(), {}}, grids);
  if (const auto* error = std::get_if<LoadError>(&decoded)) {
    ADD_FAILURE() << error->reason.toStdString();
    return {};
  }
  return ImageOf(std::get<DecodedPicture>(decoded).area);
}

// Corners are numbered by tile in the stored layout, 0 1 2 above 3 4 5, so an untouched picture
// has 0, 2, 3 and 5 at its corners.
struct CornerCase {
  std::string name;
  std::vector<QByteArray> properties;
  // The tile (0-5, row by row) whose colour shows at the area's top-left, top-right, bottom-left and
  // bottom-right corners once the picture is upright.
  int corners[4];
};
SKYLOOM_PRINT_CASE_BY_NAME(CornerCase)

class HeifGridCornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(HeifGridCornerTest, ShowsEachTilesColourUpright) {
  const QByteArray file = ColouredGrid(GetParam().properties);
  const QImage picture = Decoded(file, HeifGrids::kTileRows);
  ASSERT_EQ(picture.size(), QSize(kAreaWidth, kAreaHeight));
  // Each point lies 8 pixels in from both edges of the area. Even the narrowest tile part, 22 of
  // 150 pixels, covers about 70 of the 480 rows when the picture is turned, so every point falls
  // well inside one tile.
  const QPoint corners[] = {{8, 8}, {631, 8}, {8, 471}, {631, 471}};
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_LE(ChannelDistance(picture.pixel(corners[corner]), kTileColours[GetParam().corners[corner]]), 1)
        << "corner " << corner;
  }
  // libheif turns and mirrors the whole picture itself; the tile rows must show the same.
  EXPECT_EQ(picture, Decoded(file, HeifGrids::kWhole));
}

// For the last case, the anticlockwise turn gives 2, 5 above 0, 3, and exchanging left and right
// then gives 5, 2 above 3, 0. Mirroring first would give a different set of corners.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, HeifGridCornerTest,
    ::testing::Values(CornerCase{"Upright", {}, {0, 2, 3, 5}},
                      // The right edge comes to the top.
                      CornerCase{"TurnedAnticlockwise", {IrotBox(1)}, {2, 5, 0, 3}},
                      CornerCase{"TurnedClockwise", {IrotBox(3)}, {3, 0, 5, 2}},
                      CornerCase{"MirroredLeftToRight", {ImirBox(1)}, {2, 0, 5, 3}},
                      CornerCase{"MirroredTopToBottom", {ImirBox(0)}, {3, 5, 0, 2}},
                      CornerCase{"TurnedThenMirrored", {IrotBox(1), ImirBox(1)}, {5, 2, 3, 0}}),
    testing::CaseName());

TEST(HeifGridDecodeTest, CutsTheLastColumnAndRowAtTheOutputSize) {
  // 150 x 100 stretched to 640 x 480: the tiles' edges at x = 64 and 128 land at 273 and 546, the row edge
  // at y = 64 at 307; a wrongly cut tile would move them.
  const QImage picture = Decoded(ColouredGrid(), HeifGrids::kTileRows);
  ASSERT_FALSE(picture.isNull());
  // The probes sit about 3 pixels either side of each edge. One stored pixel spans 640 / 150 =
  // 4.27 columns or 480 / 100 = 4.8 rows, so an edge displaced by a single stored pixel already
  // puts a probe in the wrong tile.
  const struct {
    QPoint at;
    int tile;
  } probes[] = {{{270, 150}, 0}, {{276, 150}, 1}, {{543, 150}, 1}, {{549, 150}, 2},
                {{100, 304}, 0}, {{100, 310}, 3}, {{600, 310}, 5}, {{400, 479}, 4}};
  for (const auto& probe : probes) {
    EXPECT_LE(ChannelDistance(picture.pixel(probe.at), kTileColours[probe.tile]), 1)
        << probe.at.x() << ", " << probe.at.y();
  }
}

TEST(HeifGridDecodeTest, GivesLibheifsPixelsForAPhoto) {
  // A photo larger than the area, so that it is shrunk, in lossy 4:2:0 tiles as phones code them; the
  // output size cuts the last column and row.
  const QByteArray file = testing::EncodeHeifGrid(testing::SmoothPhoto(900, 700), QSize(128, 128), HeifCodec::kHevc,
                                                  Compression::kLossy, 80);
  // 1 stands for 4:2:0, as 3 does for 4:4:4. This confirms both that the box reader takes the file
  // and that its chroma is subsampled, without which the comparison below would show less.
  ASSERT_EQ(ReadHeifGrid(Bytes(file))->chroma_format, 1);
  const QImage by_tile_rows = Decoded(file, HeifGrids::kTileRows);
  ASSERT_FALSE(by_tile_rows.isNull());
  // Exact equality is fair although the coding is lossy, because both routes decode the same coded
  // bytes and so carry the same loss.
  EXPECT_EQ(by_tile_rows, Decoded(file, HeifGrids::kWhole));
}

// Asking for tile rows is only a preference: for a grid the box reader declines, the decoder must
// give the picture that the whole decode gives.
TEST(HeifGridDecodeTest, DecodesAFallbackWhole) {
  const QImage picture = Decoded(Av1Grid(), HeifGrids::kTileRows);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture, Decoded(Av1Grid(), HeifGrids::kWhole));
}

// The reason is compared in full and includes libheif's own wording, so a libheif that phrases an
// error differently fails these cases.
struct DamagedCase {
  std::string name;
  std::function<QByteArray()> make;
  LoadFailure failure;
  QString reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(DamagedCase)

class HeifGridDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

// Refused as libheif's whole decode refuses it, in the same words.
TEST_P(HeifGridDamagedTest, IsRefusedAsTheWholeDecodeRefusesIt) {
  const QByteArray file = GetParam().make();
  // Both routes must refuse the file with the same failure and text. The printed number tells
  // which route a mismatch came from.
  for (const HeifGrids grids : {HeifGrids::kTileRows, HeifGrids::kWhole}) {
    DecodeOutcome decoded = DecodeHeif({Bytes(file), file.size(), {}}, grids);
    ASSERT_TRUE(std::holds_alternative<LoadError>(decoded)) << int(grids);
    EXPECT_EQ(std::get<LoadError>(decoded).failure, GetParam().failure) << int(grids);
    EXPECT_EQ(std::get<LoadError>(decoded).reason.toStdString(), GetParam().reason.toStdString()) << int(grids);
  }
}

// 150 x 100 in tiles of 64 makes 2 rows of 3, the 2x3=6 that the tile count message below refers
// to.
QByteArray PhotoGrid(GridDamage damage) {
  return testing::EncodeHeifGrid(testing::NoiseImage(150, 100), QSize(64, 64), HeifCodec::kHevc, Compression::kLossy,
                                 90, {}, damage);
}

// The missing reference and the wrong tile count are also declined by the box reader, as the
// fallback cases show. Losing the last 300 bytes must be reported as kTruncated, apart from the
// kDamaged of the other cases.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, HeifGridDamagedTest,
    ::testing::Values(
        DamagedCase{"TileCutShort", [] { return PhotoGrid(GridDamage::kTileCutShort); }, LoadFailure::kDamaged,
                    "The HEIF data is damaged (Invalid input: Unspecified: NAL stream was rejected because a NAL unit "
                    "size is invalid.)"},
        DamagedCase{"TileReferenceMissing", [] { return PhotoGrid(GridDamage::kTileReferenceMissing); },
                    LoadFailure::kDamaged,
                    "The HEIF data is damaged (Invalid input: Missing grid images: Tile image ID=999 is not a proper "
                    "image.)"},
        DamagedCase{"TileCountNotRowsTimesColumns", [] { return PhotoGrid(GridDamage::kTileCountMismatch); },
                    LoadFailure::kDamaged,
                    "The HEIF data is damaged (Invalid input: Missing grid images: Tiled image with 2x3=6 tiles, but "
                    "only 5 tile images in file)"},
        DamagedCase{"Truncated", [] { return PhotoGrid(GridDamage::kNone).chopped(300); }, LoadFailure::kTruncated,
                    "The file is truncated: the HEIF data ends before the picture does"}),
    testing::CaseName());

// libheif reads every item before it can be asked anything, in time that grows with the square of their
// count: a grid of more than 4096 items (the tiles and the grid itself) is refused from its boxes first.
// The tiles' coded bytes are not HEVC, so a grid that passes the count is refused as damaged instead.
struct ItemCountCase {
  const char* name;
  int columns;
  int rows;
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(ItemCountCase)

class HeifItemCountTest : public ::testing::TestWithParam<ItemCountCase> {};

TEST_P(HeifItemCountTest, IsRefusedBeforeLibheifReadsTheItems) {
  CodedPicture tile = ColouredTiles()[0];
  // A four-byte length of 4 and then four bytes of data. The length argument of 8 keeps the zero
  // bytes, at which a plain string would end. The tile's properties remain those of a real one.
  tile.coded = QByteArray("\0\0\0\4\x26\x01\xAF\x00", 8);
  GridFile grid;
  grid.columns = GetParam().columns;
  grid.rows = GetParam().rows;
  // The output matches the tiles exactly, so the grid's layout gives no other ground for refusal.
  grid.size = QSize(64 * grid.columns, 64 * grid.rows);
  const QByteArray file =
      testing::WriteHeifGrid(std::vector<CodedPicture>(std::size_t(grid.columns * grid.rows), tile), grid);
  const DecodeOutcome decoded = DecodeHeif({Bytes(file), 0, {}});
  ASSERT_TRUE(std::holds_alternative<LoadError>(decoded));
  EXPECT_EQ(std::get<LoadError>(decoded).reason.toStdString(), GetParam().reason);
}

// 65 x 63 is 4095 tiles, 4096 items with the grid, which passes the count and fails only on the
// coded bytes. 64 x 64 is 4096 tiles, 4097 items, one too many.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, HeifItemCountTest,
    ::testing::Values(ItemCountCase{"AtTheLimit", 65, 63,
                                    "The HEIF data is damaged (its coded picture cannot be decoded)"},
                      ItemCountCase{"OneItemPastTheLimit", 64, 64,
                                    "The picture is too large: its HEIF data lists 4097 items, more than the 4096 "
                                    "allowed"}),
    testing::CaseName());

// Each list counted as its box states it, even where the file is cut short inside the box.
QByteArray TestBox(const char* type, const QByteArray& contents) {
  // The size is written big-endian and counts the 8 bytes of size and type as well, so 4 bytes of
  // contents give 0 0 0 12. The type must have four characters.
  QByteArray box;
  const auto size = quint32(contents.size() + 8);
  for (int shift = 24; shift >= 0; shift -= 8) box.append(char(size >> shift & 0xFF));
  return box + QByteArray(type, 4) + contents;
}
// Writes the lowest bytes of the value, highest first: Be(60000, 2) gives EA 60. Higher bits are
// dropped silently, so the width must suit the value.
QByteArray Be(std::uint64_t value, int bytes) {
  QByteArray out;
  for (int at = bytes - 1; at >= 0; --at) out.append(char(value >> (8 * at) & 0xFF));
  return out;
}
// The four zero bytes are the version and flags that a meta box carries ahead of its child boxes.
QByteArray MetaOf(const QByteArray& boxes) {
  return TestBox("ftyp", "heic\0\0\0\0mif1heic") + TestBox("meta", Be(0, 4) + boxes);
}

// Holds the bytes themselves, not a function that makes them, as these boxes are put together
// without an encoder.
struct ListCase {
  const char* name;
  QByteArray file;
  std::string list;
  std::uint64_t length;
};
SKYLOOM_PRINT_CASE_BY_NAME(ListCase)

class LongestHeifListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LongestHeifListTest, IsTheListItsBoxStates) {
  const HeifLongestList longest = LongestHeifList(Bytes(GetParam().file));
  EXPECT_EQ(longest.name, GetParam().list);
  EXPECT_EQ(longest.length, GetParam().length);
}

// Entries of version 2, numbered from 1: version, flags, item number, protection index, type and
// an empty name. Each takes 8 + 13 = 21 bytes, so cutting 10 off the end of the file lands inside
// the last one.
QByteArray InfeEntries(int count) {
  QByteArray entries;
  for (int id = 1; id <= count; ++id) {
    entries += TestBox("infe", Be(2, 1) + Be(0, 3) + Be(quint64(id), 2) + Be(0, 2) + "hvc1" + Be(0, 1));
  }
  return entries;
}

// Items are counted from the entries found, but locations and associations from the stated number,
// even with no entries after it. The width of that number depends on the version: iloc has 2 bytes
// in version 1 and 4 in version 2, iinf 2 in version 0 and 4 in version 1. Reference targets are
// added up over the boxes, 3000 + 2000 = 5000. With several lists the longest wins, 9 locations
// over 2 items.
INSTANTIATE_TEST_SUITE_P(
    HeifGrid, LongestHeifListTest,
    ::testing::Values(
        ListCase{"NoMetaBox", TestBox("ftyp", "heic\0\0\0\0mif1heic"), "items", 0},
        // The entries present count, not the count the box states.
        ListCase{"ItemInfoEntries", MetaOf(TestBox("iinf", Be(0, 4) + Be(2, 2) + InfeEntries(5))), "items", 5},
        ListCase{"ItemInfoVersionOne", MetaOf(TestBox("iinf", Be(1, 1) + Be(0, 3) + Be(9, 4) + InfeEntries(3))),
                 "items", 3},
        ListCase{"Locations", MetaOf(TestBox("iloc", Be(1, 1) + Be(0, 3) + Be(0x4400, 2) + Be(60000, 2))),
                 "item locations", 60000},
        ListCase{"LocationsVersionTwo", MetaOf(TestBox("iloc", Be(2, 1) + Be(0, 3) + Be(0x4400, 2) + Be(70000, 4))),
                 "item locations", 70000},
        ListCase{"PropertyAssociations",
                 MetaOf(TestBox("iprp", TestBox("ipco", {}) + TestBox("ipma", Be(0, 4) + Be(50000, 4)))),
                 "property associations", 50000},
        ListCase{"ReferenceTargets",
                 MetaOf(TestBox("iref", Be(0, 4) + TestBox("dimg", Be(1, 2) + Be(3000, 2)) +
                                            TestBox("thmb", Be(2, 2) + Be(2000, 2)))),
                 "item references", 5000},
        // Cut short inside the last entry: every entry still counts, the one cut short too.
        ListCase{"CutInsideItemInfo", MetaOf(TestBox("iinf", Be(0, 4) + Be(7, 2) + InfeEntries(7))).chopped(10),
                 "items", 7},
        ListCase{"LongestOfSeveral",
                 MetaOf(TestBox("iinf", Be(0, 4) + Be(2, 2) + InfeEntries(2)) +
                        TestBox("iloc", Be(1, 1) + Be(0, 3) + Be(0x4400, 2) + Be(9, 2))),
                 "item locations", 9}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
