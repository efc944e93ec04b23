#include "picture/pipeline/ordered_rows.h"

#include <algorithm>
#include "picture/pipeline/allocation.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

// The nearest 8-bit value, as libjxl rounds its own 8-bit output (NaN counts as 0).
std::uint8_t ToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

}  // namespace

std::int64_t OrderedRows::HeldBytes(PixelSize source) {
  const std::int64_t pixels = std::int64_t{source.width()} * source.height();
  // Three bytes for every pixel held, and a row's bookkeeping.
  return pixels * 3 + std::int64_t{source.height()} * std::int64_t{sizeof(Row)};
}

std::int64_t OrderedRows::BytesNeeded(PixelSize source, PixelSize target) {
  return HeldBytes(source) + AreaResampler::BytesNeeded(source, target, AreaResampler::kRgb);
}

OrderedRows::OrderedRows(PixelSize source, Transformation transformation, const AreaRequest& area)
    : source_(source), resampler_(source, transformation, area, AreaResampler::kRgb) {
  if (!Allocated([&] { rows_ = std::vector<Row>(std::size_t(source.height())); })) return;
  // Counted from the start, so that a row is complete exactly when its count reaches 0.
  for (Row& row : rows_) row.missing.store(source.width(), std::memory_order_relaxed);
  rows_ready_ = true;
}

std::uint8_t* OrderedRows::RowFor(int y) {
  const std::lock_guard<std::mutex> lock(making_);
  Row& row = rows_[std::size_t(y)];
  if (row.rgb.empty()) {
    if (!Allocated([&] { row.rgb.assign(std::size_t(source_.width()) * 3, 0); })) return nullptr;
  }
  return row.rgb.data();
}

bool OrderedRows::AddPiece(int x, int y, int count, int channels, const float* pixels) {
  if (!IsValid() || y < 0 || y >= source_.height() || x < 0 || x >= source_.width() || count <= 0) return true;
  count = std::min(count, source_.width() - x);
  if (y < next_row_.load(std::memory_order_acquire)) return true;
  std::uint8_t* out = RowFor(y);
  if (out == nullptr) return false;
  out += std::size_t(x) * 3;
  for (int index = 0; index < count; ++index, pixels += channels, out += 3) {
    const std::uint8_t alpha = channels == 4 ? ToByte(pixels[3]) : std::uint8_t{255};
    for (int channel = 0; channel < 3; ++channel) out[channel] = OverBlack(ToByte(pixels[channel]), alpha);
  }
  pixels_added_.fetch_add(count, std::memory_order_relaxed);
  // The piece that completes a row hands over its pixels with the release, and tries the resampler.
  if (rows_[std::size_t(y)].missing.fetch_sub(count, std::memory_order_acq_rel) == count) AddCompleteRows();
  return true;
}

bool OrderedRows::NextRowComplete() const {
  const int next = next_row_.load(std::memory_order_acquire);
  return next < source_.height() && rows_[std::size_t(next)].missing.load(std::memory_order_acquire) <= 0;
}

void OrderedRows::AddCompleteRows() {
  // A row completed while another thread held the resampler is taken by that thread if it looks again
  // before letting go, or by this loop's next round; TakePicture adds whatever is left.
  while (NextRowComplete()) {
    const std::unique_lock<std::mutex> resampling(resampling_, std::try_to_lock);
    if (!resampling.owns_lock()) return;
    for (;;) {
      const int next = next_row_.load(std::memory_order_relaxed);
      if (next >= source_.height()) return;
      Row& row = rows_[std::size_t(next)];
      std::vector<std::uint8_t> rgb;
      {
        const std::lock_guard<std::mutex> lock(making_);
        if (row.missing.load(std::memory_order_acquire) > 0 || row.rgb.empty()) break;
        rgb.swap(row.rgb);
      }
      resampler_.AddRow(rgb.data());
      next_row_.store(next + 1, std::memory_order_release);
    }
  }
}

std::int64_t OrderedRows::PixelsAdded() const { return pixels_added_.load(std::memory_order_relaxed); }

Raster OrderedRows::TakePicture() {
  if (!IsValid()) return {};
  const std::lock_guard<std::mutex> resampling(resampling_);
  const std::vector<std::uint8_t> black(std::size_t(source_.width()) * 3, 0);
  for (int next = next_row_.load(std::memory_order_relaxed); next < source_.height(); ++next) {
    Row& row = rows_[std::size_t(next)];
    resampler_.AddRow(row.rgb.empty() ? black.data() : row.rgb.data());
    std::vector<std::uint8_t>().swap(row.rgb);
    next_row_.store(next + 1, std::memory_order_relaxed);
  }
  return resampler_.TakePicture();
}

}  // namespace skyloom::picture
