#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "mesh/picture_and_grid.h"

namespace skyloom::web {

inline constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;
// The desktop's memory limit for decoding a picture; the module's memory may grow to it and a little more.
inline constexpr std::int64_t kDecodeLimit = 1024 * kMebibyte;
// The copy that turns the stretched picture upright.
inline constexpr std::int64_t kUprightBytes = std::int64_t{mesh::kPictureWidth} * mesh::kPictureHeight * 4;

// Whether a decode that holds each of `parts` at once stays within kDecodeLimit; a negative part never does.
[[nodiscard]] inline bool WithinDecodeLimit(std::initializer_list<std::int64_t> parts) {
  std::int64_t total = 0;
  for (const std::int64_t part : parts) {
    if (part < 0 || part > kDecodeLimit - total) return false;
    total += part;
  }
  return true;
}

// The desktop's sentence for a picture whose decoding would need more than kDecodeLimit.
[[nodiscard]] inline std::string TooLarge(std::int64_t width, std::int64_t height) {
  return "The picture is too large: decoding its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels would need more than the " + std::to_string(kDecodeLimit / kMebibyte) + " MiB of memory allowed";
}

inline constexpr const char* kOutOfMemory = "There is not enough memory to decode the picture";

}  // namespace skyloom::web
