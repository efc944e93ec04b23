#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/pixel_size.h"

namespace skyloom::picture {

// A pixel as the area shows it: 0xAARRGGBB as a 32-bit number, alpha 0xFF for an opaque pixel. On a
// little-endian machine it lies in memory as blue, green, red, alpha, the layout of the mesh's surface.
using Pixel = std::uint32_t;

[[nodiscard]] constexpr Pixel OpaquePixel(int red, int green, int blue) {
  return 0xFF000000u | (Pixel(red & 0xFF) << 16) | (Pixel(green & 0xFF) << 8) | Pixel(blue & 0xFF);
}
// A pixel whose colours are not yet put over black: straight alpha, as the small formats' readers store
// their pictures before the pipeline shows them (see StraightOverBlack).
[[nodiscard]] constexpr Pixel StraightPixel(int red, int green, int blue, int alpha) {
  return (Pixel(alpha & 0xFF) << 24) | (Pixel(red & 0xFF) << 16) | (Pixel(green & 0xFF) << 8) | Pixel(blue & 0xFF);
}
[[nodiscard]] constexpr int RedOf(Pixel pixel) { return int((pixel >> 16) & 0xFF); }
[[nodiscard]] constexpr int GreenOf(Pixel pixel) { return int((pixel >> 8) & 0xFF); }
[[nodiscard]] constexpr int BlueOf(Pixel pixel) { return int(pixel & 0xFF); }
[[nodiscard]] constexpr int AlphaOf(Pixel pixel) { return int(pixel >> 24); }

// A picture of Pixels, its rows one after another without padding: what every decoder's pixels become on
// their way to the area. It owns its memory and shares it on copy (a copy sees the same pixels), so that
// the window can show the loaded raster without copying it.
class Raster {
 public:
  // Null: no pixels.
  Raster() = default;

  // A raster of `size` whose pixels are not written yet; null without the memory, or for an empty size.
  [[nodiscard]] static Raster Allocate(PixelSize size);
  // The same, its memory mapped fresh from the system: pixels never written read as zero and take neither
  // memory nor a page fault, so that a raster of which only some rows are made costs only those rows.
  [[nodiscard]] static Raster Untouched(PixelSize size);
  // The same, with every page asked for at once rather than one fault at a time, for a raster whose every
  // pixel is about to be written.
  [[nodiscard]] static Raster ForWriting(PixelSize size);

  [[nodiscard]] bool IsNull() const { return pixels_ == nullptr; }
  [[nodiscard]] PixelSize Size() const { return size_; }
  [[nodiscard]] int Width() const { return size_.width(); }
  [[nodiscard]] int Height() const { return size_.height(); }
  [[nodiscard]] std::size_t ByteCount() const { return std::size_t(size_.area()) * sizeof(Pixel); }

  // Precondition: not null, 0 <= y < Height().
  [[nodiscard]] Pixel* Row(int y) { return pixels_.get() + std::size_t(y) * std::size_t(size_.width()); }
  [[nodiscard]] const Pixel* Row(int y) const {
    return pixels_.get() + std::size_t(y) * std::size_t(size_.width());
  }
  [[nodiscard]] Pixel* Pixels() { return pixels_.get(); }
  [[nodiscard]] const Pixel* Pixels() const { return pixels_.get(); }
  // The memory, shared with whoever holds it longer than this raster (the window's picture).
  [[nodiscard]] std::shared_ptr<Pixel[]> SharedPixels() const { return pixels_; }

  // Same size and the same pixel values.
  friend bool operator==(const Raster& a, const Raster& b);

 private:
  Raster(PixelSize size, std::shared_ptr<Pixel[]> pixels) : size_(size), pixels_(std::move(pixels)) {}
  // A raster that owns `pixels`, given back to the system by `release`; null, the pixels released,
  // without the memory to share them.
  template <typename Release>
  [[nodiscard]] static Raster Owning(PixelSize size, Pixel* pixels, Release release);

  PixelSize size_;
  std::shared_ptr<Pixel[]> pixels_;
};

}  // namespace skyloom::picture
