#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skyloom::mesh {

// The two number forms of the counters and trace lists.

// Plain: decimal digits, with a minus sign when negative ("255", "-1").
[[nodiscard]] std::string PlainNumber(std::int64_t value);

// Labelled: the label, then one space before a value that is not negative or the minus sign of a
// negative one ("r: 255", "X:-1").
[[nodiscard]] std::string LabelledNumber(std::string_view label, std::int64_t value);

// As above for a floating-point value; a whole number prints without a decimal point
// ("light X: 100"), any other value in its shortest exact decimal form.
[[nodiscard]] std::string LabelledNumber(std::string_view label, double value);

}  // namespace skyloom::mesh
