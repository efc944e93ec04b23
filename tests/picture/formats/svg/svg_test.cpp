#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <zlib.h>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "picture/formats/svg/svg_renderer.h"
#include "picture/formats/svg/svg_self_contained.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/svg/svg_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Encode;
using testing::FixtureFolder;

QByteArray Drawing(const char* view_box, const QByteArray& body) { return testing::SvgDrawing(view_box, body); }

// Four flat quadrants in a view box of 40 x 30 units.
const QByteArray kQuadrants = Drawing("0 0 40 30",
                                      "<rect x='0' y='0' width='20' height='15' fill='#C03020'/>"
                                      "<rect x='20' y='0' width='20' height='15' fill='#20B040'/>"
                                      "<rect x='0' y='15' width='20' height='15' fill='#3040C0'/>"
                                      "<rect x='20' y='15' width='20' height='15' fill='#D0C030'/>");

// `text` compressed as a .svgz file holds it.
QByteArray Gzip(const QByteArray& text);
QByteArray Packed(const QByteArray& text) { return Gzip(text); }
QByteArray Gzip(const QByteArray& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return out;
}

struct Probe {
  int x;
  int y;
  QRgb color;
};

struct DrawingCase {
  std::string name;
  QByteArray svg;
  std::vector<Probe> probes;
  int tolerance = 1;  // levels in any channel
};
SKYLOOM_PRINT_CASE_BY_NAME(DrawingCase)

