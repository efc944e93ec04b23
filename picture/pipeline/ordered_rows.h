#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "picture/pipeline/area_resampler.h"

namespace skyloom::picture {

// Pieces of rows that a decoder hands over in any order, from several threads at once, put together
// into whole rows and given to an AreaResampler top to bottom, so that the picture has the pixels every
// other format gets. A row is held only until the rows above it are complete. The pieces are turned into
// 8-bit pixels on the threads that hand them over; the rows go into the resampler on whichever of them
// finds it free, while the others go on decoding.
class OrderedRows {
 public:
  // The memory OrderedRows from `source` to `target` takes at most, resampler and target included: every
  // row held at once, as when the rows come bottom first.
  [[nodiscard]] static std::int64_t BytesNeeded(PixelSize source, PixelSize target);
  // The rows it holds at most, without the resampler's memory.
  [[nodiscard]] static std::int64_t HeldBytes(PixelSize source);

  // Into the area as AreaResamplers area constructor puts it. Check IsValid: the memory may not be there.
  OrderedRows(PixelSize source, Transformation transformation, const AreaRequest& area);
  OrderedRows(const OrderedRows&) = delete;
  OrderedRows& operator=(const OrderedRows&) = delete;

  [[nodiscard]] bool IsValid() const { return rows_ready_ && resampler_.IsValid(); }

  // Adds `count` pixels of source row `y` from column `x` on, given as `channels` floats a pixel from 0 to
  // 1 (3: red, green, blue; 4: the same and straight alpha), each first rounded to 8 bits and then put
  // over black by OverBlack. Each pixel is to be given once; pixels outside the source are ignored. False
  // without the memory for the row.
  bool AddPiece(int x, int y, int count, int channels, const float* pixels);

  // How many pixels AddPiece has taken.
  [[nodiscard]] std::int64_t PixelsAdded() const;

  // The target picture once every piece is in; rows that never came complete are
  // added as they stand, their missing pixels black. Null without the memory.
  [[nodiscard]] Raster TakePicture();

 private:
  struct Row {
    std::vector<std::uint8_t> rgb;   // empty until its first piece comes, and again once it is added
    std::atomic<int> missing{0};     // pixels still to come
  };
  // The row that source row `y`'s pixels go into, made on its first piece; null without the memory.
  [[nodiscard]] std::uint8_t* RowFor(int y);
  // The complete rows from next_row_ on, into the resampler, by whichever thread finds the resampler free.
  void AddCompleteRows();
  [[nodiscard]] bool NextRowComplete() const;

  PixelSize source_;
  AreaResampler resampler_;
  std::vector<Row> rows_;
  bool rows_ready_ = false;
  std::mutex making_;     // held while a row is made or looked up
  std::mutex resampling_; // held while rows go into the resampler; guards next_row_ and resampler_
  std::atomic<int> next_row_{0};
  std::atomic<std::int64_t> pixels_added_{0};
};

}  // namespace skyloom::picture
