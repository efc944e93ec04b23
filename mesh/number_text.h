#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skyloom::mesh {

// The two number forms of the counters and trace lists.
//
// Plain: decimal digits, with a minus sign when negative ("255", "-1").
// Labelled: the label, then one space before a value that is not negative or the minus sign of a
// negative one ("r: 255", "X:-1"). A whole floating-point value prints without a decimal point
// ("light X: 100"), any other in its shortest exact decimal form.
//
// NumberLine formats into a fixed buffer, for the trace lines written by the thousand.
class NumberLine {
 public:
  static constexpr std::size_t kMaxLabel = 32;

  [[nodiscard]] static NumberLine Plain(std::int64_t value);
  // Precondition: label.size() <= kMaxLabel.
  [[nodiscard]] static NumberLine Labelled(std::string_view label, std::int64_t value);
  [[nodiscard]] static NumberLine Labelled(std::string_view label, double value);

  [[nodiscard]] std::string_view view() const { return {text_.data(), size_}; }

 private:
  void Append(std::string_view text);
  template <typename Number>
  void AppendNumber(Number value);

  std::array<char, kMaxLabel + 32> text_{};
  std::size_t size_ = 0;
};

[[nodiscard]] std::string PlainNumber(std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, double value);

}  // namespace skyloom::mesh