class SvgDrawingTest : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(SvgDrawingTest, IsDrawnStraightAtTheAreaSize) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("drawing.svg", GetParam().svg));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  EXPECT_EQ(ImageOf(result.picture).format(), QImage::Format_RGB32);
  for (const Probe& probe : GetParam().probes) {
    const QRgb pixel = ImageOf(result.picture).pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), GetParam().tolerance)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, SvgDrawingTest,
    ::testing::Values(
        DrawingCase{"QuadrantsFillTheirQuarters",
                    kQuadrants,
                    {{0, 0, 0xFFC03020}, {319, 239, 0xFFC03020}, {320, 0, 0xFF20B040}, {639, 239, 0xFF20B040},
                     {0, 240, 0xFF3040C0}, {319, 479, 0xFF3040C0}, {320, 240, 0xFFD0C030}, {639, 479, 0xFFD0C030}}},
        // A square view box is stretched, not fitted: its left half is the area's left half.
        DrawingCase{"SquareViewBoxIsStretched",
                    Drawing("0 0 100 100", "<rect width='50' height='100' fill='#112233'/>"
                                           "<rect x='50' width='50' height='100' fill='#445566'/>"),
                    {{0, 0, 0xFF112233}, {319, 479, 0xFF112233}, {320, 0, 0xFF445566}, {639, 479, 0xFF445566}}},
        // Nothing drawn is black; half-opaque white over black is mid grey.
        DrawingCase{"TransparencyIsShownOverBlack",
                    Drawing("0 0 40 30", "<rect width='20' height='30' fill='#FFFFFF' fill-opacity='0.5'/>"),
                    {{10, 10, 0xFF808080}, {319, 479, 0xFF808080}, {320, 0, 0xFF000000}, {639, 479, 0xFF000000}}},
        DrawingCase{"CompressedDrawing",
                    Gzip(kQuadrants),
                    {{0, 0, 0xFFC03020}, {639, 0, 0xFF20B040}, {0, 479, 0xFF3040C0}, {639, 479, 0xFFD0C030}}},
        // A picture the drawing carries inline is part of it, whatever type its address names.
        DrawingCase{"InlineImageIsDrawn",
                    Drawing("0 0 40 30", "<image width='40' height='30' preserveAspectRatio='none' xlink:href='"
                                         "data:image/png;base64," +
                                             Encode(testing::QuadrantImage(4, 4), "png").toBase64() + "'/>"),
                    {{100, 100, testing::kTopLeft}, {540, 380, testing::kBottomRight}}},
        DrawingCase{"InlineImageLabelledAsAnother",
                    Drawing("0 0 40 30", "<image width='40' height='30' preserveAspectRatio='none' xlink:href='"
                                         "data:image/jpeg;base64," +
                                             Encode(testing::QuadrantImage(4, 4), "png").toBase64() + "'/>"),
                    {{100, 100, testing::kTopLeft}, {540, 380, testing::kBottomRight}}},
        // A GIF of one red pixel: its header, a palette of red and black, one image and its LZW codes.
        DrawingCase{"InlineGifIsDrawn",
                    Drawing("0 0 40 30", "<image width='40' height='30' preserveAspectRatio='none' xlink:href='" +
                                             testing::DataUrl(QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xFF\0\0\0\0\0"
                                                                         ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                                                         35),
                                                              "image/gif") +
                                             "'/>"),
                    {{0, 0, 0xFFFF0000}, {639, 479, 0xFFFF0000}}},
        // Without a view box, the width and height it states are stretched over the area instead.
        DrawingCase{"StatedSizeIsStretched",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='4in' height='1in'>"
                    "<rect width='192' height='96' fill='#112233'/><rect x='192' width='192' height='96' "
                    "fill='#445566'/></svg>",
                    {{0, 0, 0xFF112233}, {319, 479, 0xFF112233}, {320, 0, 0xFF445566}, {639, 479, 0xFF445566}}},
        // The view box fills the area whatever its preserveAspectRatio asks.
        DrawingCase{"AspectRatioIsNotKept",
                    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100' preserveAspectRatio='xMidYMid meet'>"
                    "<rect width='100' height='100' fill='#112233'/></svg>",
                    {{0, 0, 0xFF112233}, {639, 479, 0xFF112233}}},
        // A drawing that states no namespace, as some written by hand do, is drawn all the same.
        DrawingCase{"WithoutTheNamespace",
                    "<svg viewBox='0 0 4 3'><rect width='4' height='3' fill='#406080'/></svg>",
                    {{0, 0, 0xFF406080}, {639, 479, 0xFF406080}}},
        // Gradients as SVG defines them: t is the distance from the centre in radii, each point's colour worked
        // out at the middle of its pixel in the view box's fractions, (x + 0.5) / 640 and (y + 0.5) / 480.
        // Without cx, cy and r, they are 50 %: at (160, 240) t = 0.498.
        DrawingCase{"RadialGradientOfDefaults",
                    testing::RadialGradientDrawing(""),
                    {{320, 240, 0xFFFE0001}, {160, 240, 0xFF80007F}, {320, 60, 0xFF4000BF}, {0, 0, 0xFF0000FF},
                     {639, 479, 0xFF0000FF}}},
        // A quarter of the width from the left, a quarter wide: at (80, 240) t = 0.497, at (160, 180) 0.496.
        // cairo hands a gradient's placement to pixman in 16.16 fixed point, which keeps the scale of a box of
        // fractions to half a percent: a pixel, or two levels, 80 pixels from the centre.
        DrawingCase{"RadialGradientInPercentages",
                    testing::RadialGradientDrawing("cx='25%' cy='50%' r='25%'"),
                    {{160, 240, 0xFFFE0001}, {80, 240, 0xFF80007F}, {160, 180, 0xFF81007E}, {320, 240, 0xFF0000FF}},
                    2},
        DrawingCase{"RadialGradientInFractions",
                    testing::RadialGradientDrawing("cx='0.25' cy='0.5' r='0.25'"),
                    {{160, 240, 0xFFFE0001}, {80, 240, 0xFF80007F}, {160, 180, 0xFF81007E}, {320, 240, 0xFF0000FF}},
                    2},
        DrawingCase{"RadialGradientInUserSpace",
                    testing::RadialGradientDrawing("gradientUnits='userSpaceOnUse' cx='25' cy='50' r='25'"),
                    {{160, 240, 0xFFFE0001}, {80, 240, 0xFF80007F}, {160, 180, 0xFF81007E}, {320, 240, 0xFF0000FF}}},
        // From left to right: at x, t = (x + 0.5) / 640.
        DrawingCase{"LinearGradient",
                    testing::LinearGradientDrawing(),
                    {{0, 100, 0xFF2040E0}, {160, 100, 0xFF5060B0}, {320, 300, 0xFF808080}, {639, 479, 0xFFE0C020}}},
        DrawingCase{"StyleSheet",
                    testing::StyledDrawing(),
                    {{0, 0, 0xFF3040C0}, {319, 479, 0xFF3040C0}, {320, 0, 0xFFC03020}, {639, 239, 0xFFC03020},
                     {320, 240, 0xFF20B040}, {639, 479, 0xFF20B040}}},
        // #D0C030 times 128/255: (104.4, 96.4, 24.1).
        DrawingCase{"Mask",
                    testing::MaskedDrawing(),
                    {{0, 0, 0xFFD0C030}, {319, 479, 0xFFD0C030}, {320, 0, 0xFF686018}, {639, 479, 0xFF686018}}}),
    testing::CaseName());

