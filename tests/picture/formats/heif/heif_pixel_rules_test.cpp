#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

#include "mesh/mesh_store.h"
#include "mesh/raster_surface.h"
#include "mesh/sampling.h"
#include "mesh/triangulation.h"
#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#include "picture/surface_picture.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"
#include "trace/trace_sink.h"

namespace skyloom::picture {
namespace {

using testing::Describe;
using testing::FixtureFolder;
using testing::HeifCodec;
using testing::HeifSamples;

// A HEIC or AVIF picture whose samples are known shows the colours the depth, range and transparency
// rules give them: the left half's colour at the middle of the area's left half, the right half's at
// the middle of its right half.
struct HeifRuleCase {
  std::string name;
  HeifCodec codec;
  HeifSamples samples;
  QRgb left;
  QRgb right;
};
SKYLOOM_PRINT_CASE_BY_NAME(HeifRuleCase)

class HeifRuleTest : public ::testing::TestWithParam<HeifRuleCase> {};

TEST_P(HeifRuleTest, ShowsTheColoursOfTheRules) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", testing::EncodeHeifSamples(GetParam().samples, GetParam().codec)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  EXPECT_EQ(ImageOf(result.picture).pixel(160, 240), GetParam().left)
      << std::hex << ImageOf(result.picture).pixel(160, 240);
  EXPECT_EQ(ImageOf(result.picture).pixel(480, 240), GetParam().right)
      << std::hex << ImageOf(result.picture).pixel(480, 240);
}

// 10 bits: round(v x 255 / 1023), where cutting to v >> 2 gives one less: 3 is 0.75, 255 is 63.56,
// 127 is 31.66, 7 is 1.74; 512 is 127.62 either way.
const HeifSamples kTenBitRgb{.bits = 10, .left = {3, 255, 1023}, .right = {512, 127, 7}};
// 12 bits: round(v x 255 / 4095), where v >> 4 is one less: 15 is 0.93, 1023 is 63.70, 31 is 1.93,
// 47 is 2.93; 2055 is 127.97.
const HeifSamples kTwelveBitRgb{.bits = 12, .left = {15, 1023, 4095}, .right = {2055, 31, 47}};
// Straight alpha over black, round(c x a / 255), on pairs that a premultiplication rounding one low
// gets wrong: 152 at 229 is 136.5, 212 at 169 is 140.5.
const HeifSamples kAlphaRgb{.left = {152, 0, 255, 229}, .right = {212, 255, 0, 169}};
// Deep alpha is rounded too: 255 of 1023 is 63.56 and 1023 of 4095 63.70, so white shows as 64, not 63;
// 2048 of 4095 is 127.53.
const HeifSamples kTenBitAlphaRgb{.bits = 10, .left = {1023, 512, 0, 1023}, .right = {1023, 1023, 1023, 255}};
const HeifSamples kTwelveBitAlphaRgb{.bits = 12, .left = {4095, 2048, 0, 4095}, .right = {4095, 4095, 4095, 1023}};
// Limited range: black is 16 and white 235, so 126 is round(110 x 255 / 219) = round(128.08).
const HeifSamples kLimitedGrey{.grey = true, .full_range = false, .left = {16}, .right = {126}};
// At 10 bits black is 64 and white 940, at 12 bits 256 and 3760: 502 is 438 x 255 / 876 and 2008 is
// 1752 x 255 / 3504, both 127.5, which rounds up; above white is white.
const HeifSamples kTenBitLimitedGrey{.bits = 10, .grey = true, .full_range = false, .left = {502}, .right = {1000}};
const HeifSamples kTwelveBitLimitedGrey{.bits = 12, .grey = true, .full_range = false, .left = {2008}, .right = {4000}};
// Full-range grey is only rounded: 3 of 1023 is 0.75, 15 of 4095 0.93.
const HeifSamples kTenBitFullGrey{.bits = 10, .grey = true, .left = {3}, .right = {1023}};
const HeifSamples kTwelveBitFullGrey{.bits = 12, .grey = true, .left = {15}, .right = {4095}};

// AVIF at 10 bits is left out: the AV1 encoder libheif drives here cannot write it losslessly.
INSTANTIATE_TEST_SUITE_P(
    HeifAvif, HeifRuleTest,
    ::testing::Values(
        HeifRuleCase{"HeicTenBits", HeifCodec::kHevc, kTenBitRgb, qRgb(1, 64, 255), qRgb(128, 32, 2)},
        HeifRuleCase{"HeicTwelveBits", HeifCodec::kHevc, kTwelveBitRgb, qRgb(1, 64, 255), qRgb(128, 2, 3)},
        HeifRuleCase{"AvifTwelveBits", HeifCodec::kAv1, kTwelveBitRgb, qRgb(1, 64, 255), qRgb(128, 2, 3)},
        HeifRuleCase{"HeicAlpha", HeifCodec::kHevc, kAlphaRgb, qRgb(137, 0, 229), qRgb(141, 169, 0)},
        HeifRuleCase{"AvifAlpha", HeifCodec::kAv1, kAlphaRgb, qRgb(137, 0, 229), qRgb(141, 169, 0)},
        HeifRuleCase{"HeicTenBitAlpha", HeifCodec::kHevc, kTenBitAlphaRgb, qRgb(255, 128, 0), qRgb(64, 64, 64)},
        HeifRuleCase{"AvifTwelveBitAlpha", HeifCodec::kAv1, kTwelveBitAlphaRgb, qRgb(255, 128, 0), qRgb(64, 64, 64)},
        HeifRuleCase{"HeicLimitedGrey", HeifCodec::kHevc, kLimitedGrey, qRgb(0, 0, 0), qRgb(128, 128, 128)},
        HeifRuleCase{"AvifLimitedGrey", HeifCodec::kAv1, kLimitedGrey, qRgb(0, 0, 0), qRgb(128, 128, 128)},
        HeifRuleCase{"HeicTenBitLimitedGrey", HeifCodec::kHevc, kTenBitLimitedGrey, qRgb(128, 128, 128),
                     qRgb(255, 255, 255)},
        HeifRuleCase{"AvifTwelveBitLimitedGrey", HeifCodec::kAv1, kTwelveBitLimitedGrey, qRgb(128, 128, 128),
                     qRgb(255, 255, 255)},
        HeifRuleCase{"HeicTenBitFullGrey", HeifCodec::kHevc, kTenBitFullGrey, qRgb(1, 1, 1), qRgb(255, 255, 255)},
        HeifRuleCase{"AvifTwelveBitFullGrey", HeifCodec::kAv1, kTwelveBitFullGrey, qRgb(1, 1, 1), qRgb(255, 255, 255)}),
    testing::CaseName());

// Black in limited range is black on the surface, so Create Background leaves a hole there: the left half
// of the grid, sample columns 0 to 17 (x = 5 to 311), is black, which leaves the 18 of 35 columns of cells
// from column 17 on, 36 rows of two triangles each: 1296 of the 2520.
struct CodecCase {
  std::string name;
  HeifCodec codec;
};
SKYLOOM_PRINT_CASE_BY_NAME(CodecCase)

class LimitedRangeBlackTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(LimitedRangeBlackTest, BecomesAHoleInTheMesh) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", testing::EncodeHeifSamples(kLimitedGrey, GetParam().codec)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, result.picture, nullptr);
  mesh::MeshStore store;
  trace::NoTrace trace;
  const std::int16_t samples = mesh::SampleGrid(store, surface, trace);
  EXPECT_EQ(mesh::TriangulateGrid(store, samples), 1296);
}

INSTANTIATE_TEST_SUITE_P(HeifAvif, LimitedRangeBlackTest,
                         ::testing::Values(CodecCase{"Heic", HeifCodec::kHevc}, CodecCase{"Avif", HeifCodec::kAv1}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
