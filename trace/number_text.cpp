/*
 * Formats trace numbers as strings: each public function lets a writer fill a stack buffer, then
 * copies the written part out.
 */
#include "trace/number_text.h"

#include <cmath>

namespace skyloom::trace {
namespace number_text {

// Tests the sign bit because to_chars writes the minus itself: label "X:" gives "X: 2.5" or
// "X:-2.5".
char* WriteLabelledFraction(char* out, std::string_view label, double value) {
  assert(label.size() <= kMaxLabel);
  out += label.copy(out, label.size());
  if (!std::signbit(value)) *out++ = ' ';
  return std::to_chars(out, out + kMaxNumber, value).ptr;
}

}  // namespace number_text

namespace {

// The writer returns the end of its text, so the uninitialised rest is never read.
template <typename Write>
std::string Line(Write write) {
  std::array<char, number_text::kMaxLine> text;
  return std::string(text.data(), write(text.data()));
}

}  // namespace

std::string PlainNumber(std::int64_t value) {
  return Line([&](char* out) { return number_text::WritePlain(out, value); });
}

std::string LabelledNumber(std::string_view label, std::int64_t value) {
  return Line([&](char* out) { return number_text::WriteLabelled(out, label, value); });
}

std::string LabelledNumber(std::string_view label, double value) {
  return Line([&](char* out) { return number_text::WriteLabelled(out, label, value); });
}

}  // namespace skyloom::trace
