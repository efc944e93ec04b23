/*
 * Turns the text of SVG attributes into numbers. One cursor moves forward over the text, and each
 * reader first skips separators, then either consumes a token or returns nothing with the cursor
 * on the character that did not fit, so a caller can try another reader there. The length and
 * transform functions run this reader over the part of their text that holds numbers.
 */
#include "picture/formats/svg/svg_numbers.h"

#include <QString>

#include <cmath>
#include <cstdlib>
#include <string>

namespace skyloom::picture {
namespace {

bool IsSeparator(QChar c) { return c == u' ' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The largest singular value of the 2 x 2 matrix (a c; b d).
double LargestStretch(double a, double b, double c, double d) {
  // The squares of the two singular values add up to sum and multiply to det squared, so the
  // larger solves a quadratic. For scale(2, 3): sum 13, det 6, root 2.5, and sqrt(6.5 + 2.5) = 3.
  const double sum = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  // For a plain rotation the difference is zero, and rounding could take it below; the square root
  // would then be NaN.
  const double root = std::sqrt(std::max(0.0, sum * sum / 4 - det * det));
  return std::sqrt(sum / 2 + root);
}

}  // namespace

void SvgNumbers::SkipSeparators() {
  while (at_ < text_.size() && IsSeparator(text_[at_])) ++at_;
}

bool SvgNumbers::AtEnd() {
  SkipSeparators();
  return at_ >= text_.size();
}

std::optional<double> SvgNumbers::Next() {
  SkipSeparators();
  qsizetype end = at_;
  if (end < text_.size() && (text_[end] == u'+' || text_[end] == u'-')) ++end;
  const qsizetype digits_from = end;
  while (end < text_.size() && IsDigit(text_[end])) ++end;
  if (end < text_.size() && text_[end] == u'.') {
    ++end;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
  }
  // A sign or a point without digits is no number; at_ has not moved past it.
  if (end == digits_from || (end == digits_from + 1 && text_[digits_from] == u'.')) return std::nullopt;
  if (end < text_.size() && (text_[end] == u'e' || text_[end] == u'E')) {
    qsizetype exponent = end + 1;
    if (exponent < text_.size() && (text_[exponent] == u'+' || text_[exponent] == u'-')) ++exponent;
    // An e counts as an exponent only with digits after it: "2em" reads as 2 and leaves "em".
    if (exponent < text_.size() && IsDigit(text_[exponent])) {
      while (exponent < text_.size() && IsDigit(text_[exponent])) ++exponent;
      end = exponent;
    }
  }
  const std::string number = text_.mid(at_, end - at_).toString().toStdString();
  at_ = end;
  const double value = std::strtod(number.c_str(), nullptr);
  // A number too large for a double, such as 1e999, becomes 0.
  return std::isfinite(value) ? value : 0.0;
}

std::optional<bool> SvgNumbers::NextFlag() {
  SkipSeparators();
  if (at_ >= text_.size() || (text_[at_] != u'0' && text_[at_] != u'1')) return std::nullopt;
  // Takes a single character, since flags may be written without separators: "0110" gives 0, then
  // 1, and leaves "10" for Next().
  return text_[at_++] == u'1';
}

std::optional<char16_t> SvgNumbers::NextCommand() {
  SkipSeparators();
  if (at_ >= text_.size() || !text_[at_].isLetter()) return std::nullopt;
  const QChar letter = text_[at_];
  // An exponent's e belongs to a number, which Next() reads whole; here a letter is a command.
  ++at_;
  return letter.unicode();
}

std::optional<double> SvgLength(QStringView text, double whole) {
  text = text.trimmed();
  // The unit is the letters, or the percent sign, after the number.
  qsizetype unit_at = text.size();
  while (unit_at > 0 && text[unit_at - 1].isLetter()) --unit_at;
  if (unit_at == text.size() && unit_at > 0 && text[unit_at - 1] == u'%') --unit_at;
  SvgNumbers number(text.left(unit_at));
  const std::optional<double> value = number.Next();
  // Refuses anything left over between number and unit, as in "10 20px"; blanks there are
  // accepted.
  if (!value || !number.AtEnd()) return std::nullopt;
  const QStringView unit = text.mid(unit_at);
  if (unit.isEmpty() || unit == u"px") return *value;
  // With `whole` 200, "50%" gives 100.
  if (unit == u"%") return *value * whole / 100;
  if (unit == u"pt") return *value * 96 / 72;
  if (unit == u"pc") return *value * 16;
  if (unit == u"mm") return *value * 96 / 25.4;
  if (unit == u"cm") return *value * 96 / 2.54;
  if (unit == u"in") return *value * 96;
  return std::nullopt;
}

// Multiplies the stretch of each function, which may exceed that of the whole list but does not
// fall below it: scale(2,1) scale(1,2) gives 4, though together they stretch by 2.
double SvgTransformStretch(QStringView transform) {
  double stretch = 1;
  qsizetype at = 0;
  while (at < transform.size()) {
    const qsizetype open = transform.indexOf(u'(', at);
    if (open < 0) break;
    const qsizetype close = transform.indexOf(u')', open);
    if (close < 0) break;
    const QStringView name = transform.mid(at, open - at).trimmed();
    SvgNumbers numbers(transform.mid(open + 1, close - open - 1));
    std::vector<double> values;
    while (auto value = numbers.Next()) values.push_back(*value);
    at = close + 1;
    while (at < transform.size() && IsSeparator(transform[at])) ++at;
    const auto value = [&](std::size_t index, double otherwise) {
      return index < values.size() ? values[index] : otherwise;
    };
    constexpr double kDegrees = 3.14159265358979323846 / 180;
    if (name.endsWith(u"matrix") && values.size() >= 4) {
      stretch *= LargestStretch(values[0], values[1], values[2], values[3]);
    } else if (name.endsWith(u"scale") && !values.empty()) {
      stretch *= std::max(std::abs(values[0]), std::abs(value(1, values[0])));
    } else if (name.endsWith(u"skewX") || name.endsWith(u"skewY")) {
      // skewY's matrix is the transpose of skewX's, with the same largest stretch, so one form
      // serves both.
      stretch *= LargestStretch(1, 0, std::tan(value(0, 0) * kDegrees), 1);
    }
    // translate and rotate lengthen nothing.
  }
  return std::isfinite(stretch) ? stretch : 1e12;
}

bool SvgTransformTurns(QStringView transform) {
  // Any matrix counts, even one that only scales, since its values are not looked at.
  return transform.contains(u"rotate") || transform.contains(u"skew") || transform.contains(u"matrix");
}

}  // namespace skyloom::picture
