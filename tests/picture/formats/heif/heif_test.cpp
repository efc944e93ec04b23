/*
 * Feeds HEIF and AVIF files, encoded in memory, to the shared parameterised tests for colour,
 * orientation, transparency and bad files, and adds a suite of its own, DecodedColourTest. A case
 * in the shared suites carries the function that makes its file, next to what the test expects of
 * it. DecodedColourTest sends one encoded file down two paths, LoadPicture and libheif's own RGB
 * conversion followed by FitToArea, and wants equal pixels from both. The bad files begin as good
 * ones that are then cut short, damaged or given a false size.
 */
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <string>

#include "picture/formats/qimage_edge.h"
#include "picture/libraries/heif_library.h"
#include "picture/picture_loader.h"
#include "picture/pipeline/fit_to_area.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/library_formats_test.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::Compression;
using testing::Describe;
using testing::FixtureFolder;
using testing::HeifCodec;

QByteArray Heic(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kHevc, Compression::kLossless, orientation);
}
QByteArray Avif(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kAv1, Compression::kLossless, orientation);
}
QByteArray LossyHeic(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kHevc, Compression::kLossy, orientation, 90);
}

INSTANTIATE_TEST_SUITE_P(Heif, SampleColourTest,
                         ::testing::Values(ColourCase{"HeicEnlarged", Heic, {64, 48}, 1},
                                           ColourCase{"HeicShrunk", Heic, {1280, 960}, 1},
                                           ColourCase{"LossyHeic", LossyHeic, {320, 240}, 6},
                                           ColourCase{"LossyHeicOddSize", LossyHeic, {801, 599}, 6},
                                           ColourCase{"AvifEnlarged", Avif, {64, 48}, 1},
                                           ColourCase{"AvifOddSize", Avif, {801, 599}, 1}),
                         testing::CaseName());

// The letters name the quadrants in reading order after the turn, starting from A B over C D.
// Orientation 3 puts D C over B A, hence "DCBA"; 6 brings the left column to the top, C A over D
// B; 2 swaps left and right; 5 swaps rows with columns, A C over B D.
INSTANTIATE_TEST_SUITE_P(Heif, FormatOrientationTest,
                         ::testing::Values(OrientationCase{"HeicTurnedHalfRound", Heic, 3, "DCBA"},
                                           OrientationCase{"HeicQuarterClockwise", Heic, 6, "CADB"},
                                           OrientationCase{"AvifMirrored", Avif, 2, "BADC"},
                                           OrientationCase{"AvifTransposed", Avif, 5, "ACBD"}),
                         testing::CaseName());

INSTANTIATE_TEST_SUITE_P(Heif, TransparencyTest,
                         ::testing::Values(TransparencyCase{"Heic", Heic}, TransparencyCase{"Avif", Avif}),
                         testing::CaseName());

// Saturated colours in small blocks, lossily coded with 4:2:0 chroma: many decoded colours fall outside
// 0-255 before they are clipped, as in the dark, vivid parts of a photo.
QImage SaturatedBlocks() {
  QImage image(96, 64, QImage::Format_RGB32);
  const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF,
                          0xFF00FFFF, 0xFFFFFF00, 0xFF400000, 0xFF000040};
  for (int y = 0; y < image.height(); ++y) {
    // Blocks are 3 pixels wide and 2 high, and each block row starts 5 colours further on: x = 4,
    // y = 2 gives 1 + 5 = 6, the dark red. The width of 3 does not line up with the 2 x 2 pixels
    // that share a chroma sample, so columns 2 and 3 share one across a colour edge.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colours[(x / 3 + 5 * (y / 2)) % 8]);
  }
  return image;
}

// libheif's own RGB of the file's decoded picture, fitted to the area as any other picture is.
QImage LibheifPicture(const QByteArray& file) {
  const HeifLibrary& heif = Heif();
  heif_context* context = heif.heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  QImage fitted;
  // Each step needs the result of the one before, so the chain stops at the first failure and
  // `fitted` stays null, which the calling test checks for. The context reads from the bytes of
  // `file` without copying them, so they must stay alive until it is freed.
  if (heif.heif_context_read_from_memory_without_copy(context, file.constData(), std::size_t(file.size()), nullptr)
              .code == heif_error_Ok &&
      heif.heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif.heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* pixels = heif.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // QImage wraps libheif's plane here without copying it, so `rgb` must not be used once `image`
    // is released. The stride is passed on because rows may be longer than three bytes per pixel.
    const QImage rgb(pixels, heif.heif_image_get_width(image, heif_channel_interleaved),
                     heif.heif_image_get_height(image, heif_channel_interleaved),
                     stride, QImage::Format_RGB888);
    fitted = ImageOf(FitToArea(rgb, Transformation::kNone, {}));
  }
  if (image != nullptr) heif.heif_image_release(image);
  if (handle != nullptr) heif.heif_image_handle_release(handle);
  heif.heif_context_free(context);
  return fitted;
}

