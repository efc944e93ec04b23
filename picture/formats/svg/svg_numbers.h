#pragma once

#include <QStringView>

#include <optional>
#include <vector>

namespace skyloom::picture {

// The numbers of an SVG list (path data, points, view boxes, transform arguments), as SVG writes them:
// separated by spaces or commas, or by nothing where the next one starts with a sign or a second point
// ("1-2.5.5" is 1, -2.5 and .5). Reading stops at the first character that is neither.
class SvgNumbers {
 public:
  explicit SvgNumbers(QStringView text) : text_(text) {}

  // The next number, or none at the end of the numbers.
  [[nodiscard]] std::optional<double> Next();
  // The next arc flag: a single 0 or 1, which needs nothing between it and what follows.
  [[nodiscard]] std::optional<bool> NextFlag();
  // The next letter of path data, when one comes before the next number.
  [[nodiscard]] std::optional<char16_t> NextCommand();
  [[nodiscard]] bool AtEnd();

 private:
  void SkipSeparators();
  QStringView text_;
  qsizetype at_ = 0;
};

// A length as SVG states it, in pixels at 96 to the inch, as the drawing program has librsvg read it: a
// number with px, pt, pc, mm, cm or in, or none; a percentage of `whole`. None for anything else (em and ex,
// which need a font, included).
[[nodiscard]] std::optional<double> SvgLength(QStringView text, double whole);

// The most a transform attribute's list of transforms can lengthen a line: the product of each one's
// largest stretch. 1 for an empty or unreadable list.
[[nodiscard]] double SvgTransformStretch(QStringView transform);
// Whether a transform attribute's list turns or skews lines (rotate, skewX, skewY, matrix).
[[nodiscard]] bool SvgTransformTurns(QStringView transform);

}  // namespace skyloom::picture
