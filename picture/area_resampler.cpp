#include "picture/area_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace skyloom::picture {
namespace {

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// The hot loop: one source row added, weighted, into the sums of a target row.
void AddWeighted(float* __restrict sums, const unsigned char* __restrict bytes, float weight, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) sums[index] += weight * float(bytes[index]);
}

int ToChannel(float value) { return std::clamp(int(value + 0.5f), 0, 255); }

}  // namespace

// One target row from the column sums of a source row: each channel the weighted sum of the columns the
// target pixel covers. A hand-vectorised version (four floats a pixel at once, every run evened to the
// longest) measured no faster than this plain loop at -O3: 3.1-3.5 against 2.9-4.3 ms for a 1000 x 750
// QRgb picture, 9.0-11.9 against 9.8-14.3 ms for a 4000 x 3000 RGB one (bench_resampler, medians of 5,
// two interleaved rounds on the development machine while seven other builds ran: within the noise).
void AreaResampler::StretchRow(const float* sums, QRgb* out) const {
  const auto stride = std::size_t(layout_.bytes_per_pixel);
  for (int x = 0; x < target_.width(); ++x) {
    const float* weights = &columns_.weight[std::size_t(columns_.offset[x])];
    const float* pixel = sums + std::size_t(columns_.first[x]) * stride;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    for (int tap = 0; tap < columns_.count[x]; ++tap, pixel += stride) {
      red += weights[tap] * pixel[layout_.red];
      green += weights[tap] * pixel[layout_.green];
      blue += weights[tap] * pixel[layout_.blue];
    }
    out[x] = qRgb(ToChannel(red), ToChannel(green), ToChannel(blue));
  }
}

// Sums are kept for every byte of a pixel, alpha included, so that the row loop runs straight.
const AreaResampler::PixelLayout AreaResampler::kQRgb{4, kLittleEndian ? 2 : 1, kLittleEndian ? 1 : 2,
                                                      kLittleEndian ? 0 : 3};

AreaResampler::Taps AreaResampler::MakeTaps(int source, int target) {
  Taps taps;
  taps.first.reserve(std::size_t(target));
  taps.count.reserve(std::size_t(target));
  taps.offset.reserve(std::size_t(target));
  taps.weight.reserve(std::size_t(source) + 2 * std::size_t(target));
  const auto add = [&taps](int first, const std::vector<float>& weights) {
    taps.first.push_back(first);
    taps.count.push_back(int(weights.size()));
    taps.offset.push_back(int(taps.weight.size()));
    taps.weight.insert(taps.weight.end(), weights.begin(), weights.end());
  };
  std::vector<float> weights;
  for (int position = 0; position < target; ++position) {
    weights.clear();
    if (source > target) {
      // The target pixel covers [left, right) of the source; each source pixel counts by its overlap.
      const double scale = double(source) / target;
      const double left = position * scale;
      const double right = std::min(double(source), (position + 1) * scale);
      int first = int(std::floor(left));
      const int end = std::min(source, int(std::ceil(right)));
      for (int index = first; index < end; ++index) {
        const double overlap = std::min(right, index + 1.0) - std::max(left, double(index));
        weights.push_back(float(overlap / scale));
      }
      // An overlap that rounding made vanish at the far end is dropped.
      while (weights.size() > 1 && weights.back() <= 0.0f) weights.pop_back();
      add(first, weights);
    } else if (source < target) {
      // Centres aligned: target pixel p samples the source at (p + 0.5) * source / target - 0.5.
      const double at = std::max(0.0, (position + 0.5) * source / target - 0.5);
      const int first = std::min(int(at), source - 1);
      const double fraction = at - first;
      if (first + 1 < source && fraction > 0.0) {
        weights = {float(1.0 - fraction), float(fraction)};
      } else {
        weights = {1.0f};
      }
      add(first, weights);
    } else {
      add(position, {1.0f});
    }
  }
  return taps;
}

