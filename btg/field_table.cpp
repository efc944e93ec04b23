/*
 * Turns field values into the decimal text that messages show.
 */
#include "btg/field_table.h"

#include <charconv>
#include <system_error>

namespace skyloom::btg {

std::string LongText(std::int32_t value) { return std::to_string(value); }

std::string RealText(double value) {
  // A double's shortest form needs at most 24 characters, as in "-1.7976931348623157e+308".
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return "?";
  return std::string(buffer.data(), end);
}

}  // namespace skyloom::btg
