#pragma once

#include <array>
#include <cassert>
#include <charconv>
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

  [[nodiscard]] static NumberLine Plain(std::int64_t value) {
    NumberLine line;
    line.AppendInteger(value);
    return line;
  }

  // Precondition: label.size() <= kMaxLabel.
  [[nodiscard]] static NumberLine Labelled(std::string_view label, std::int64_t value) {
    NumberLine line;
    line.AppendLabel(label, value >= 0);
    line.AppendInteger(value);
    return line;
  }

  [[nodiscard]] static NumberLine Labelled(std::string_view label, double value);

  [[nodiscard]] std::string_view view() const { return {text_.data(), size_}; }

 private:
  void AppendLabel(std::string_view label, bool space) {
    assert(label.size() <= kMaxLabel);
    label.copy(text_.data(), label.size());
    size_ = label.size();
    if (space) text_[size_++] = ' ';
  }

  void AppendInteger(std::int64_t value) {
    const auto result = std::to_chars(text_.data() + size_, text_.data() + text_.size(), value);
    size_ = static_cast<std::size_t>(result.ptr - text_.data());
  }

  void AppendFloating(double value);

  // Left uninitialised: only the first size_ characters are ever read.
  std::array<char, kMaxLabel + 32> text_;
  std::size_t size_ = 0;
};

[[nodiscard]] std::string PlainNumber(std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, std::int64_t value);
[[nodiscard]] std::string LabelledNumber(std::string_view label, double value);

}  // namespace skyloom::mesh
