/*
 * Checks which stored rows of a picture StoredRowsToMake selects when only some rows of the 640 x
 * 480 area are wanted. The wanted rows are not passed to it: an AreaRowsScope puts them in force
 * for as long as it lives, and the function picks them up from there. The parameterised test goes
 * through the transformations a picture may be stored with, and the last test covers nested scopes
 * and the state without one.
 */
#include "picture/area_rows.h"

#include <gtest/gtest.h>

#include <QImageIOHandler>
#include <QSize>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using skyloom::testing::CaseName;

// The stored rows made for area rows 0, 5 and 479 asked for, as each transformation stores them.
struct StoredRowsCase {
  const char* name;
  QImageIOHandler::Transformations transformation;
  QSize stored;
  std::vector<int> made;  // empty: every row
};
SKYLOOM_PRINT_CASE_BY_NAME(StoredRowsCase)

class StoredRowsTest : public ::testing::TestWithParam<StoredRowsCase> {};

TEST_P(StoredRowsTest, AreTheRowsThatTurnIntoTheAreaRowsAskedFor) {
  const StoredRowsCase& param = GetParam();
  // Rows 480 and -1 lie outside the area's 480 rows. They must be ignored without disturbing the
  // others.
  const int asked[] = {0, 5, 479, 480, -1};
  const AreaRowsScope scope(asked);
  const TargetRows rows = StoredRowsToMake(param.stored, param.transformation);
  // An empty list in the case stands for all rows, so this has to be settled before single rows
  // are compared.
  ASSERT_EQ(rows.AreAll(), param.made.empty());
  if (rows.AreAll()) return;
  std::vector<int> made;
  for (int row = 0; row < param.stored.height(); ++row) {
    if (rows.Has(row)) made.push_back(row);
  }
  EXPECT_EQ(made, param.made);
}

// A vertical flip or a half turn maps row r to 479 - r, so 5 becomes 474 while 0 and 479 change
// places. Mirroring left to right keeps every row where it is.
INSTANTIATE_TEST_SUITE_P(
    Transformations, StoredRowsTest,
    ::testing::Values(StoredRowsCase{"Upright", QImageIOHandler::TransformationNone, QSize(640, 480), {0, 5, 479}},
                      StoredRowsCase{"MirroredLeftToRight", QImageIOHandler::TransformationMirror, QSize(640, 480),
                                     {0, 5, 479}},
                      // Stored row 474 is area row 5 once flipped.
                      StoredRowsCase{"MirroredTopToBottom", QImageIOHandler::TransformationFlip, QSize(640, 480),
                                     {0, 474, 479}},
                      StoredRowsCase{"HalfTurn", QImageIOHandler::TransformationRotate180, QSize(640, 480), {0, 474, 479}},
                      // Area rows are stored columns: every stored row holds some of them.
                      StoredRowsCase{"QuarterTurn", QImageIOHandler::TransformationRotate90, QSize(480, 640), {}},
                      StoredRowsCase{"Transposed", QImageIOHandler::TransformationFlipAndRotate90, QSize(480, 640), {}},
                      // A picture stretched to another size is not the area picture.
                      StoredRowsCase{"OtherSize", QImageIOHandler::TransformationNone, QSize(320, 240), {}}),
    CaseName{});

TEST(AreaRowsScope, TheInnermostIsInForceAndEveryRowOutsideAll) {
  const auto made_count = [] {
    // The size and transformation are those of an upright area picture, so the count depends only
    // on the scope in force.
    const TargetRows rows = StoredRowsToMake(QSize(640, 480), QImageIOHandler::TransformationNone);
    // Stands for no restriction, which a count of 480 would not tell apart from a scope that lists
    // every row.
    if (rows.AreAll()) return -1;
    int count = 0;
    for (int row = 0; row < 480; ++row) count += rows.Has(row) ? 1 : 0;
    return count;
  };
  EXPECT_EQ(made_count(), -1);
  EXPECT_EQ(AreaRowsScope::Current(), nullptr);
  {
    const int outer_rows[] = {1, 2, 3};
    const AreaRowsScope outer(outer_rows);
    EXPECT_EQ(made_count(), 3);
    {
      const int inner_rows[] = {7};
      const AreaRowsScope inner(inner_rows);
      // The inner scope replaces the outer one instead of adding to it: the count is 1, not 4.
      EXPECT_EQ(made_count(), 1);
    }
    // Leaving the inner block destroys its scope, which must bring the outer rows back into force.
    EXPECT_EQ(made_count(), 3);
  }
  EXPECT_EQ(made_count(), -1);
}

}  // namespace
}  // namespace skyloom::picture
