#pragma once

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skyloom::trace {

// The two number forms of the counters and trace lists.
//
// Plain: decimal digits, with a minus sign when negative ("255", "-1").
// Labelled: the label, then one space before a value that is not negative or the minus sign of a
// negative one ("r: 255", "X:-1"). A whole floating-point value prints without a decimal point
// ("light X: 100"), any other in its shortest exact decimal form.
namespace number_text {

inline constexpr std::size_t kMaxLabel = 32;
inline constexpr std::size_t kMaxNumber = 32;  // the longest number either form prints, sign included
inline constexpr std::size_t kMaxLine = kMaxLabel + 1 + kMaxNumber;

// Each writes its line at `out`, which has room for kMaxLine characters, and returns its end.
inline char* WritePlain(char* out, std::int64_t value) { return std::to_chars(out, out + kMaxNumber, value).ptr; }

// Precondition: label.size() <= kMaxLabel.
inline char* WriteLabelled(char* out, std::string_view label, std::int64_t value) {
  assert(label.size() <= kMaxLabel);
  out += label.copy(out, label.size());
  if (value >= 0) *out++ = ' ';
  return WritePlain(out, value);
}

// A value that is not a whole number, in its shortest exact form.
char* WriteLabelledFraction(char* out, std::string_view label, double value);

inline char* WriteLabelled(char* out, std::string_view label, double value) {
  // Whole values well inside the 64-bit range print as integers; -0.0 prints as " 0".
  constexpr double kWholeLimit = 9.0e15;
  if (value > -kWholeLimit && value < kWholeLimit) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return WriteLabelled(out, label, whole);
  }
  return WriteLabelledFraction(out, label, value);
}

}  // namespace number_text

[[nodiscard]] std::string PlainNumber(std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, double value);

}  // namespace skyloom::trace