// Text is laid out with the system's fonts: the letters are drawn in their colour within the box they can
// take, and nothing is drawn outside it.
TEST(SvgTest, TextIsDrawnInTheSystemsFonts) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write(
      "text.svg", Drawing("0 0 640 480", "<text x='40' y='300' font-family='sans-serif' font-size='200' "
                                         "font-weight='bold' fill='#FFD020'>HIM</text>")));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  const QImage picture = ImageOf(result.picture);
  int inked = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // Capitals of 200 pixels stand on the baseline, at most as high as the type is large.
      const bool in_box = x >= 30 && y >= 100 && y <= 300;
      if (!in_box) {
        ASSERT_EQ(pixel, 0xFF000000u) << "at " << x << ", " << y;
      }
      if (pixel == 0xFFFFD020u) ++inked;
    }
  }
  // Three bold capitals of strokes 40 pixels wide.
  EXPECT_GT(inked, 20'000);
}

// A drawing that names a picture file, by its full path, as an address or relative to the working folder,
// or a drawing, style sheet or text in another file, by any of the references SVG and CSS have, is shown
// without it: the loader reads the drawing's own bytes and nothing else.
TEST(SvgTest, FilesTheDrawingNamesAreNeverRead) {
  FixtureFolder folder;
  QImage white(8, 8, QImage::Format_RGB32);
  white.fill(Qt::white);
  const QByteArray white_png = folder.Write("white.png", Encode(white, "png")).toUtf8();
  folder.Write("other.svg", Drawing("0 0 4 3", "<linearGradient id='white'><stop stop-color='#FFFFFF'/>"
                                               "</linearGradient>"
                                               "<rect id='fill' width='4' height='3' fill='#FFFFFF'/>"));
  folder.Write("white.css", "rect { fill: #FFFFFF }");
  // Each would make the area, or the rectangles over it, white.
  const QByteArray svg = Drawing(
      "0 0 40 30", "<rect width='40' height='30'/><image width='20' height='30' xlink:href='" + white_png +
                       "'/><image x='20' width='20' height='15' xlink:href='file://" + white_png +
                       "'/><image x='20' y='15' width='20' height='15' xlink:href='white.png'/>"
                       "<use xlink:href='other.svg#fill'/><rect width='40' height='30' fill='url(other.svg#white)'/>"
                       "<rect width='40' height='30' style='fill: url(\"other.svg#white\")'/>"
                       "<linearGradient id='copy' xlink:href='other.svg#white'/>"
                       "<rect width='40' height='30' fill='url(#copy)'/>"
                       "<filter id='picture'><feImage xlink:href='white.png'/></filter>"
                       "<rect width='40' height='30' filter='url(#picture)'/>"
                       "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='other.svg'/>"
                       "<style>@import url(white.css);</style><style>@import 'white.css';</style>");
  // Also when a long comment puts the first element beyond where the loader looks for it.
  const QByteArray long_comment = "<?xml version='1.0'?><!--" + QByteArray(6000, '-').replace("--", "- ") + "-->";
  const QByteArray style_sheet =
      QByteArray(svg).replace("<!--", "<?xml-stylesheet type=\"text/css\" href=\"white.css\"?><!--");
  for (const QByteArray& text : {svg, long_comment + svg.mid(svg.indexOf("<svg")), style_sheet}) {
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.Root()));
    const LoadResult result = LoadPicture(folder.Write("drawing.svg", text));
    QDir::setCurrent(current);
    ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
    for (const Probe& probe : {Probe{100, 100, 0}, Probe{500, 100, 0}, Probe{500, 400, 0}}) {
      EXPECT_EQ(ImageOf(result.picture).pixel(probe.x, probe.y), 0xFF000000u) << "at " << probe.x << ", " << probe.y;
    }
  }
}

