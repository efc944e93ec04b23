#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <vector>

namespace skyloom::picture {

// Stretches a picture to a fixed size as AreaResampler does (the average of the source area a target pixel
// covers when shrinking, the two nearest source pixels when growing), for pictures whose pixels arrive as
// pieces of rows in any order, from several threads at once. The sums are whole numbers (weights of 1/4096
// along each direction), added atomically, so the result is the same whatever the order. (Sums of each
// thread's own would take 3.5 MiB a thread for the area.)
class ParallelAreaResampler {
 public:
  // The memory a resampler from `source` to `target` with `threads` threads takes at most, the target
  // picture included; worked out from the sizes in constant time.
  [[nodiscard]] static qint64 BytesNeeded(QSize source, QSize target, int threads);

  // Both sizes must be at least 1 x 1. Check IsValid: the memory may not be there.
  ParallelAreaResampler(QSize source, QSize target);
  ParallelAreaResampler(const ParallelAreaResampler&) = delete;
  ParallelAreaResampler& operator=(const ParallelAreaResampler&) = delete;

  [[nodiscard]] bool IsValid() const { return valid_; }

  // Makes room for `threads` threads (at least 1) to add pieces. False without the memory.
  [[nodiscard]] bool PrepareThreads(int threads);

  // Adds `count` pixels of source row `y` from column `x` on, given as `channels` floats a pixel from 0 to
  // 1 (3: red, green, blue; 4: the same and straight alpha), each first rounded to 8 bits and then put
  // over black. `thread` is below the number prepared; no two calls with the same thread run at once.
  // Pixels outside the source are ignored.
  void AddPiece(int thread, int x, int y, int count, int channels, const float* pixels);

  // How many pixels AddPiece has been given.
  [[nodiscard]] qint64 PixelsAdded() const { return pixels_added_.load(std::memory_order_relaxed); }

  // The target picture, QImage::Format_RGB32, each sum rounded to the nearest; once every thread's pieces
  // are in. Null without the memory.
  [[nodiscard]] QImage TakePicture() const;

 private:
  // For each target position, the run of source positions it draws on and their weights, which add up to
  // kWeightOne; and for each source position the first target position that draws on it.
  struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weight
    std::vector<std::uint32_t> weight;
    std::vector<int> first_target;
  };
  [[nodiscard]] static Taps MakeTaps(int source, int target);
  [[nodiscard]] static qint64 TapBytes(int source, int target);

  QSize source_;
  QSize target_;
  Taps columns_;
  Taps rows_;
  bool valid_ = false;
  // For every target pixel, red, green and blue times their weights.
  std::vector<std::uint32_t> sums_;
  // Each thread's column sums of the piece it is adding.
  std::vector<std::vector<std::uint32_t>> column_sums_;
  std::atomic<qint64> pixels_added_{0};
};

}  // namespace skyloom::picture
