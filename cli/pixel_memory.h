#pragma once

#include <cstddef>
#include <optional>

#include "cli/background_drawing.h"

namespace skyloom::cli {

// Zeroed memory for pictures, mapped in one piece and given back when this goes. Large pieces are asked
// for in huge pages: a drawing's memory is touched once, from start to end, and a fresh page costs a
// fault each, which for the 1.2 MB of a 640 x 480 drawing cost more than drawing it.
class PixelMemory {
 public:
  // Room for `pixels` 32-bit pixels, or nothing when the system has not that much.
  [[nodiscard]] static std::optional<PixelMemory> Map(std::size_t pixels);
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(PixelMemory&&) = delete;
  ~PixelMemory();

  // `width` x `height` pixels starting `offset` pixels in; they must lie within the mapping.
  [[nodiscard]] PixelRows Rows(std::size_t offset, int width, int height) const;

 private:
  PixelMemory(void* mapping, std::size_t bytes) : mapping_(mapping), bytes_(bytes) {}
  void* mapping_;
  std::size_t bytes_;
};

}  // namespace skyloom::cli
