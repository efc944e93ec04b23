/*
 * Runs the program's render command on a small square mesh and checks what comes out: single
 * pixels, picture sizes, SVG text, error lines and exit codes. The fixture writes square.BTG into
 * a temporary folder of its own, and the commands run with that folder as working directory, so
 * relative names in arguments and in error messages refer to it. The parameterized suites build on
 * the same fixture and differ only in the options they add; they read the PNG back through Render,
 * while tests of SVG, streams or failures look at the command's result directly.
 */
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mesh/mesh_store.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/test_files.h"
#include "tests/support/case_name.h"

namespace skyloom::testing {
namespace {

// The square mesh: red (0, 0), green (20, 0), blue (0, 10), white (20, 10), drawn with its
// vertices at the centres of pixels (5, 5), (25, 5), (5, 15) and (25, 15).
class RenderTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test and each parameter, so a test may add or
  // overwrite files here without affecting another.
  RenderTest() {
    auto store = std::make_unique<mesh::MeshStore>();
    FillSquareMesh(*store);
    WriteWholeFile(Path("square.BTG"), ToByteArray(BackgroundBytes(*store)));
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }
  CliRun Cli(const QStringList& arguments) const { return RunCli(arguments, folder_.path()); }

  // The output name is fixed, so a second call overwrites square.png; an image returned earlier
  // stays valid because its pixels are already in memory. A failed command is reported with
  // EXPECT, since ASSERT cannot be used in a function that returns a value, and the image may then
  // be null.
  QImage Render(const QStringList& options) const {
    const CliRun run = Cli(QStringList({"render", "square.BTG", "-o", "square.png"}) + options);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    return QImage(Path("square.png"));
  }