// A drawing carried inline, as SVG data inside an <image>, is made self-contained as the drawing around it
// is, however deep it lies and however it is labelled or packed: the picture file it names is never drawn,
// while the rest of it is.
struct NestedCase {
  std::string name;
  QByteArray (*make)(const QByteArray& folder);
};
SKYLOOM_PRINT_CASE_BY_NAME(NestedCase)

class NestedSvgTest : public ::testing::TestWithParam<NestedCase> {};

constexpr QRgb kMagenta = 0xFFFF00FF;

TEST_P(NestedSvgTest, DrawsNothingFromOutsideItsOwnBytes) {
  FixtureFolder folder;
  QImage magenta(8, 8, QImage::Format_RGB32);
  magenta.fill(kMagenta);
  folder.Write("magenta.png", Encode(magenta, "png"));
  const QByteArray svg = GetParam().make(folder.Root().toUtf8());
  const QString current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.Root()));
  const LoadResult result = LoadPicture(folder.Write("nested.svg", svg));
  QDir::setCurrent(current);
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  // The inner drawing's own rectangle is drawn over its left half.
  const QImage picture = ImageOf(result.picture);
  EXPECT_LE(ChannelDistance(picture.pixel(100, 240), testing::kInnerBlue), 8) << std::hex << picture.pixel(100, 240);
  for (int y = 0; y < picture.height(); y += 8) {
    for (int x = 0; x < picture.width(); x += 8) {
      ASSERT_GT(ChannelDistance(picture.pixel(x, y), kMagenta), 64) << "the named file is drawn at " << x << ", " << y;
    }
  }
}

QByteArray Packed(const QByteArray& text);

INSTANTIATE_TEST_SUITE_P(
    Drawings, NestedSvgTest,
    ::testing::Values(
        NestedCase{"ByRelativePath", [](const QByteArray&) { return testing::NestedDrawingNaming("magenta.png", 1); }},
        NestedCase{"ByFullPath",
                   [](const QByteArray& folder) { return testing::NestedDrawingNaming(folder + "/magenta.png", 1); }},
        NestedCase{"ByFileAddress",
                   [](const QByteArray& folder) {
                     return testing::NestedDrawingNaming("file://" + folder + "/magenta.png", 1);
                   }},
        NestedCase{"ThreeDeep", [](const QByteArray&) { return testing::NestedDrawingNaming("magenta.png", 3); }},
        NestedCase{"DeepestAllowed",
                   [](const QByteArray&) { return testing::NestedDrawingNaming("magenta.png", kMostNesting); }},
        // The data is read by its content, whatever type the address states.
        NestedCase{"LabelledAsPng",
                   [](const QByteArray&) {
                     const QByteArray inner = testing::NestedDrawingNaming("magenta.png", 0);
                     return Drawing("0 0 40 30", testing::ImageOver(40, 30, testing::DataUrl(inner, "image/png")));
                   }},
        NestedCase{"Compressed",
                   [](const QByteArray&) {
                     const QByteArray inner = Packed(testing::NestedDrawingNaming("magenta.png", 0));
                     return Drawing("0 0 40 30", testing::ImageOver(40, 30, testing::DataUrl(inner, "image/svg+xml")));
                   }}),
    testing::CaseName());

// The reason a drawing that would draw far more than any drawing may is refused with, before librsvg draws
// any of it.
const std::string kTooMuchDrawing =
    "The drawing is too complex to draw: counting every copy its <use> elements, markers, patterns and masks make, "
    "it holds more than 1000000 elements (a long path or text, or a shape that crosses the same rows many times, "
    "counting as several)";

// 1.4 million empty groups are 5.6 MB of text, which librsvg would keep as a tree of about 1.8 GB, and more
// elements than any drawing may draw: the drawing is refused from its count of elements before any of it
// is built.
TEST(SvgTest, DrawingOfTooManyElementsIsRefusedBeforeItsTreeIsBuilt) {
  QByteArray groups;
  for (int index = 0; index < 1'400'000; ++index) groups += "<g/>";
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("groups.svg", Drawing("0 0 4 3", groups)));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kTooLarge);
  EXPECT_EQ(result.error->reason.toStdString(),
            kTooMuchDrawing);
}

