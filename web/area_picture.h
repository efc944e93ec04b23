#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mesh/raster_surface.h"

namespace skyloom::web {

// The picture area's picture made from a picture the browser decoded, by the rules the desktop's
// loader applies after every decoder: each pixel over black, the picture stretched to the area as it
// is stored, then turned upright by its EXIF orientation.
class AreaPicture {
 public:
  // The sentence that refuses a picture of `width` x `height` pixels before it is decoded, or none.
  // `file_bytes` is the file's length, held while it is read.
  [[nodiscard]] static std::optional<std::string> Refusal(std::int64_t width, std::int64_t height,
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

  // The 640 x 480 picture, 0xFFRRGGBB, once every stored row has been added.
  [[nodiscard]] std::shared_ptr<const mesh::RasterSurface::Pixel[]> Finish();

 private:
  int width_ = 0;
  int height_ = 0;
  int orientation_ = 1;
  int rows_added_ = 0;
  struct Free {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<unsigned char[], Free> rows_;
  // The picture as stored, stretched to the area's size turned the same way.
  std::vector<mesh::RasterSurface::Pixel> stored_;
};

}  // namespace skyloom::web
