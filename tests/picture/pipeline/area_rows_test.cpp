#include "picture/pipeline/area_rows.h"

#include <gtest/gtest.h>

#include <QImageIOHandler>
#include <QSize>

#include <span>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// The stored rows made for area rows 0, 5 and 479 asked for, and, where given, area columns 0, 5 and
// 639, as each transformation stores them.
struct StoredRowsCase {
  const char* name;
  Transformation transformation;
  PixelSize stored;
  bool columns_named;
  std::vector<int> made;  // empty: every row
};
SKYLOOM_PRINT_CASE_BY_NAME(StoredRowsCase)

class StoredRowsTest : public ::testing::TestWithParam<StoredRowsCase> {};

TEST_P(StoredRowsTest, AreTheRowsThatTurnIntoWhatIsAskedFor) {
  const StoredRowsCase& param = GetParam();
  const int asked_rows[] = {0, 5, 479, 480, -1};
  const int asked_columns[] = {0, 5, 639, 640, -1};
  const AreaSamples samples(asked_rows, param.columns_named ? std::span<const int>(asked_columns)
                                                           : std::span<const int>());
  const TargetRows rows = StoredRowsToMake(param.stored, param.transformation, &samples);
  ASSERT_EQ(rows.AreAll(), param.made.empty());
  if (rows.AreAll()) return;
  std::vector<int> made;
  for (int row = 0; row < param.stored.height(); ++row) {
    if (rows.Has(row)) made.push_back(row);
  }
  EXPECT_EQ(made, param.made);
}

using Turn = Transformation;
INSTANTIATE_TEST_SUITE_P(
    Transformations, StoredRowsTest,
    ::testing::Values(
        StoredRowsCase{"Upright", Turn::kNone, PixelSize(640, 480), false, {0, 5, 479}},
        StoredRowsCase{"MirroredLeftToRight", Turn::kMirror, PixelSize(640, 480), false, {0, 5, 479}},
        // Stored row 474 is area row 5 once flipped.
        StoredRowsCase{"MirroredTopToBottom", Turn::kFlip, PixelSize(640, 480), false, {0, 474, 479}},
        StoredRowsCase{"HalfTurn", Turn::kRotate180, PixelSize(640, 480), true, {0, 474, 479}},
        // Area rows are stored columns: without the columns read, every stored row may hold some of them.
        StoredRowsCase{"QuarterTurnWithoutColumns", Turn::kRotate90, PixelSize(480, 640), false, {}},
        // Turned a quarter clockwise, the bottom stored row becomes the left area column, so area column 5
        // is stored row 634; mirrored top to bottom first (transposed), the top one is, and it is row 5.
        StoredRowsCase{"QuarterTurn", Turn::kRotate90, PixelSize(480, 640), true, {0, 634, 639}},
        StoredRowsCase{"Transversed", Turn::kMirrorAndRotate90, PixelSize(480, 640), true, {0, 634, 639}},
        StoredRowsCase{"Transposed", Turn::kFlipAndRotate90, PixelSize(480, 640), true, {0, 5, 639}},
        StoredRowsCase{"QuarterTurnBack", Turn::kRotate270, PixelSize(480, 640), true, {0, 5, 639}},
        // A picture stretched to another size is not the area picture.
        StoredRowsCase{"OtherSize", Turn::kNone, PixelSize(320, 240), false, {}},
        StoredRowsCase{"TurnedToTheUnturnedSize", Turn::kRotate90, PixelSize(640, 480), true, {}}),
    testing::CaseName());

TEST(AreaSamples, WithoutThemEveryRowIsMade) {
  EXPECT_TRUE(StoredRowsToMake(PixelSize(640, 480), Transformation::kNone, nullptr).AreAll());
}

}  // namespace
}  // namespace skyloom::picture