// Groups `levels` deep, each drawing the one below it `copies` times through <use>, the lowest a
// rectangle over the whole view box: copies^levels rectangles in a few hundred bytes. `href` names the
// attribute the uses name their group by.
QByteArray CopiesOfCopies(int levels, int copies, const char* href = "xlink:href") {
  QByteArray body = "<rect id='g0' width='4' height='3' fill='#204060'/>";
  for (int level = 1; level <= levels; ++level) {
    body += "<g id='g" + QByteArray::number(level) + "'>";
    for (int copy = 0; copy < copies; ++copy) {
      body += QByteArray("<use ") + href + "='#g" + QByteArray::number(level - 1) + "'/>";
    }
    body += "</g>";
  }
  return Drawing("0 0 4 3", body);
}

// The group copied 10^levels times, the last of them named t<levels>: the body of the drawing.
QByteArray CopiesOf(const QByteArray& group, int levels) {
  QByteArray body = group;
  for (int level = 1; level <= levels; ++level) {
    body += "<g id='t" + QByteArray::number(level) + "'>" +
            QByteArray("<use href='#t" + QByteArray::number(level - 1) + "'/>").repeated(10) + "</g>";
  }
  return body;
}

QByteArray TenMillionOf(const QByteArray& group) { return CopiesOf(group, 7); }

// Copies within the bound are drawn, and uses that name each other in a cycle neither count forever nor
// stop the load from finishing.
TEST(SvgTest, CopiesWithinTheBoundAreDrawn) {
  FixtureFolder folder;
  const LoadResult copies = LoadPicture(folder.Write("copies.svg", CopiesOfCopies(3, 10)));
  ASSERT_TRUE(copies.IsLoaded()) << copies.error->reason.toStdString();
  EXPECT_LE(ChannelDistance(ImageOf(copies.picture).pixel(320, 240), 0xFF204060), 1);
  const LoadResult cycle = LoadPicture(folder.Write(
      "cycle.svg", Drawing("0 0 4 3", "<g id='a'><rect width='4' height='3' fill='#204060'/><use href='#b'/></g>"
                                      "<g id='b'><use href='#a'/></g>")));
  if (!cycle.IsLoaded()) {
    EXPECT_NE(cycle.error->failure, LoadFailure::kTooLarge) << cycle.error->reason.toStdString();
  }
}

// Drawing time is bounded whatever the drawing: cairo takes 0.6 s for each copy of a path of 2000 segments
// between points spread over the area, stroked 40 wide, and librsvg is stopped when the time is up.
TEST(SvgTest, DrawingThatTakesTooLongIsStopped) {
  Raster canvas = Raster::Allocate(PixelSize(640, 480));
  const auto started = std::chrono::steady_clock::now();
  const auto drawn = DrawSvg(testing::StrokedPathCopied(2000, 40, 10),
                             DrawingLimits{std::chrono::milliseconds(300), std::chrono::seconds(10)}, &canvas);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  ASSERT_TRUE(std::holds_alternative<LoadError>(drawn));
  EXPECT_EQ(std::get<LoadError>(drawn).failure, LoadFailure::kTooLarge);
  EXPECT_EQ(std::get<LoadError>(drawn).reason.toStdString(),
            "The drawing takes too long to draw: librsvg was stopped after 0.3 s");
}

