/*
 * Encodes pictures of known pixels with EncodePng, reads the bytes back with Qt's PNG decoder and
 * compares pixel by pixel. The cases vary the size and how well the content compresses.
 */
#include "cli/png_encoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::cli {
namespace {

struct PngCase {
  std::string name;
  int width, height;
  bool noise;  // every bit random, or a smooth gradient that compresses well
};
SKYLOOM_PRINT_CASE_BY_NAME(PngCase)

class EncodePngTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(EncodePngTest, DecodesToThePixelsGiven) {
  const PngCase& row_case = GetParam();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(row_case.width) * row_case.height);
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int y = 0; y < row_case.height; ++y) {
    for (int x = 0; x < row_case.width; ++x) {
      // Each channel wraps at 256: at x = 300, y = 2 the channels are 44, 2 and 46, which gives
      // 0x2c022e.
      const auto gradient = static_cast<std::uint32_t>((x & 0xff) << 16 | (y & 0xff) << 8 | ((x + y) & 0xff));
      const std::uint32_t colour = row_case.noise ? random() & 0xffffff : gradient;
      // The top byte is 0xff because Format_RGB32 holds it so after decoding; without it the
      // comparison of whole 32-bit values would fail.
      pixels[static_cast<std::size_t>(y) * row_case.width + x] = 0xff000000u | colour;
    }
  }
  const std::optional<QByteArray> png = EncodePng({pixels.data(), row_case.width, row_case.height});
  ASSERT_TRUE(png);
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(*png, "PNG"));
  ASSERT_EQ(decoded.size(), QSize(row_case.width, row_case.height));
  // The decoder picks its format from the file, so the image is brought to one 32-bit value per
  // pixel before its rows are read as such.
  decoded = decoded.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < row_case.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(decoded.constScanLine(y));
    for (int x = 0; x < row_case.width; ++x) {
      ASSERT_EQ(row[x], pixels[static_cast<std::size_t>(y) * row_case.width + x]) << "at " << x << ", " << y;
    }
  }
}

// A row longer than the bytes handed to the compressor at a time goes alone; the largest drawing is
// 5120 x 3840.
INSTANTIATE_TEST_SUITE_P(Pictures, EncodePngTest,
                         ::testing::Values(PngCase{"OnePixel", 1, 1, true}, PngCase{"Tiny", 7, 3, true},
                                           PngCase{"Thumbnail", 256, 192, false},
                                           PngCase{"NoisyDrawing", 640, 480, true},
                                           PngCase{"RowLongerThanAChunk", 23000, 3, true},
                                           PngCase{"LargestDrawing", 5120, 3840, false}),
                         skyloom::testing::CaseName{});

}  // namespace
}  // namespace skyloom::cli
