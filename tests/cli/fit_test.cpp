#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "btg/byte_source.h"
#include "btg/reader.h"
#include "tests/cli/cli_process.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::testing {
namespace {

// A picture of 2:1 in three bands across: red, then green, then blue, each end band an eighth of the
// width. Padded, it is 640 x 320 over rows 80 to 399 of the area; cropped, the middle two thirds of its
// width fill the area, all green.
QImage Banded(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, x < width / 8 ? qRgb(255, 0, 0) : x >= width - width / 8 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    }
  }
  return image;
}

// What a file stores for EXIF orientation 6 (turn a quarter clockwise) to show `upright`.
QImage StoredForQuarterClockwise(const QImage& upright) { return upright.transformed(QTransform().rotate(-90)); }

std::optional<btg::BackgroundFile> ReadBackgroundBytes(const QByteArray& bytes) {
  btg::SpanSource source(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  btg::ReadResult read = btg::ReadBackground(source);
  if (!read.Valid()) return std::nullopt;
  return std::move(*read.file);
}

bool IsBlack(const btg::BtgVertex& vertex) { return vertex.R == 0 && vertex.G == 0 && vertex.B == 0; }
bool IsGreen(const btg::BtgVertex& vertex) { return vertex.G > 200 && vertex.R < 40 && vertex.B < 40; }
bool IsRed(const btg::BtgVertex& vertex) { return vertex.R > 200 && vertex.G < 40 && vertex.B < 40; }

// The banded picture in the formats whose size, once upright, only the loader's own decoders tell: some
// stored turned, to be shown as their orientation says.
struct FitCase {
  std::string name;
  std::function<QByteArray()> file;
};
SKYLOOM_PRINT_CASE_BY_NAME(FitCase)

class FitTest : public ::testing::TestWithParam<FitCase> {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }
  CliRun Cli(const QStringList& arguments, const QByteArray& input = {}) const {
    return RunCli(arguments, folder_.path(), input);
  }

  QTemporaryDir folder_;
};

TEST_P(FitTest, PadPutsBlackBandsAboveAndBelowAWidePicture) {
  const QByteArray picture = GetParam().file();
  WriteWholeFile(Path("wide"), picture);
  const CliRun run = Cli({"convert", "wide", "-o", "padded.BTG", "--fit", "pad"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const std::optional<btg::BackgroundFile> padded = ReadBackgroundBytes(ReadWholeFile(Path("padded.BTG")));
  ASSERT_TRUE(padded);
  // A vertex samples pixel (X + 5, Y + 5).
  bool red_at_left = false;
  for (const btg::BtgVertex& vertex : padded->vertices) {
    const double row = vertex.Y + 5;
    if (row < 80 || row >= 400) {
      EXPECT_TRUE(IsBlack(vertex)) << "vertex at " << vertex.X << ", " << vertex.Y;
    } else if (row >= 82 && row < 398) {
      EXPECT_FALSE(IsBlack(vertex)) << "vertex at " << vertex.X << ", " << vertex.Y;
      if (vertex.X + 5 < 40) red_at_left = red_at_left || IsRed(vertex);
    }
  }
  EXPECT_TRUE(red_at_left) << "the whole width is shown";

  const CliRun piped = Cli({"convert", "-", "-o", "-", "--fit", "pad"}, picture);
  ASSERT_EQ(piped.exit_code, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, ReadWholeFile(Path("padded.BTG")));
}

TEST_P(FitTest, CropFillsTheAreaWithTheMiddleOfAWidePicture) {
  const QByteArray picture = GetParam().file();
  WriteWholeFile(Path("wide"), picture);
  const CliRun run = Cli({"convert", "wide", "-o", "cropped.BTG", "--fit", "crop"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const std::optional<btg::BackgroundFile> cropped = ReadBackgroundBytes(ReadWholeFile(Path("cropped.BTG")));
  ASSERT_TRUE(cropped);
  for (const btg::BtgVertex& vertex : cropped->vertices) {
    EXPECT_TRUE(IsGreen(vertex)) << "vertex at " << vertex.X << ", " << vertex.Y << ": " << vertex.R << ", "
                                 << vertex.G << ", " << vertex.B;
  }

  const CliRun piped = Cli({"convert", "-", "-o", "-", "--fit", "crop"}, picture);
  ASSERT_EQ(piped.exit_code, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, ReadWholeFile(Path("cropped.BTG")));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FitTest,
    ::testing::Values(
        FitCase{"HeicQuarterClockwise",
                [] {
                  return EncodeHeif(StoredForQuarterClockwise(Banded(96, 48)), HeifCodec::kHevc, Compression::kLossless,
                                    6);
                }},
        FitCase{"Jxl", [] { return EncodeJxl(Banded(96, 48), Compression::kLossless); }},
        FitCase{"DngQuarterClockwise", [] { return MakeDng(StoredForQuarterClockwise(Banded(96, 48)), 6); }},
        // A thumbnail of 4:3 in the first directory, as some cameras store whatever the sensor's shape;
        // too small to be shown, so the sensor data is.
        FitCase{"DngWithThumbnail", [] { return MakeDng(Banded(96, 48), 1, Banded(160, 120)); }},
        FitCase{"WebpExifQuarterClockwise",
                [] { return WebpWithExifOrientation(StoredForQuarterClockwise(Banded(96, 48)), 6, false); }},
        FitCase{"TgaWithoutId", [] { return EncodeTga(Banded(96, 48), {}); }}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::testing
