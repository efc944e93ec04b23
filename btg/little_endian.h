#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace skyloom::btg {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Every value of a background file is stored byte by byte, low byte first, so the file is the
// same whatever the host's byte order or struct padding. Long is a 32-bit signed integer, Single
// and Double are IEEE 754. Callers keep `offset` and the value's size inside the span.

inline void PutWord(std::span<std::byte> out, std::size_t offset, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) out[offset + k] = static_cast<std::byte>((value >> (8U * k)) & 0xFFU);
}

[[nodiscard]] inline std::uint32_t GetWord(std::span<const std::byte> in, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 4; k-- > 0;) value = (value << 8U) | std::to_integer<std::uint32_t>(in[offset + k]);
  return value;
}

inline void PutLong(std::span<std::byte> out, std::size_t offset, std::int32_t value) {
  PutWord(out, offset, static_cast<std::uint32_t>(value));
}

[[nodiscard]] inline std::int32_t GetLong(std::span<const std::byte> in, std::size_t offset) {
  return static_cast<std::int32_t>(GetWord(in, offset));
}

inline void PutSingle(std::span<std::byte> out, std::size_t offset, float value) {
  PutWord(out, offset, std::bit_cast<std::uint32_t>(value));
}

[[nodiscard]] inline float GetSingle(std::span<const std::byte> in, std::size_t offset) {
  return std::bit_cast<float>(GetWord(in, offset));
}

inline void PutDouble(std::span<std::byte> out, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutWord(out, offset, static_cast<std::uint32_t>(bits & 0xFFFFFFFFU));
  PutWord(out, offset + 4, static_cast<std::uint32_t>(bits >> 32U));
}

[[nodiscard]] inline double GetDouble(std::span<const std::byte> in, std::size_t offset) {
  return std::bit_cast<double>(std::uint64_t{GetWord(in, offset)} | (std::uint64_t{GetWord(in, offset + 4)} << 32U));
}

}  // namespace skyloom::btg
