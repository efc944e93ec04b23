#include "web/area_picture.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "mesh/picture_and_grid.h"

namespace skyloom::web {
namespace {

using Pixel = mesh::RasterSurface::Pixel;

constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;
// The desktop's memory limit for decoding a picture.
constexpr std::int64_t kDecodeLimit = 1024 * kMebibyte;
constexpr int kAreaPixels = mesh::kPictureWidth * mesh::kPictureHeight;

// Orientations 5 to 8 store the picture turned a quarter: the area's columns are its rows.
bool TurnedQuarter(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored pixel that shows at upright (x, y) of the area, for a stored picture of `width` x
// `height` (the area's size, turned as `orientation` stores it).
std::size_t StoredIndex(int orientation, int x, int y, int width, int height) {
  int from_x = x;
  int from_y = y;
  switch (orientation) {
    case 2: from_x = width - 1 - x; break;
    case 3: from_x = width - 1 - x; from_y = height - 1 - y; break;
    case 4: from_y = height - 1 - y; break;
    case 5: from_x = y; from_y = x; break;
    case 6: from_x = y; from_y = height - 1 - x; break;
    case 7: from_x = width - 1 - y; from_y = height - 1 - x; break;
    case 8: from_x = width - 1 - y; from_y = x; break;
    default: break;
  }
  return static_cast<std::size_t>(from_y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(from_x);
}

}  // namespace

std::optional<std::string> AreaPicture::Refusal(std::int64_t width, std::int64_t height, std::int64_t file_bytes) {
  if (width <= 0 || height <= 0) return "The picture states no size, or a size of no pixels";
  // The browser's decoded picture and the strip it hands over at a time, four bytes a pixel, beside
  // the file itself.
  const std::int64_t limit_pixels = (kDecodeLimit - std::min(file_bytes, kDecodeLimit)) / 4;
  if (width > limit_pixels || height > limit_pixels || width * height > limit_pixels) {
    return "The picture is too large: decoding its " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels would need more than the " + std::to_string(kDecodeLimit / kMebibyte) + " MiB of memory allowed";
  }
  return std::nullopt;
}

std::optional<std::string> AreaPicture::Begin(int width, int height, int orientation) {
  width_ = width;
  height_ = height;
  orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
  rows_added_ = 0;
  const int stored_width = TurnedQuarter(orientation_) ? mesh::kPictureHeight : mesh::kPictureWidth;
  const int stored_height = TurnedQuarter(orientation_) ? mesh::kPictureWidth : mesh::kPictureHeight;
  if (width != stored_width || height != stored_height) {
    return "This page cannot stretch pictures yet: it loads only pictures of " + std::to_string(stored_width) +
           " x " + std::to_string(stored_height) + " pixels, and this one has " + std::to_string(width) + " x " +
           std::to_string(height);
  }
  stored_.assign(static_cast<std::size_t>(kAreaPixels), 0);
  return std::nullopt;
}

unsigned char* AreaPicture::RowRoom(int count) {
  // Out of memory is a sentence for the user, not the end of the module: nothing here throws.
  rows_.reset(static_cast<unsigned char*>(
      std::malloc(static_cast<std::size_t>(count) * static_cast<std::size_t>(width_) * 4)));
  return rows_.get();
}

void AreaPicture::AddRows(int count) {
  count = std::min(count, height_ - rows_added_);
  for (int row = 0; row < count; ++row) {
    const unsigned char* from = rows_.get() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) * 4;
    Pixel* to = stored_.data() + static_cast<std::size_t>(rows_added_ + row) * static_cast<std::size_t>(width_);
    for (int x = 0; x < width_; ++x, from += 4) {
      to[x] = 0xFF000000u | (Pixel{from[0]} << 16) | (Pixel{from[1]} << 8) | Pixel{from[2]};
    }
  }
  rows_added_ += count;
}

std::shared_ptr<const Pixel[]> AreaPicture::Finish() {
  std::shared_ptr<Pixel[]> area = std::make_shared_for_overwrite<Pixel[]>(kAreaPixels);
  Pixel* const out = area.get();
  const int stored_width = TurnedQuarter(orientation_) ? mesh::kPictureHeight : mesh::kPictureWidth;
  const int stored_height = TurnedQuarter(orientation_) ? mesh::kPictureWidth : mesh::kPictureHeight;
  for (int y = 0; y < mesh::kPictureHeight; ++y) {
    for (int x = 0; x < mesh::kPictureWidth; ++x) {
      out[static_cast<std::size_t>(y) * mesh::kPictureWidth + static_cast<std::size_t>(x)] =
          stored_[StoredIndex(orientation_, x, y, stored_width, stored_height)];
    }
  }
  stored_ = {};
  rows_.reset();
  return area;
}

}  // namespace skyloom::web
