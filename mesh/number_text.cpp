/*
 * Supplies the floating-point half of NumberLine and the wrappers that copy its fixed buffer into
 * a string.
 */
#include "mesh/number_text.h"

#include <cmath>

namespace skyloom::mesh {

void NumberLine::AppendFloating(double value) {
  // A label of 32 characters and a space leave 31 of the 64, enough for the 24 a shortest double
  // can need.
  const auto result = std::to_chars(text_.data() + size_, text_.data() + text_.size(), value);
  size_ = static_cast<std::size_t>(result.ptr - text_.data());
}

NumberLine NumberLine::Labelled(std::string_view label, double value) {
  // Whole values well inside the 64-bit range print as integers; -0.0 prints as " 0".
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
    return Labelled(label, static_cast<std::int64_t>(value));
  }
  NumberLine line;
  // The sign bit decides, matching the minus sign to_chars writes: 0.5 gets a space, -0.5 does
  // not.
  line.AppendLabel(label, !std::signbit(value));
  line.AppendFloating(value);
  return line;
}

std::string PlainNumber(std::int64_t value) { return std::string(NumberLine::Plain(value).view()); }

std::string LabelledNumber(std::string_view label, std::int64_t value) {
  return std::string(NumberLine::Labelled(label, value).view());
}

std::string LabelledNumber(std::string_view label, double value) {
  return std::string(NumberLine::Labelled(label, value).view());
}

}  // namespace skyloom::mesh
