#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "picture/load_error.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

// The tests of the formats the program reads with readers of its own, and of the rules it applies to what
// Qt's readers give, defined once in format_rules_test.cpp; each family's own file instantiates them with
// its rows.
namespace skyloom::picture {

// A point of the area and the colour it shows.
struct StatedPixel {
  QPoint point;
  QRgb colour;
};

// The centres of the area's quadrants showing these colours.
inline std::vector<StatedPixel> Quadrants(QRgb top_left, QRgb top_right, QRgb bottom_left, QRgb bottom_right) {
  return {{{160, 120}, top_left}, {{480, 120}, top_right}, {{160, 360}, bottom_left}, {{480, 360}, bottom_right}};
}

inline std::vector<StatedPixel> Halves(QRgb left, QRgb right) { return Quadrants(left, right, left, right); }

inline std::vector<StatedPixel> QuadrantColours() {
  return Quadrants(testing::kTopLeft, testing::kTopRight, testing::kBottomLeft, testing::kBottomRight);
}

inline std::vector<StatedPixel> TranslucentShown() {
  return Quadrants(testing::kShownTopLeft, testing::kShownTopRight, testing::kShownBottomLeft,
                   testing::kShownBottomRight);
}

// The stored colours of the translucent quadrants, alpha set aside.
inline std::vector<StatedPixel> TranslucentColours() {
  return Quadrants(testing::kTranslucentTopLeft | 0xFF000000u, testing::kTranslucentTopRight | 0xFF000000u,
                   testing::kTranslucentBottomLeft | 0xFF000000u, testing::kTranslucentBottomRight | 0xFF000000u);
}

inline QImage QuadrantImage() { return testing::QuadrantImage(64, 48); }

// A picture whose pixels are known from how it was made comes out with exactly those pixels.
struct FormatRuleCase {
  const char* name;
  std::function<QByteArray()> make;
  std::vector<StatedPixel> expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(FormatRuleCase)

class FormatRuleTest : public ::testing::TestWithParam<FormatRuleCase> {};

// Pictures that cannot be shown as they are stored are refused with the reason.
struct RefusalCase {
  const char* name;
  std::function<QByteArray()> make;
  LoadFailure failure;
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(RefusalCase)

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

}  // namespace skyloom::picture