struct CodecCase {
  std::string name;
  HeifCodec codec;
};
SKYLOOM_PRINT_CASE_BY_NAME(CodecCase)

class DecodedColourTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(DecodedColourTest, AreLibheifsRgbOfTheDecodedPicture) {
  // Both paths start from the same encoded bytes, so whatever the lossy encoder changed is the
  // same for both and the comparison can demand exact equality instead of a tolerance.
  const QByteArray file = testing::EncodeHeif(SaturatedBlocks(), GetParam().codec, Compression::kLossy, 1, 40);
  ASSERT_NE(LoadHeifLibrary(), nullptr);
  const QImage expected = LibheifPicture(file);
  ASSERT_FALSE(expected.isNull());
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("saturated", file));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  int differing = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) differing += ImageOf(result.picture).pixel(x, y) != expected.pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(HeifAvif, DecodedColourTest,
                         ::testing::Values(CodecCase{"Heic", HeifCodec::kHevc}, CodecCase{"Avif", HeifCodec::kAv1}),
                         testing::CaseName());

// `heif` with the size box of its picture claiming `width` x `height` pixels.
QByteArray WithStatedSize(QByteArray heif, quint32 width, quint32 height) {
  // indexOf finds the box's type, the four letters themselves. Four bytes of version and flags
  // follow them, so the width lies 8 bytes after the first letter and the height 12, both
  // big-endian. The file has to contain the box, and only its first one is changed.
  const qsizetype box = heif.indexOf("ispe");
  qToBigEndian(width, heif.data() + box + 8);
  qToBigEndian(height, heif.data() + box + 12);
  return heif;
}

QByteArray NoisyHeic() { return LossyHeic(testing::NoiseImage(128, 96), 1); }
QByteArray NoisyAvif() {
  return testing::EncodeHeif(testing::NoiseImage(128, 96), HeifCodec::kAv1, Compression::kLossy, 1);
}

// The false sizes fail at different points. 30000 x 20000 is 600 million pixels, which at only two
// bytes each would already need about 1144 MiB, over the 1024 allowed. 32 x 24 is far below the
// 128 x 96 really coded, so the mismatch counts as damage. 0x7FFFFFFF is 2147483647, beyond
// libheif's own limit, and that expected message quotes libheif's wording, so it depends on the
// library's text.
INSTANTIATE_TEST_SUITE_P(
    Heif, BadFileTest,
    ::testing::Values(
        BadFileCase{"TruncatedHeic", [] { return CutTo(NoisyHeic(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the HEIF data ends before the picture does"},
        BadFileCase{"DamagedHeic", [] { return Damaged(NoisyHeic(), "mdat", 8); }, LoadFailure::kDamaged,
                    "The HEIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"TruncatedAvif", [] { return CutTo(NoisyAvif(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the AVIF data ends before the picture does"},
        BadFileCase{"DamagedAvif", [] { return Damaged(NoisyAvif(), "mdat", 16); }, LoadFailure::kDamaged,
                    "The AVIF data is damaged (its coded picture cannot be decoded)"},
        // Refused from the stated size alone, before anything is decoded.
        BadFileCase{"HeicTooLarge", [] { return WithStatedSize(NoisyHeic(), 30000, 20000); }, LoadFailure::kTooLarge,
                    "The picture is too large: decoding its 30000 x 20000 pixels would need more than the 1024 MiB "
                    "of memory allowed"},
        // A coded frame larger than the picture states is refused before it is decoded.
        BadFileCase{"AvifFrameLargerThanStated", [] { return WithStatedSize(NoisyAvif(), 32, 24); },
                    LoadFailure::kDamaged, "The AVIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"HeicPictureLargerThanStated", [] { return WithStatedSize(NoisyHeic(), 32, 24); },
                    LoadFailure::kDamaged, "The HEIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"HeicClaimingTheLargestSize", [] { return WithStatedSize(NoisyHeic(), 0x7FFFFFFF, 0x7FFFFFFF); },
                    LoadFailure::kTooLarge,
                    "The picture is too large: libheif refuses it (Memory allocation error: Security limit exceeded: "
                    "Image size 2147483647x2147483647 exceeds the maximum image size 119304647x119304647)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
