/*
 * Holds the test bodies that each library-decoded format runs with its own case rows. A row
 * supplies an encoder or a maker of bad bytes; the test writes the result to a fixture folder,
 * loads it with LoadPicture and checks either sample pixels of the 640x480 area or the reported
 * failure. Samples lie away from the quadrant borders, where resampling mixes colours, and are
 * compared within a tolerance.
 */
#include "tests/picture/formats/library_formats_test.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/picture_fixtures.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Describe;
using testing::FixtureFolder;
using testing::kBottomLeft;
using testing::kBottomRight;
using testing::kTopLeft;
using testing::kTopRight;
using testing::QuadrantColor;

// The quadrant picture's colours at the middle of each quarter of the area and near its corners.
const std::vector<Probe> kQuadrantProbes = {
    {160, 120, kTopLeft},  {480, 120, kTopRight}, {160, 360, kBottomLeft}, {480, 360, kBottomRight},
    {2, 2, kTopLeft},      {637, 2, kTopRight},   {2, 477, kBottomLeft},   {637, 477, kBottomRight},
};

}  // namespace

// The length is rounded towards zero: a share of 0.6 keeps 600 of 1000 bytes and 60 of 101.
QByteArray CutTo(const QByteArray& bytes, double share) { return bytes.left(qsizetype(bytes.size() * share)); }

// Inverts eight bytes, beginning offset bytes after the start of the marker's first occurrence.
// The marker must occur in the data with enough bytes behind it, and cannot contain a zero byte,
// as it is passed as a C string. The array is taken by value, so the caller's copy stays whole.
QByteArray Damaged(QByteArray bytes, const char* marker, qsizetype offset) {
  const qsizetype start = bytes.indexOf(marker) + offset;
  for (qsizetype at = start; at < start + 8; ++at) bytes[at] = char(~bytes[at]);
  return bytes;
}

TEST_P(SampleColourTest, QuadrantsKeepTheirColours) {
  FixtureFolder folder;
  const ColourCase& row = GetParam();
  const QImage quadrants = testing::QuadrantImage(row.size.width(), row.size.height());
  const LoadResult result = LoadPicture(folder.Write("quadrants", row.encode(quadrants, 1)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // Checked before any pixel is read, since probes as far out as (637, 477) need the full area.
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  EXPECT_EQ(ImageOf(result.picture).format(), QImage::Format_RGB32);
  for (const Probe& probe : kQuadrantProbes) {
    const QRgb pixel = ImageOf(result.picture).pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), row.tolerance)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

TEST_P(FormatOrientationTest, PictureComesOutUpright) {
  FixtureFolder folder;
  const OrientationCase& row = GetParam();
  const LoadResult result =
      LoadPicture(folder.Write("turned", row.encode(testing::QuadrantImage(96, 64), row.orientation)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // The upright letters run top left, top right, bottom left, bottom right, each checked at the
  // middle of its quarter.
  const Probe probes[] = {{160, 120, QuadrantColor(row.upright[0])},
                          {480, 120, QuadrantColor(row.upright[1])},
                          {160, 360, QuadrantColor(row.upright[2])},
                          {480, 360, QuadrantColor(row.upright[3])}};
  for (const Probe& probe : probes) {
    const QRgb pixel = ImageOf(result.picture).pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 3)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

TEST_P(TransparencyTest, TransparentPixelsAreShownOverBlack) {
  QImage image(80, 60, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The left half hides red under zero alpha, which must not show through. The right half is
      // white at alpha 128, which over black gives 255 * 128 / 255 = 128, or 0x80 per channel.
      image.setPixel(x, y, x < 40 ? qRgba(255, 0, 0, 0) : qRgba(255, 255, 255, 128));
    }
  }
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("clear", GetParam().encode(image, 1)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  for (const Probe& probe : {Probe{100, 240, 0xFF000000}, Probe{540, 240, 0xFF808080}}) {
    const QRgb pixel = ImageOf(result.picture).pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 1)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

TEST_P(BadFileTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("bad", GetParam().make()));
  // Stops here if the picture loaded, because error is dereferenced below.
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.IsNull());
  EXPECT_EQ(result.error->failure, GetParam().failure) << Describe(result);
  EXPECT_EQ(Describe(result), GetParam().reason);
}

}  // namespace skyloom::picture
