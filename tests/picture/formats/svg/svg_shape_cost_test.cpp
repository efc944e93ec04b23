#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "picture/formats/svg/svg_numbers.h"
#include "picture/formats/svg/svg_shape_cost.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// The units of the one element `element`, drawn one pixel to the unit into 640 x 480, inside a group of
// the attributes `around`.
qint64 UnitsOf(const QString& element, const QString& around = {}) {
  QXmlStreamReader reader("<g " + around + ">" + element + "</g>");
  SvgPaint paint;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    paint = PaintOf(reader.attributes(), paint, 0);
    if (reader.name() != u"g") return ShapeUnits(reader.name(), reader.attributes(), paint, 1, QSize(640, 480));
  }
  return -1;
}

// A path between `count` points alternately at two ends: across (side to side) or down (top to bottom).
QString Zigzag(int count, bool down) {
  QString path = "M0 0";
  for (int k = 0; k < count; ++k) {
    const double along = k * (down ? 640.0 : 480.0) / count;
    const int side = k % 2 == 0 ? (down ? 480 : 640) : 0;
    path += down ? QStringLiteral(" L%1 %2").arg(along).arg(side) : QStringLiteral(" L%1 %2").arg(side).arg(along);
  }
  return path;
}

// Path data of `count` segments between points spread over 640 x 480.
QString Scattered(int count) {
  QString path = "M0 0";
  unsigned seed = 7;
  for (int k = 0; k < count; ++k) {
    seed = seed * 1103515245u + 12345u;
    const unsigned x = (seed >> 8) % 640;
    seed = seed * 1103515245u + 12345u;
    path += QStringLiteral(" L%1 %2").arg(x).arg((seed >> 8) % 480);
  }
  return path;
}

