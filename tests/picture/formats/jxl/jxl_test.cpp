/*
 * Runs the shared picture-format tests on JPEG XL data. The small encoder functions fix the
 * compression and share one signature, so a case row can hold any of them; the shared test bodies
 * call them back with an image and an orientation while the test runs.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "picture/load_error.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/library_formats_test.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::Compression;

QByteArray Jxl(const QImage& image, int orientation) {
  return testing::EncodeJxl(image, Compression::kLossless, orientation);
}
QByteArray LossyJxl(const QImage& image, int orientation) {
  return testing::EncodeJxl(image, Compression::kLossy, orientation);
}
// Large enough that its 1:8 DC image covers the area, which is then all that is decoded; made quickly.
QByteArray LargeJxl(const QImage& image, int orientation) {
  return testing::EncodeJxl(image, Compression::kLossy, orientation, testing::JxlPasses::kSingle, 1.0f, 1);
}

// Lossless rows must match exactly, lossy ones may differ by 4. The last row is eight times the
// area each way: 5120 / 8 = 640 and 3840 / 8 = 480.
INSTANTIATE_TEST_SUITE_P(Jxl, SampleColourTest,
                         ::testing::Values(ColourCase{"JxlEnlarged", Jxl, {64, 48}, 0},
                                           ColourCase{"JxlShrunk", Jxl, {1280, 960}, 0},
                                           ColourCase{"LossyJxl", LossyJxl, {320, 240}, 4},
                                           ColourCase{"JxlFromItsDcImage", LargeJxl, {5120, 3840}, 4}),
                         testing::CaseName());

// The letters name the stored quadrants A B / C D in upright reading order. Orientation 8 turns
// them a quarter anticlockwise, so B D comes out above A C.
INSTANTIATE_TEST_SUITE_P(Jxl, FormatOrientationTest,
                         ::testing::Values(OrientationCase{"JxlQuarterAnticlockwise", Jxl, 8, "BDAC"},
                                           OrientationCase{"JxlTransversed", Jxl, 7, "DBCA"},
                                           OrientationCase{"JxlMirroredTopToBottom", Jxl, 4, "CDAB"}),
                         testing::CaseName());

INSTANTIATE_TEST_SUITE_P(Jxl, TransparencyTest, ::testing::Values(TransparencyCase{"Jxl", Jxl}),
                         testing::CaseName());

QByteArray NoisyJxl() { return testing::EncodeJxl(testing::NoiseImage(128, 96), Compression::kLossy); }

// Offset 2 leaves the two signature bytes FF 0A intact, so the data still starts as JPEG XL and
// the failure comes from decoding.
INSTANTIATE_TEST_SUITE_P(
    Jxl, BadFileTest,
    ::testing::Values(
        BadFileCase{"TruncatedJxl", [] { return CutTo(NoisyJxl(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the JPEG XL data ends before the picture does"},
        BadFileCase{"DamagedJxl", [] { return Damaged(NoisyJxl(), "\xFF\x0A", 2); }, LoadFailure::kDamaged,
                    "The JPEG XL data is damaged: libjxl cannot decode it"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
