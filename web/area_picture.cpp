#include "web/area_picture.h"

#include <algorithm>
#include <cstddef>

#include "picture/pipeline/raster.h"
#include "web/page_limits.h"

namespace skyloom::web {
namespace {

// The rows as the canvas gives them: red, green, blue, alpha.
constexpr picture::AreaResampler::PixelLayout kCanvasRgba{4, 0, 1, 2};

}  // namespace

std::optional<std::string> AreaPicture::Refusal(std::int64_t width, std::int64_t height, int orientation,
                                                std::int64_t file_bytes) {
  if (width <= 0 || height <= 0) return "The picture states no size, or a size of no pixels";
  // Sizes past what the pixel sizes hold need more than the limit anyway, and are refused before any
  // product of them could overflow.
  constexpr std::int64_t kLargestSide = std::int64_t{1} << 30;
  if (width > kLargestSide || height > kLargestSide || width * height > kDecodeLimit / 4) {
    return TooLarge(width, height);
  }
  const picture::PixelSize stored(static_cast<int>(width), static_cast<int>(height));
  // The browser's decoded picture and its strip, four bytes a pixel; the resampler and the upright copy.
  if (!WithinDecodeLimit({file_bytes, width * height * 4, width * kStripRows * 4,
                          picture::AreaResampler::BytesNeeded(stored, picture::ExifTransformation(orientation),
                                                              kCanvasRgba),
                          kUprightBytes})) {
    return TooLarge(width, height);
  }
  return std::nullopt;
}

std::optional<std::string> AreaPicture::Begin(int width, int height, int orientation) {
  width_ = width;
  upright_ = picture::ExifTransformation(orientation);
  rows_.reset();
  resampler_.reset();
  resampler_.emplace(picture::PixelSize(width, height), upright_, picture::AreaRequest{}, kCanvasRgba);
  if (!resampler_->IsValid()) {
    resampler_.reset();
    return kOutOfMemory;
  }
  return std::nullopt;
}

unsigned char* AreaPicture::RowRoom(int count) {
  // Out of memory is a sentence for the user, not the end of the module.
  rows_.reset(static_cast<unsigned char*>(
      std::malloc(static_cast<std::size_t>(count) * static_cast<std::size_t>(width_) * 4)));
  return rows_.get();
}

void AreaPicture::AddRows(int count) {
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
  for (int row = 0; row < count; ++row) resampler_->AddRow(rows_.get() + static_cast<std::size_t>(row) * row_bytes);
}

std::shared_ptr<const mesh::RasterSurface::Pixel[]> AreaPicture::Finish() {
  rows_.reset();
  picture::Raster area = picture::ApplyTransformation(resampler_->TakePicture(), upright_);
  resampler_.reset();
  return area.SharedPixels();
}

}  // namespace skyloom::web
