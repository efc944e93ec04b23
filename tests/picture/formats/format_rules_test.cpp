/*
 * Bodies of the two parameterised suites that the format tests instantiate with their own cases.
 * Both write the bytes a case makes to a temporary file and load it; one then compares chosen
 * pixels, the other the kind and exact wording of the refusal.
 */
#include "tests/picture/formats/format_rules_test.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/picture_fixtures.h"

namespace skyloom::picture {

using testing::FixtureFolder;

TEST_P(FormatRuleTest, ShowsTheStatedPixels) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  // The expected points are given in this 640 x 480 area, not in the source picture's own size.
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  for (const StatedPixel& probe : GetParam().expected) {
    EXPECT_EQ(ImageOf(result.picture).pixel(probe.point), probe.colour)
        << "at " << probe.point.x() << ", " << probe.point.y() << ": " << std::hex
        << ImageOf(result.picture).pixel(probe.point) << " instead of " << probe.colour;
  }
}

TEST_P(RefusalTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  // Must stop the test here, since the lines below dereference the error.
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, GetParam().failure);
  EXPECT_EQ(result.error->reason.toStdString(), GetParam().reason);
}

}  // namespace skyloom::picture