// Every picture a drawing carries, at every depth, is counted from the size its header states before any
// is decoded: thirty 1-bit PNGs of 5600 x 5600 are a few kilobytes, and 3.7 GB as librsvg would keep them.
TEST(SvgTest, InlinePicturesAreCountedBeforeAnyIsDecoded) {
  FixtureFolder folder;
  const LoadResult many = LoadPicture(folder.Write("many.svg", testing::InlinePictures(30, 5600)));
  ASSERT_FALSE(many.IsLoaded());
  EXPECT_EQ(many.error->failure, LoadFailure::kTooLarge);
  EXPECT_TRUE(many.error->reason.startsWith("The drawing is too large: the 30 pictures it carries would take "))
      << many.error->reason.toStdString();
  // The same pictures inside a drawing inside the drawing count the same.
  const QByteArray inner = testing::InlinePictures(30, 5600);
  const LoadResult nested = LoadPicture(folder.Write(
      "nested.svg", Drawing("0 0 4 3", testing::ImageOver(4, 3, testing::DataUrl(inner, "image/svg+xml")))));
  ASSERT_FALSE(nested.IsLoaded());
  EXPECT_EQ(nested.error->failure, LoadFailure::kTooLarge) << nested.error->reason.toStdString();
  // A header stating 2^31 - 1 pixels a side, in each of a thousand pictures, adds up without overflowing.
  QByteArray widest = testing::BlackPng(8);
  widest.replace(16, 8, QByteArray("\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF", 8));
  const LoadResult huge = LoadPicture(folder.Write(
      "huge.svg", Drawing("0 0 4 3", testing::ImageOver(4, 3, testing::DataUrl(widest, "image/png")).repeated(1000))));
  ASSERT_FALSE(huge.IsLoaded());
  EXPECT_EQ(huge.error->failure, LoadFailure::kTooLarge) << huge.error->reason.toStdString();
  const LoadResult few = LoadPicture(folder.Write("few.svg", testing::InlinePictures(3, 1000)));
  EXPECT_TRUE(few.IsLoaded()) << few.error->reason.toStdString();
  // A picture whose header states no size is left out, and the rest is drawn.
  const LoadResult unsized = LoadPicture(folder.Write(
      "unsized.svg", Drawing("0 0 4 3", "<rect width='4' height='3' fill='#204060'/>" +
                                            testing::ImageOver(4, 3, "data:image/png;base64,iVBORw0KGgoAAAAA"))));
  ASSERT_TRUE(unsized.IsLoaded()) << unsized.error->reason.toStdString();
  EXPECT_LE(ChannelDistance(ImageOf(unsized.picture).pixel(320, 240), 0xFF204060), 1);
}

// The drawing program runs under the operating system's limits, set before it reads the drawing: with too
// little address space it cannot even start, and a drawing that keeps it busy is stopped at the processor
// time allowed, however long the wall clock would let it run.
TEST(SvgTest, DrawingProgramRunsWithinItsLimits) {
  Raster canvas = Raster::Allocate(PixelSize(640, 480));
  const QByteArray quadrants = kQuadrants;
  const auto drawn =
      DrawSvg(quadrants, DrawingLimits{std::chrono::seconds(6), std::chrono::seconds(3), 0}, &canvas);
  ASSERT_TRUE(std::holds_alternative<PixelSize>(drawn)) << std::get<LoadError>(drawn).reason.toStdString();
  if (LimitsAddressSpace()) {
    const auto starved =
        DrawSvg(quadrants, DrawingLimits{std::chrono::seconds(6), std::chrono::seconds(3), 16 << 20}, &canvas);
    ASSERT_TRUE(std::holds_alternative<LoadError>(starved));
    EXPECT_TRUE(std::get<LoadError>(starved).reason.startsWith("The SVG drawing could not be drawn: librsvg"))
        << std::get<LoadError>(starved).reason.toStdString();
  }
  // Ten copies of a path cairo takes 0.6 s for.
  const auto started = std::chrono::steady_clock::now();
  const auto stopped = DrawSvg(testing::StrokedPathCopied(2000, 40, 10),
                               DrawingLimits{std::chrono::seconds(60), std::chrono::seconds(1), 0}, &canvas);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(std::holds_alternative<LoadError>(stopped));
  EXPECT_EQ(std::get<LoadError>(stopped).failure, LoadFailure::kTooLarge);
  EXPECT_EQ(std::get<LoadError>(stopped).reason.toStdString(),
            "The drawing takes too long to draw: librsvg was stopped after 1 s of processor time");
}

// A path from top to bottom and back `segments` times, stroked `width` wide: each row crossed by every
// segment.
QByteArray Zigzag(int segments, int width, bool across) {
  QByteArray path = "M0 0";
  for (int k = 0; k < segments; ++k) {
    const QByteArray along = QByteArray::number(k * (across ? 480.0 : 640.0) / segments);
    const QByteArray side = k % 2 == 0 ? (across ? "640" : "480") : "0";
    path += across ? " L" + side + ' ' + along : " L" + along + ' ' + side;
  }
  return Drawing("0 0 640 480", "<path d='" + path + "' stroke='#FFFFFF' stroke-width='" + QByteArray::number(width) +
                                    "' fill='none'/>");
}

