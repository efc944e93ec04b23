/*
 * Helpers for tests that compare raw bytes: Bytes builds them from literals, Slice copies a part
 * out and Hex turns them into text, so a failed comparison can be read.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace skyloom::testing {

// Bytes written as hex literals in a test, e.g. Bytes({0x00, 0x06, 0x00, 0x00}).
inline std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> bytes;
  bytes.reserve(values.size());
  for (int value : values) bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

// The caller must keep offset and offset + size within the bytes, since nothing is checked here.
inline std::vector<std::byte> Slice(std::span<const std::byte> bytes, std::int64_t offset, std::size_t size) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  return {first, first + static_cast<std::ptrdiff_t>(size)};
}

// "00 06 00 00": readable in a failure message.
inline std::string Hex(std::span<const std::byte> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::byte b : bytes) {
    if (!text.empty()) text.push_back(' ');
    const auto value = std::to_integer<unsigned>(b);
    // The high four bits come first: 0xA5 gives 'A', then '5'.
    text.push_back(kDigits[value >> 4U]);
    text.push_back(kDigits[value & 0xFU]);
  }
  return text;
}

}  // namespace skyloom::testing
