#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "mesh/raster_surface.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::web {

// The picture area's picture made from a picture the browser decoded, by the rules the desktop's
// loader applies after every decoder: each pixel over black, the picture stretched to the area as it
// is stored by the desktop's area resampler, then turned upright by its EXIF orientation.
class AreaPicture {
 public:
  // The rows the browser hands over at a time, as skyloom.js asks for them.
  static constexpr int kStripRows = 64;

  // The sentence that refuses a picture stored as `width` x `height` pixels, turned by `orientation`,
  // before it is decoded, or none: the memory the browser's decoded picture, the strip and the resampler
  // take, beside the file's `file_bytes`, must be within the desktop's limit.
  [[nodiscard]] static std::optional<std::string> Refusal(std::int64_t width, std::int64_t height, int orientation,
                                                          std::int64_t file_bytes);

  // Starts a picture stored as `width` x `height` pixels, to be turned by `orientation` (1 to 8).
  // Returns the sentence that refuses it, or none. Precondition: Refusal gave none.
  [[nodiscard]] std::optional<std::string> Begin(int width, int height, int orientation);

  // Room for the next `count` stored rows as the browser gives them: red, green, blue and alpha, the
  // colours premultiplied by alpha (drawn over black, so alpha is 255). Valid until AddRows; null
  // when the memory is not there.
  [[nodiscard]] unsigned char* RowRoom(int count);
  // Adds the `count` rows written at RowRoom, top to bottom.
  void AddRows(int count);

  // The 640 x 480 picture, 0xFFRRGGBB, once every stored row has been added; null without the memory
  // for the copy that turns it upright.
  [[nodiscard]] std::shared_ptr<const mesh::RasterSurface::Pixel[]> Finish();

 private:
  int width_ = 0;
  picture::Transformation upright_ = picture::Transformation::kNone;
  struct Free {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<unsigned char[], Free> rows_;
  std::optional<picture::AreaResampler> resampler_;
};

}  // namespace skyloom::web
