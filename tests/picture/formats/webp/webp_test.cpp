// WebP through libwebp: the pixels of the whole picture decoded and then resampled, as Qt's reader gave them,
// an animation's first frame on its canvas, and the reasons a file is refused.
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "picture/formats/qt/qt_decoder.h"
#include "picture/formats/webp/released_rows.h"
#include "picture/formats/webp/webp_decoder.h"
#include "picture/formats/webp/webp_orientation.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::Encode;
using testing::WebpFrame;

std::span<const unsigned char> BytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())};
}

// The area picture of `outcome`, failing the test when there is none.
DecodedPicture Loaded(const DecodeOutcome& outcome) {
  if (const auto* error = std::get_if<LoadError>(&outcome)) {
    ADD_FAILURE() << error->reason.toStdString();
    return {};
  }
  return std::get<DecodedPicture>(outcome);
}

// The largest difference of any channel between two area pictures of the same size.
int MostLevelsApart(const Raster& a, const Raster& b) {
  int most = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const Pixel p = a.Row(y)[x];
      const Pixel q = b.Row(y)[x];
      most = std::max({most, std::abs(RedOf(p) - RedOf(q)), std::abs(GreenOf(p) - GreenOf(q)),
                       std::abs(BlueOf(p) - BlueOf(q))});
    }
  }
  return most;
}

// Noise whose alpha runs from transparent at the left to opaque at the right, with a fully transparent
// band of white, whose colour must not show.
QImage TranslucentNoise(int width, int height) {
  QImage image = testing::NoiseImage(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      line[x] = y % 16 < 3 ? 0x00FFFFFFu : (line[x] & 0x00FFFFFFu) | (QRgb(x * 255 / (width - 1)) << 24);
    }
  }
  return image;
}

// Soft colour with stripes a few pixels wide in strong colours, so that shrinking has sharp edges to average.
QImage StripedPhoto(int width, int height) {
  QImage image = testing::SmoothPhoto(width, height);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if ((x / (1 + y % 7)) % 3 == 0) line[x] = qRgb(255 - qRed(line[x]), qGreen(line[x]) / 2, 30);
    }
  }
  return image;
}

// A flat picture of `colour`.
QImage Flat(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Webp, FormatRuleTest,
    ::testing::Values(
        // Stored 48 x 64 to be turned a quarter clockwise: the stored bottom left comes to the top left.
        FormatRuleCase{"WebpExifQuarterClockwise",
                       [] { return testing::WebpWithExifOrientation(testing::QuadrantImage(48, 64), 6, false); },
                       Quadrants(testing::kBottomLeft, testing::kTopLeft, testing::kBottomRight, testing::kTopRight)},
        FormatRuleCase{"WebpExifWithPrefixHalfTurn",
                       [] { return testing::WebpWithExifOrientation(QuadrantImage(), 3, true); },
                       Quadrants(testing::kBottomRight, testing::kBottomLeft, testing::kTopRight, testing::kTopLeft)},
        FormatRuleCase{"WebpStraightAlpha",
                       [] { return testing::Encode(testing::TranslucentQuadrants(64, 48), "webp", 100); },
                       TranslucentShown()},
        FormatRuleCase{"WebpTurnedStraightAlpha",
                       [] {
                         return testing::WebpWithExifOrientation(testing::TranslucentQuadrants(64, 48), 3, false);
                       },
                       Quadrants(testing::kShownBottomRight, testing::kShownBottomLeft, testing::kShownTopRight,
                                 testing::kShownTopLeft)},
        // The first frame fills the bottom right quarter of an opaque canvas, whose rest shows black; the
        // second frame, over all of it, is never shown.
        FormatRuleCase{"WebpAnimationsFirstFrame",
                       [] {
                         return testing::AnimatedWebp(64, 48, false,
                                                      {testing::WebpFrame{Flat(32, 24, testing::kTopRight), 32, 24},
                                                       testing::WebpFrame{Flat(64, 48, testing::kTopLeft), 0, 0}});
                       },
                       Quadrants(0xFF000000, 0xFF000000, 0xFF000000, testing::kTopRight)},
        // A frame's own alpha counts only where the file says it has transparency.
        FormatRuleCase{"WebpAnimationWithoutTheAlphaFlag",
                       [] {
                         return testing::AnimatedWebp(
                             64, 48, false, {testing::WebpFrame{testing::TranslucentQuadrants(64, 48), 0, 0}});
                       },
                       TranslucentColours()}),
    testing::CaseName());

