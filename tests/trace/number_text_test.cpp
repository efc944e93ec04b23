/*
 * Pins the text of numbers in the trace: after a label, a space stands where a negative number has
 * its minus, negative zero counts as zero, and whole doubles show no decimals.
 */
#include "trace/number_text.h"

#include <gtest/gtest.h>

namespace skyloom::trace {
namespace {

TEST(NumberText, PlainAndLabelledForms) {
  EXPECT_EQ(PlainNumber(255), "255");
  EXPECT_EQ(PlainNumber(-1), "-1");
  EXPECT_EQ(LabelledNumber("r:", std::int64_t{255}), "r: 255");
  EXPECT_EQ(LabelledNumber("X:", std::int64_t{-1}), "X:-1");
  EXPECT_EQ(LabelledNumber("Polygons:", std::int64_t{0}), "Polygons: 0");
  EXPECT_EQ(LabelledNumber("light X:", 100.0), "light X: 100");
  EXPECT_EQ(LabelledNumber("X:", -0.0), "X: 0");
  EXPECT_EQ(LabelledNumber("X:", -18.0), "X:-18");
  EXPECT_EQ(LabelledNumber("Zoom:", 0.5), "Zoom: 0.5");
}

}  // namespace
}  // namespace skyloom::trace
