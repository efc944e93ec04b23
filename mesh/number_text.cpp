#include "mesh/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace skyloom::mesh {
namespace {

template <typename Number>
void AppendDigits(std::string& out, Number value) {
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

template <typename Number>
std::string Labelled(std::string_view label, Number value) {
  std::string text;
  text.reserve(label.size() + 12);
  text.append(label);
  if (!std::signbit(static_cast<double>(value))) text.push_back(' ');
  AppendDigits(text, value);
  return text;
}

}  // namespace

std::string PlainNumber(std::int64_t value) {
  std::string text;
  AppendDigits(text, value);
  return text;
}

std::string LabelledNumber(std::string_view label, std::int64_t value) {
  return Labelled(label, value);
}

std::string LabelledNumber(std::string_view label, double value) {
  // Whole values well inside the 64-bit range print as integers; -0.0 prints as " 0".
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
    return Labelled(label, static_cast<std::int64_t>(value));
  }
  return Labelled(label, value);
}

}  // namespace skyloom::mesh