int AreaResampler::MostOpenRows(const Taps& rows, int source_rows) {
  // Target rows open from the arrival of their first source row until their last; both only grow.
  const int targets = int(rows.first.size());
  int most = 1;
  int lowest = 0;
  int highest = 0;
  for (int row = 0; row < source_rows; ++row) {
    while (lowest < targets && rows.first[lowest] + rows.count[lowest] - 1 < row) ++lowest;
    while (highest < targets && rows.first[highest] <= row) ++highest;
    most = std::max(most, highest - lowest);
  }
  return most;
}

qint64 AreaResampler::OpenRowsBound(int source_rows, int target_rows) {
  // Shrinking, a source row straddles at most two target rows; growing, it is one of the two taps of the
  // target rows that sample within one source row of it, 2 * target / source of them and the ends.
  if (source_rows >= target_rows) return 2;
  return 2 * (qint64{target_rows} / source_rows) + 3;
}

qint64 AreaResampler::TapBytes(int source, int target) {
  // Along a direction, the weights of all targets cover the source once, plus one shared pixel at each
  // boundary, or two a target when it grows. Three ints per target besides.
  const qint64 weights = qint64{source} + 2 * qint64{target};
  return weights * qint64{sizeof(float)} + 3 * qint64{target} * qint64{sizeof(int)};
}

qint64 AreaResampler::BytesNeeded(QSize source, QSize target, PixelLayout layout) {
  // Worked out from the sizes alone: the tables themselves are as long as the source, so building them
  // to measure them would spend the memory this estimate is there to refuse.
  const qint64 sums =
      (OpenRowsBound(source.height(), target.height()) * source.width() * layout.bytes_per_pixel) *
      qint64{sizeof(float)};
  const qint64 taps = 2 * (TapBytes(source.width(), target.width()) + TapBytes(source.height(), target.height()));
  return sums + taps + qint64{target.width()} * target.height() * 4;
}

AreaResampler::AreaResampler(QSize source, QSize target, PixelLayout layout)
    : source_(source), target_(target), layout_(layout) {
  Q_ASSERT(source.width() > 0 && source.height() > 0 && target.width() > 0 && target.height() > 0);
  try {
    columns_ = MakeTaps(source.width(), target.width());
    rows_ = MakeTaps(source.height(), target.height());
    open_rows_ = MostOpenRows(rows_, source.height());
    Q_ASSERT(open_rows_ <= OpenRowsBound(source.height(), target.height()));
    sums_.assign(std::size_t(open_rows_) * std::size_t(source.width()) * std::size_t(layout.bytes_per_pixel),
                 0.0f);
  } catch (const std::bad_alloc&) {
    return;
  }
  picture_ = QImage(target, QImage::Format_RGB32);
}

void AreaResampler::AddRow(const void* row) {
  if (!IsValid() || rows_added_ >= source_.height()) return;
  const int source_row = rows_added_++;
  const std::size_t row_size = std::size_t(source_.width()) * std::size_t(layout_.bytes_per_pixel);
  while (next_row_to_open_ < target_.height() && rows_.first[next_row_to_open_] <= source_row) {
    float* sums = &sums_[std::size_t(next_row_to_open_ % open_rows_) * row_size];
    std::fill(sums, sums + row_size, 0.0f);
    ++next_row_to_open_;
  }
  for (int target_row = first_open_row_; target_row < next_row_to_open_; ++target_row) {
    const int tap = source_row - rows_.first[target_row];
    if (tap < 0 || tap >= rows_.count[target_row]) continue;
    AddWeighted(&sums_[std::size_t(target_row % open_rows_) * row_size], static_cast<const unsigned char*>(row),
                rows_.weight[std::size_t(rows_.offset[target_row] + tap)], row_size);
  }
  while (first_open_row_ < next_row_to_open_ &&
         rows_.first[first_open_row_] + rows_.count[first_open_row_] - 1 <= source_row) {
    FinishRow(first_open_row_++);
  }
}

void AreaResampler::FinishRow(int target_row) {
  const float* sums =
      &sums_[std::size_t(target_row % open_rows_) * std::size_t(source_.width()) * std::size_t(layout_.bytes_per_pixel)];
  StretchRow(sums, reinterpret_cast<QRgb*>(picture_.scanLine(target_row)));
}

}  // namespace skyloom::picture