// A WebP file of `quality` (100: lossless) with `count` bytes from `at` on set to `value`.
QByteArray WebpWithBytes(int quality, int at, int count, char value) {
  QByteArray webp = testing::Encode(testing::NoiseImage(64, 48), "webp", quality);
  for (int k = 0; k < count; ++k) webp[at + k] = value;
  return webp;
}

QByteArray CutWebp(const QByteArray& webp) { return webp.left(webp.size() * 2 / 3); }

INSTANTIATE_TEST_SUITE_P(
    Webp, RefusalTest,
    ::testing::Values(
        RefusalCase{"LossyWebpCutShort",
                    [] { return CutWebp(testing::Encode(testing::NoiseImage(64, 48), "webp", 80)); },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        RefusalCase{"LosslessWebpCutShort",
                    [] { return CutWebp(testing::Encode(testing::NoiseImage(64, 48), "webp", 100)); },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        RefusalCase{"AnimatedWebpCutShort",
                    [] {
                      return CutWebp(testing::AnimatedWebp(64, 48, false,
                                                           {testing::WebpFrame{testing::NoiseImage(64, 48), 0, 0},
                                                            testing::WebpFrame{testing::NoiseImage(32, 24), 2, 2}}));
                    },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        // The lossy frame's start code (9D 01 2A, after the chunk header and the 3-byte frame tag), and the
        // lossless signature byte.
        RefusalCase{"LossyWebpWithoutItsStartCode", [] { return WebpWithBytes(80, 23, 3, 0); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        RefusalCase{"LosslessWebpWithoutItsSignature", [] { return WebpWithBytes(100, 20, 1, 0x2e); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        // Code lengths of every Huffman code and the pixels after them set to all ones.
        RefusalCase{"LosslessWebpOfDamagedCodes", [] { return WebpWithBytes(100, 30, 200, char(0xFF)); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        // A frame wider than the canvas it is on.
        RefusalCase{"AnimationsFrameBeyondItsCanvas",
                    [] {
                      return testing::AnimatedWebp(32, 24, false, {testing::WebpFrame{testing::NoiseImage(64, 48)}});
                    },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot read its frames)"},
        // A canvas of 65536 x 16384 in a file of a few hundred bytes, which libwebp takes (up to 2^32 pixels).
        RefusalCase{"AnimationOfAHugeCanvas",
                    [] {
                      return testing::AnimatedWebp(65536, 16384, false,
                                                   {testing::WebpFrame{testing::NoiseImage(32, 24)}});
                    },
                    LoadFailure::kTooLarge,
                    "The picture is too large: its animation's canvas of 65536 x 16384 pixels is larger than a "
                    "WebP picture may be (16383 x 16383)"}),
    testing::CaseName());

struct SamePixelsCase {
  std::string name;
  std::function<QByteArray()> make;
  Fit fit = Fit::kStretch;
};
SKYLOOM_PRINT_CASE_BY_NAME(SamePixelsCase)

class WebpSamePixelsTest : public ::testing::TestWithParam<SamePixelsCase> {};

// The pixels Qt's reader gave, its whole picture resampled, for every kind of WebP and fit: rows handed
// over a piece at a time, transparency over black, an animation's first frame on its transparent canvas.
TEST_P(WebpSamePixelsTest, AreThoseOfTheWholePictureResampled) {
  const QByteArray bytes = GetParam().make();
  const DecodeRequest request{BytesOf(bytes), 0, {nullptr, GetParam().fit}};
  const DecodedPicture streamed = Loaded(DecodeWebp(request));
  const DecodedPicture whole = Loaded(DecodeWithQt(request));
  ASSERT_FALSE(streamed.area.IsNull());
  ASSERT_EQ(streamed.area.Size(), whole.area.Size());
  EXPECT_EQ(streamed.upright_size, whole.upright_size);
  EXPECT_EQ(MostLevelsApart(streamed.area, whole.area), 0);
}

QImage Noise(int width, int height) { return testing::NoiseImage(width, height); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, WebpSamePixelsTest,
    ::testing::Values(
        SamePixelsCase{"Lossy", [] { return Encode(Noise(301, 203), "webp", 80); }},
        SamePixelsCase{"Lossless", [] { return Encode(Noise(301, 203), "webp", 100); }},
        SamePixelsCase{"LossyTranslucent", [] { return Encode(TranslucentNoise(301, 203), "webp", 80); }},
        SamePixelsCase{"LosslessTranslucent", [] { return Encode(TranslucentNoise(301, 203), "webp", 100); }},
        // Larger than the first piece of data: the rows come over several.
        SamePixelsCase{"LossyInPieces", [] { return Encode(Noise(1200, 900), "webp", 90); }},
        SamePixelsCase{"LosslessInPieces", [] { return Encode(Noise(1200, 900), "webp", 100); }},
        SamePixelsCase{"LossyTranslucentInPieces", [] { return Encode(TranslucentNoise(1200, 900), "webp", 90); }},
        SamePixelsCase{"Cropped", [] { return Encode(Noise(301, 203), "webp", 80); }, Fit::kCrop},
        SamePixelsCase{"Padded", [] { return Encode(Noise(301, 203), "webp", 80); }, Fit::kPad},
        // A large picture of sharp edges in strong colours, its middle shown.
        SamePixelsCase{"CroppedLarge", [] { return Encode(StripedPhoto(2700, 1600), "webp", 80); }, Fit::kCrop},
        // The first frame at an offset on a canvas of its own size, blended or not; the second never shows.
        SamePixelsCase{"AnimationsFirstFrame",
                       [] {
                         return testing::AnimatedWebp(
                             90, 70, true,
                             {WebpFrame{TranslucentNoise(41, 31), 20, 10, 100},
                              WebpFrame{Noise(90, 70), 0, 0, 100}});
                       }},
        SamePixelsCase{"AnimationsLossyUnblendedFirstFrame",
                       [] {
                         return testing::AnimatedWebp(
                             90, 70, true,
                             {WebpFrame{TranslucentNoise(50, 40), 40, 30, 80, false},
                              WebpFrame{Noise(90, 70), 0, 0, 100}});
                       }}),
    testing::CaseName());

// The orientation is read from a WebP's EXIF chunk wherever the data stops, without reading beyond it.
TEST(WebpOrientationTest, EveryCutOfTheFileGivesItsOrientationOrNone) {
  const QByteArray webp = testing::WebpWithExifOrientation(testing::QuadrantImage(64, 48), 8, false);
  const auto* bytes = reinterpret_cast<const unsigned char*>(webp.constData());
  EXPECT_EQ(WebpOrientation({bytes, std::size_t(webp.size())}), 8);
  for (qsizetype length = 0; length < webp.size(); ++length) {
    // A copy of exactly `length` bytes, so that a read past it is caught by the sanitizers.
    const std::vector<unsigned char> cut(bytes, bytes + length);
    const int orientation = WebpOrientation(cut);
    EXPECT_TRUE(orientation == 1 || orientation == 8) << length << " bytes gave " << orientation;
  }
  EXPECT_EQ(WebpOrientation(std::span<const unsigned char>(bytes, 12)), 1);
}

// Rows read are given back a huge page at a time: their pages read as zero again, the rows below them as
// written.
TEST(ReleasedRowsTest, RowsAboveTheOneGivenAreGivenBack) {
  constexpr int kRowBytes = 300000;
  constexpr std::size_t kPage = ReleasedRows::kPageBytes;
  ReleasedRows rows(kRowBytes, 40);
  ASSERT_NE(rows.Data(), nullptr);
  std::fill(rows.Data(), rows.Data() + rows.Bytes(), 0x5A);
  // Rows 0 to 13 end at 4.2 MB, within the third huge page, which holds the start of row 14 too.
  rows.ReleaseAbove(14);
  EXPECT_EQ(rows.Row(0)[0], 0);
  EXPECT_EQ(rows.Data()[2 * kPage - 1], 0);
  EXPECT_EQ(rows.Data()[2 * kPage], 0x5A);
  EXPECT_EQ(rows.Row(13)[kRowBytes - 1], 0x5A);
  EXPECT_EQ(rows.Row(39)[kRowBytes - 1], 0x5A);
}

}  // namespace
}  // namespace skyloom::picture