// What makes a shape slow to draw counts, and what does not, does not.
TEST(SvgShapeCostTest, CountsWhatMakesAShapeSlowToDraw) {
  const QString stroke = "stroke='black' stroke-width='40' fill='none'";
  const QString down = "<path d='" + Zigzag(1000, true) + "' " + stroke + "/>";
  const QString across = "<path d='" + Zigzag(1000, false) + "' " + stroke + "/>";
  // Crossing every row a thousand times costs; crossing each row once does not, however long.
  EXPECT_GT(UnitsOf(down), 20 * UnitsOf(across));
  EXPECT_LT(UnitsOf(across), 100'000);
  // Segments that cross each other in every row are more than a drawing may draw: 6000 stroked, even a pixel
  // wide, or 8000 filled.
  EXPECT_GT(UnitsOf("<path d='" + Scattered(6000) + "' stroke='black' fill='none'/>"), 1'000'000);
  EXPECT_GT(UnitsOf("<path d='" + Scattered(8000) + "'/>"), 1'000'000);
  // A wider stroke has more outline at its joins, round ones more again.
  const QString path = "<path d='M0 0 L600 400 L0 400 L600 0' fill='none' ";
  EXPECT_GT(UnitsOf(path + "stroke='black' stroke-width='80'/>"), UnitsOf(path + "stroke='black'/>"));
  EXPECT_GT(UnitsOf(path + "stroke='black' stroke-width='80' stroke-linejoin='round'/>"),
            UnitsOf(path + "stroke='black' stroke-width='80'/>"));
  // The stroke, its width and its joins as the group around it gives them, or its style attribute.
  EXPECT_EQ(UnitsOf(down, stroke), UnitsOf(down));
  EXPECT_EQ(UnitsOf("<path d='" + Zigzag(1000, true) + "' style='stroke:black; stroke-width:40; fill:none'/>"),
            UnitsOf(down));
  // A transform around it that makes it larger makes it slower; one that turns it may make its rise any.
  const QString small = "<path d='M0 0 L64 48 L0 48 L64 0' stroke='black' stroke-width='4'/>";
  EXPECT_GT(UnitsOf(small, "transform='scale(10)'"), 5 * UnitsOf(small));
  EXPECT_GT(UnitsOf(across, "transform='rotate(90)'"), 20 * UnitsOf(across));
  // Shapes other than paths count their outline too.
  EXPECT_GT(UnitsOf("<circle r='200' stroke='black' stroke-width='30'/>"), UnitsOf("<circle r='20'/>"));
  EXPECT_EQ(UnitsOf("<text>A shape of no outline</text>"), 0);
  // A marker is drawn at every vertex: a thousand of them on a short path.
  const QString points = "points='" + QStringLiteral("1,1 2,2 ").repeated(500) + "' fill='none' stroke='black'";
  EXPECT_GT(UnitsOf("<polyline " + points + " marker-mid='url(#m)'/>"), 50 * UnitsOf("<polyline " + points + "/>"));
  EXPECT_EQ(UnitsOf("<polyline " + points + " style='marker-mid: url(#m)'/>"),
            UnitsOf("<polyline " + points + " marker-mid='url(#m)'/>"));
}

// A mask, a filter and an opacity below 1 each make an element be drawn apart first, however it is drawn.
TEST(SvgShapeCostTest, CountsWhatIsDrawnApart) {
  const auto units = [](const QString& attributes) {
    QXmlStreamReader reader("<g " + attributes + "/>");
    while (reader.readNext() != QXmlStreamReader::StartElement) {
    }
    return EffectUnits(reader.attributes());
  };
  EXPECT_EQ(units(""), 0);
  EXPECT_EQ(units("opacity='1'"), 0);
  EXPECT_EQ(units("mask='none' filter='none'"), 0);
  EXPECT_GT(units("opacity='0.5'"), 0);
  EXPECT_GT(units("mask='url(#m)'"), units("opacity='0.5'"));
  EXPECT_GT(units("filter='url(#f)'"), units("opacity='0.5'"));
  EXPECT_EQ(units("style='mask: url(#m); filter: url(#f); opacity: 0.5'"),
            units("mask='url(#m)' filter='url(#f)' opacity='0.5'"));
}

// Pango lays a run of text out as a whole, in time that grows with the square of its length: one run of
// 16 000 characters costs far more than sixteen of 1000.
TEST(SvgShapeCostTest, LongRunsOfTextCountByTheSquareOfTheirLength) {
  EXPECT_EQ(TextUnits(0), 0);
  EXPECT_GT(TextUnits(1), 0);
  EXPECT_GT(TextUnits(16'000), 8 * 16 * TextUnits(1000));
  EXPECT_GT(TextUnits(16'000), 1'000'000);
}

struct LengthCase {
  std::string name;
  QString text;
  std::optional<double> pixels;
};
SKYLOOM_PRINT_CASE_BY_NAME(LengthCase)

class SvgLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SvgLengthTest, IsReadInPixels) {
  const std::optional<double> length = SvgLength(GetParam().text, 40);
  ASSERT_EQ(length.has_value(), GetParam().pixels.has_value()) << GetParam().text.toStdString();
  if (length) {
    EXPECT_DOUBLE_EQ(*length, *GetParam().pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SvgLengthTest,
                         ::testing::Values(LengthCase{"Plain", " 12.5 ", 12.5}, LengthCase{"Pixels", "3px", 3},
                                           LengthCase{"Inches", "2in", 192}, LengthCase{"Millimetres", "25.4mm", 96},
                                           LengthCase{"Points", "9pt", 12}, LengthCase{"Exponent", "1e2", 100},
                                           LengthCase{"PercentOfTheWhole", "50%", 20},
                                           LengthCase{"FontUnits", "3em", std::nullopt},
                                           LengthCase{"NoNumber", "px", std::nullopt},
                                           LengthCase{"TwoNumbers", "1 2", std::nullopt}),
                         testing::CaseName());

TEST(SvgNumbersTest, ReadsNumbersWrittenWithoutSeparators) {
  SvgNumbers numbers(u"1-2.5.5,3e1 -.5e-1");
  for (const double expected : {1.0, -2.5, 0.5, 30.0, -0.05}) {
    const std::optional<double> number = numbers.Next();
    ASSERT_TRUE(number.has_value());
    EXPECT_DOUBLE_EQ(*number, expected);
  }
  EXPECT_FALSE(numbers.Next().has_value());
}

}  // namespace
}  // namespace skyloom::picture