// Markers `levels` deep: each level a path of `vertices` vertices marked at every one between its ends by
// the level below, the lowest a dot; the drawing a path marked by the top level.
QByteArray MarkersOfMarkers(int levels, int vertices) {
  const QByteArray path = "M0 0" + QByteArray(" L1 1").repeated(vertices - 1);
  QByteArray body = "<marker id='m0' overflow='visible'><circle r='1' fill='#C03020'/></marker>";
  for (int level = 1; level <= levels; ++level) {
    body += "<marker id='m" + QByteArray::number(level) + "' overflow='visible'><path d='" + path +
            "' stroke='#C03020' stroke-width='0.1' marker-mid='url(#m" + QByteArray::number(level - 1) +
            ")'/></marker>";
  }
  return Drawing("0 0 4 3", body + "<path d='" + path + "' stroke='#C03020' marker-mid='url(#m" +
                                QByteArray::number(levels) + ")'/>");
}

// Patterns `levels` deep, each of ten rectangles filled with the pattern below, over the whole drawing.
QByteArray PatternsOfPatterns(int levels) {
  QByteArray body = "<pattern id='p0' width='1' height='1'><rect width='1' height='1' fill='#C03020'/></pattern>";
  for (int level = 1; level <= levels; ++level) {
    body += "<pattern id='p" + QByteArray::number(level) + "' width='1' height='1'>";
    for (int k = 0; k < 10; ++k) {
      body += "<rect x='" + QByteArray::number(k / 10.0) + "' width='0.1' height='1' fill='url(#p" +
              QByteArray::number(level - 1) + ")'/>";
    }
    body += "</pattern>";
  }
  return Drawing("0 0 4 3", body + "<rect width='4' height='3' fill='url(#p" + QByteArray::number(levels) + ")'/>");
}

// Long strokes that cross few rows are drawn: a thousand from side to side take 0.05 s.
TEST(SvgTest, LongStrokesAcrossTheRowsAreDrawn) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("across.svg", Zigzag(1000, 40, true)));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  EXPECT_EQ(ImageOf(result.picture).pixel(320, 240), 0xFFFFFFFFu);
}