  QTemporaryDir folder_;
};

// x and y count pixels of the finished picture, not mesh units: at scale 1 the mesh's origin is
// pixel (5, 5), and at scale 2 it lies in pixel (11, 11).
struct PixelCase {
  std::string name;
  QStringList options;
  int x, y;
  QRgb expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(PixelCase)

class RenderedPixel : public RenderTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(RenderedPixel, HasTheShadedColour) {
  const QImage image = Render(GetParam().options);
  ASSERT_FALSE(image.isNull());
  // Alpha is forced to opaque so that only the colour counts; comparing names makes a failure
  // print as #rrggbb.
  const QRgb pixel = image.pixel(GetParam().x, GetParam().y) | 0xFF000000u;
  EXPECT_EQ(QColor(pixel).name().toStdString(), QColor(GetParam().expected).name().toStdString());
}

// Worked by hand: inside triangle (0, 1, 2) at X, Y the weights are 1 - X/20 - Y/10 for red,
// X/20 for green and Y/10 for blue; 127.5 rounds to 128.
INSTANTIATE_TEST_SUITE_P(
    Square, RenderedPixel,
    ::testing::Values(PixelCase{"RedCorner", {}, 5, 5, qRgb(255, 0, 0)},
                      PixelCase{"GreenCorner", {}, 25, 5, qRgb(0, 255, 0)},
                      PixelCase{"BlueCorner", {}, 5, 15, qRgb(0, 0, 255)},
                      PixelCase{"WhiteCorner", {}, 25, 15, qRgb(255, 255, 255)},
                      PixelCase{"HalfwayRedToGreen", {}, 15, 5, qRgb(128, 128, 0)},
                      PixelCase{"InsideTheFirstTriangle", {}, 10, 10, qRgb(64, 64, 128)},
                      PixelCase{"InsideTheSecondTriangle", {}, 22, 13, qRgb(166, 217, 204)},
                      PixelCase{"LeftOfTheMesh", {}, 4, 10, qRgb(0, 0, 0)},
                      PixelCase{"BelowTheMesh", {}, 15, 16, qRgb(0, 0, 0)},
                      PixelCase{"FarCorner", {}, 639, 479, qRgb(0, 0, 0)},
                      PixelCase{"WireAtACorner", {"--wireframe"}, 5, 5, qRgb(100, 100, 100)},
                      PixelCase{"WireAlongTheTopEdge", {"--wireframe"}, 15, 5, qRgb(100, 100, 100)},
                      PixelCase{"NoWireInside", {"--wireframe"}, 10, 10, qRgb(64, 64, 128)},
                      // At scale 2 the red vertex lies at (11, 11); pixel (11, 11) is centred a
                      // quarter pixel of the picture inside: weights 0.9625, 0.0125, 0.025.
                      PixelCase{"ScaledNearTheRedCorner", {"--scale", "2"}, 11, 11, qRgb(245, 3, 6)},
                      PixelCase{"ScaledLeftOfTheMesh", {"--scale", "2"}, 10, 11, qRgb(0, 0, 0)}),
    testing::CaseName());

struct SizeCase {
  std::string name;
  QStringList options;
  QSize expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(SizeCase)

class RenderedSize : public RenderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RenderedSize, IsTheOneAskedFor) { EXPECT_EQ(Render(GetParam().options).size(), GetParam().expected); }

// The drawing is 640 by 480, so the height is three quarters of the size asked for: 130 gives
// 97.5, rounded to 98, and 1 gives 0.75, rounded to 1. The largest case, 5120, is eight times the
// drawing's width.
INSTANTIATE_TEST_SUITE_P(
    Square, RenderedSize,
    ::testing::Values(SizeCase{"Unscaled", {}, QSize(640, 480)}, SizeCase{"ScaleThree", {"--scale", "3"}, QSize(1920, 1440)},
                      SizeCase{"ThumbnailSize", {"--size", "256"}, QSize(256, 192)},
                      SizeCase{"OddSizeRoundsItsHeight", {"--size", "130"}, QSize(130, 98)},
                      SizeCase{"SmallestSize", {"--size", "1"}, QSize(1, 1)},
                      SizeCase{"SizeBetweenScales", {"--size", "1000"}, QSize(1000, 750)},
                      SizeCase{"LargestSize", {"--size", "5120"}, QSize(5120, 3840)}),
    testing::CaseName());

// Pixel (x, y) of the half-size picture covers the two-by-two block of the full one that starts at
// (2x, 2y). Point (2, 4) covers columns 4 and 5, the last black column and the first of the mesh,
// so it shows that edges are blended too.
TEST_F(RenderTest, HalfSizeAveragesTheFullSizePixels) {
  const QImage full = Render({});
  const QImage half = Render({"--size", "320"});
  ASSERT_EQ(half.size(), QSize(320, 240));
  // Inside the first triangle, on its edge with the black, and in the black.
  for (const QPoint at : {QPoint(6, 4), QPoint(2, 4), QPoint(300, 200)}) {
    for (int channel = 0; channel < 3; ++channel) {
      const auto value = [&](int x, int y) {
        const QColor c = full.pixelColor(x, y);
        return channel == 0 ? c.red() : channel == 1 ? c.green() : c.blue();
      };
      const double mean = (value(2 * at.x(), 2 * at.y()) + value(2 * at.x() + 1, 2 * at.y()) +
                           value(2 * at.x(), 2 * at.y() + 1) + value(2 * at.x() + 1, 2 * at.y() + 1)) / 4.0;
      const QColor c = half.pixelColor(at);
      const int got = channel == 0 ? c.red() : channel == 1 ? c.green() : c.blue();
      // The full-size values are already rounded to whole numbers, so the mean can differ slightly
      // from the result; two steps are allowed.
      EXPECT_NEAR(got, mean, 2.0) << "at " << at.x() << ", " << at.y() << ", channel " << channel;
    }
  }
}

TEST_F(RenderTest, StandardInputToStandardOutput) {
  // With "-" for both names the mesh arrives on standard input and standard output must hold a PNG
  // that decodes.
  const CliRun run = RunCli({"render", "-", "-o", "-", "--size", "64"}, folder_.path(), ReadWholeFile(Path("square.BTG")));
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty());
  QImage image;
  ASSERT_TRUE(image.loadFromData(run.out, "PNG"));
  EXPECT_EQ(image.size(), QSize(64, 48));
}

// The broken file stands between two good ones, so second.png shows that a failure does not stop
// the files after it. The exit code is still 1, and the broken file leaves no picture in the
// folder.
TEST_F(RenderTest, SeveralFilesIntoAFolder) {
  QFile::copy(Path("square.BTG"), Path("second.BTG"));
  WriteWholeFile(Path("broken.BTG"), QByteArray("not a background"));
  const CliRun run = Cli({"render", "square.BTG", "broken.BTG", "second.BTG", "-d", "previews", "--size", "100"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.ErrorLines().size(), 1) << run.err.toStdString();
  EXPECT_TRUE(run.ErrorLines().front().startsWith("skyloom-cli: broken.BTG: ")) << run.err.toStdString();
  EXPECT_EQ(QDir(Path("previews")).entryList(QDir::Files), QStringList({"second.png", "square.png"}));
  EXPECT_EQ(QImage(Path("previews/second.png")).size(), QSize(100, 75));
}

TEST_F(RenderTest, SvgFillsEachPolygonWithItsMeanColour) {
  const CliRun run = Cli({"render", "square.BTG", "-o", "square.svg", "--scale", "2", "--wireframe"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QString svg = QString::fromUtf8(ReadWholeFile(Path("square.svg")));
  // Scale changes only the shown size; the view box and the coordinates stay in units of the
  // unscaled drawing, with vertex (0, 0) at 5.5, the centre of pixel 5.
  EXPECT_TRUE(svg.contains(R"(width="1280" height="960" viewBox="0 0 640 480")")) << svg.toStdString();
  // Red, green and blue give 85 in each channel; blue, green and white give 85, 170 and 170.
  EXPECT_TRUE(svg.contains(R"(<polygon points="5.5,5.5 25.5,5.5 5.5,15.5" fill="#555555" stroke="#555555"/>)"))
      << svg.toStdString();
  EXPECT_TRUE(svg.contains(R"(<polygon points="5.5,15.5 25.5,5.5 25.5,15.5" fill="#55aaaa" stroke="#55aaaa"/>)"))
      << svg.toStdString();
  // Half a unit at scale 2 is one pixel of the shown picture.
  EXPECT_TRUE(svg.contains(R"(stroke="#646464" stroke-width="0.5")")) << svg.toStdString();
  // Each of the two triangles draws its three edges, so the shared diagonal is there twice.
  EXPECT_EQ(svg.count("<line "), 6);
}

TEST_F(RenderTest, SizedSvgIsShownAtThatSize) {
  const CliRun run = Cli({"render", "square.BTG", "-o", "square.svg", "--size", "320", "--wireframe"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QString svg = QString::fromUtf8(ReadWholeFile(Path("square.svg")));
  EXPECT_TRUE(svg.contains(R"(width="320" height="240" viewBox="0 0 640 480")")) << svg.toStdString();
  // At 320 the drawing is shown at half size, so a line one pixel wide needs two units.
  EXPECT_TRUE(svg.contains(R"(stroke="#646464" stroke-width="2")")) << svg.toStdString();
}

TEST_F(RenderTest, DamagedFileIsRefusedAndNothingIsWritten) {
  QByteArray bytes = ReadWholeFile(Path("square.BTG"));
  // One byte less than the 332 needed is the smallest possible cut. Offsets count from 0, so the
  // missing byte is the one at offset 331 that the message names.
  bytes.chop(1);
  WriteWholeFile(Path("short.BTG"), bytes);
  const CliRun run = Cli({"render", "short.BTG", "-o", "short.png"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: short.BTG: Offset 331, BackAL: the file ends here, after 331 bytes, but its "
                         "4 vertices and 2 polygons need 332 bytes"}));
  EXPECT_FALSE(QFile::exists(Path("short.png")));
}

TEST_F(RenderTest, PolygonsPiledOverEachOtherAreNotDrawn) {
  // 64 triangles that each cover the whole picture: 64 times its 19 660 800 pixels at scale 8.
  auto store = std::make_unique<mesh::MeshStore>();
  // The long side runs along X + Y = 90000, far beyond the drawing's far corner, so each triangle
  // covers all of it.
  store->VertexTable[0] = {-10000, -10000, 255, 0, 0, 255, 255};
  store->VertexTable[1] = {100000, -10000, 0, 255, 0, 255, 255};
  store->VertexTable[2] = {-10000, 100000, 0, 0, 255, 255, 255};
  for (std::int32_t j = 0; j < 64; ++j) store->PolygonTable[j] = {0, 1, 2};
  store->VertexCount = 3;
  store->PolygonCount = 64;
  WriteWholeFile(Path("piled.BTG"), ToByteArray(BackgroundBytes(*store)));

  // Scale 8 gives 5120 by 3840 pixels; 64 layers of that are 1 258 291 200 pixels to touch, well
  // over the limit the message states.
  const CliRun run = Cli({"render", "piled.BTG", "-o", "piled.png", "--scale", "8"});

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrorLines(),
            QStringList({"skyloom-cli: piled.BTG: Not drawn: drawing it would touch more than 29 million pixels"}));
  EXPECT_FALSE(QFile::exists(Path("piled.png")));
}

}  // namespace
}  // namespace skyloom::testing