struct BadDrawingCase {
  std::string name;
  QByteArray svg;
  LoadFailure failure;
  std::string reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(BadDrawingCase)

class BadSvgTest : public ::testing::TestWithParam<BadDrawingCase> {};

TEST_P(BadSvgTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("bad.svg", GetParam().svg));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.IsNull());
  EXPECT_EQ(result.error->failure, GetParam().failure);
  EXPECT_EQ(result.error->reason.toStdString(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, BadSvgTest,
    ::testing::Values(
        BadDrawingCase{"Truncated", kQuadrants.left(kQuadrants.size() / 2), LoadFailure::kTruncated,
                       "The file is truncated: the SVG text ends before the drawing does"},
        BadDrawingCase{"TruncatedCompressed", Gzip(kQuadrants).left(Gzip(kQuadrants).size() / 2),
                       LoadFailure::kTruncated,
                       "The file is truncated: the compressed SVG data ends before the drawing does"},
        // A few KiB that unpack to more text than a drawing may hold.
        BadDrawingCase{"CompressedTooLarge",
                       Gzip(Drawing("0 0 4 3", QByteArray(65 << 20, ' '))),
                       LoadFailure::kTooLarge,
                       "The drawing is too large: its SVG text is more than the 64 MiB allowed"},
        // Two gzip members, the first only spaces: not the start of a drawing, and Qt's own SVG reader, which
        // claims any gzip data, is not asked either.
        BadDrawingCase{"CompressedWhiteSpaceFirst", Gzip("   ") + Gzip(kQuadrants), LoadFailure::kDamaged,
                       "The SVG data is damaged (it does not start as a drawing does)"},
        BadDrawingCase{"MismatchedTags", Drawing("0 0 4 3", "<g><rect width='4' height='3'/></rect>"),
                       LoadFailure::kDamaged,
                       "The SVG text is damaged (line 4: Opening and ending tag mismatch.)"},
        // An entity that expands to far more text than the file holds.
        BadDrawingCase{"EntityExpansion",
                       "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
                       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                       "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
                       "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
                       "<svg xmlns='http://www.w3.org/2000/svg'><text>&d;&d;&d;&d;</text></svg>",
                       LoadFailure::kDamaged, "The SVG text is damaged (line 1: Entity expands to more characters than the entity expansion limit.)"},
        BadDrawingCase{"TenMillionRectangles", CopiesOfCopies(7, 10), LoadFailure::kTooLarge, kTooMuchDrawing},
        BadDrawingCase{"NamedByPlainHref", CopiesOfCopies(7, 10, "href"), LoadFailure::kTooLarge, kTooMuchDrawing},
        BadDrawingCase{"InsideDefinitions",
                       Drawing("0 0 4 3", "<defs>" + TenMillionOf("<rect id='t0' width='4' height='3'/>") +
                                                  "</defs><use href='#t7'/>"),
                       LoadFailure::kTooLarge, kTooMuchDrawing},
        // The copy comes first, the group it names at the end.
        BadDrawingCase{"NamedBeforeItIsDefined",
                       Drawing("0 0 4 3", "<use href='#t7'/><defs>" +
                                                  TenMillionOf("<rect id='t0' width='4' height='3'/>") + "</defs>"),
                       LoadFailure::kTooLarge, kTooMuchDrawing},
        // Of two elements with the same id, the costlier one counts, whichever comes first.
        BadDrawingCase{"SameIdTwice",
                       Drawing("0 0 4 3", "<g id='t7'/><use href='#t7'/><defs>" +
                                                  TenMillionOf("<rect id='t0' width='4' height='3'/>") + "</defs>"),
                       LoadFailure::kTooLarge, kTooMuchDrawing},
        // The costlier definition first, a cheap one of the same id after it: 100 000 empty groups, counted
        // once where they stand, are within the bound, and nine copies of them are not.
        BadDrawingCase{"SameIdTwiceCostlierFirst",
                       Drawing("0 0 4 3", "<defs>" + CopiesOf("<g id='t0'/>", 5) +
                                                  "</defs><g id='t5'/>" + QByteArray("<use href='#t5'/>").repeated(9)),
                       LoadFailure::kTooLarge, kTooMuchDrawing},
        // One path of 2000 segments across the whole area, 40 wide with round joins, drawn 100 times: each
        // copy took 3.6 s.
        BadDrawingCase{"StrokedPathCopied", testing::StrokedPathCopied(2000, 40, 100), LoadFailure::kTooLarge,
                       kTooMuchDrawing},
        // One path of 6000 segments between points spread over the area, crossing each other in every row:
        // 2.4 s.
        BadDrawingCase{"StrokeCrossingItselfInEveryRow",
                       Drawing("0 0 640 480", "<path d='" + testing::ScatteredPath(6000) +
                                                  "' stroke='#FFFFFF' fill='none'/>"),
                       LoadFailure::kTooLarge, kTooMuchDrawing},
        // A marker of 20 vertices, each marked with one of 20 vertices, and so on six deep: 64 million markers,
        // which librsvg stops drawing at half a million after 17 s.
        BadDrawingCase{"MarkersOfMarkers", MarkersOfMarkers(6, 20), LoadFailure::kTooLarge, kTooMuchDrawing},
        // Patterns of ten rectangles filled with the pattern below, eight deep.
        BadDrawingCase{"PatternsOfPatterns", PatternsOfPatterns(8), LoadFailure::kTooLarge, kTooMuchDrawing},
        BadDrawingCase{"NestedTooDeep", testing::NestedDrawingNaming("#none", kMostNesting + 1), LoadFailure::kTooLarge,
                       "The drawing is too deeply nested: it carries SVG drawings inside drawings more than 4 deep"},
        // A path of 6400 bytes counts as a hundred elements: copied 10 000 times, a million.
        BadDrawingCase{"LongPathCopied",
                       Drawing("0 0 4 3", "<path id='p' d='M0 0" + QByteArray(" L4 3 L0 3").repeated(640) +
                                                  "'/><g id='a'>" + QByteArray("<use href='#p'/>").repeated(100) +
                                                  "</g>" + QByteArray("<use href='#a'/>").repeated(100)),
                       LoadFailure::kTooLarge, kTooMuchDrawing}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
