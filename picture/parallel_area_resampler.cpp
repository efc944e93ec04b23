#include "picture/parallel_area_resampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "picture/pixel_rules.h"
#include "picture/resample_spans.h"

namespace skyloom::picture {
namespace {

// Weights along each direction add up to this, so a target pixel's sum is at most 255 x 4096 x 4096, which
// still fits in 32 bits.
constexpr std::uint32_t kWeightOne = 1u << 12;
constexpr int kSumShift = 24;

// The nearest 8-bit value, as libjxl rounds its own 8-bit output (NaN counts as 0).
std::uint8_t ToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

}  // namespace

ParallelAreaResampler::Taps ParallelAreaResampler::MakeTaps(int source, int target) {
  Taps taps;
  taps.first.reserve(std::size_t(target));
  taps.count.reserve(std::size_t(target));
  taps.offset.reserve(std::size_t(target));
  taps.weight.reserve(std::size_t(source) + 2 * std::size_t(target));
  ForEachResampleSpan(source, target, [&taps](int first, std::span<const double> overlaps, double /*scale*/) {
    // Rounded as running totals, so that the whole numbers add up to exactly kWeightOne.
    double total = 0.0;
    for (const double overlap : overlaps) total += overlap;
    taps.first.push_back(first);
    taps.count.push_back(int(overlaps.size()));
    taps.offset.push_back(int(taps.weight.size()));
    double running = 0.0;
    std::uint32_t given = 0;
    for (std::size_t index = 0; index < overlaps.size(); ++index) {
      running += overlaps[index];
      const std::uint32_t upto = index + 1 == overlaps.size()
                                     ? kWeightOne
                                     : std::min(kWeightOne, std::uint32_t(std::lround(running / total * kWeightOne)));
      taps.weight.push_back(upto - given);
      given = upto;
    }
  });
  taps.first_target.resize(std::size_t(source));
  int position = 0;
  for (int index = 0; index < source; ++index) {
    while (position + 1 < target && taps.first[position] + taps.count[position] <= index) ++position;
    taps.first_target[std::size_t(index)] = position;
  }
  return taps;
}

qint64 ParallelAreaResampler::TapBytes(int source, int target) {
  // The weights of all targets cover the source once, plus one shared pixel at each boundary, or two a
  // target when it grows; three ints per target and one per source position besides.
  const qint64 weights = qint64{source} + 2 * qint64{target};
  return weights * qint64{sizeof(std::uint32_t)} + (3 * qint64{target} + source) * qint64{sizeof(int)};
}

qint64 ParallelAreaResampler::BytesNeeded(QSize source, QSize target, int threads) {
  const qint64 target_pixels = qint64{target.width()} * target.height();
  const qint64 sums = target_pixels * 3 * qint64{sizeof(std::uint32_t)};
  const qint64 scratch = qint64{threads} * (qint64{target.width()} + 2) * 3 * qint64{sizeof(std::uint32_t)};
  const qint64 taps = 2 * (TapBytes(source.width(), target.width()) + TapBytes(source.height(), target.height()));
  return sums + scratch + taps + target_pixels * 4;
}

ParallelAreaResampler::ParallelAreaResampler(QSize source, QSize target) : source_(source), target_(target) {
  Q_ASSERT(source.width() > 0 && source.height() > 0 && target.width() > 0 && target.height() > 0);
  try {
    columns_ = MakeTaps(source.width(), target.width());
    rows_ = MakeTaps(source.height(), target.height());
    sums_.assign(std::size_t(target.width()) * std::size_t(target.height()) * 3, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  valid_ = true;
}

bool ParallelAreaResampler::PrepareThreads(int threads) {
  Q_ASSERT(threads >= 1);
  // Room for the column sums of one piece a thread; what is already there is kept, as a decoder may
  // prepare its threads again partway through a picture.
  try {
    while (column_sums_.size() < std::size_t(threads)) {
      column_sums_.emplace_back((std::size_t(target_.width()) + 2) * 3, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ParallelAreaResampler::AddPiece(int thread, int x, int y, int count, int channels, const float* pixels) {
  if (thread < 0 || y < 0 || y >= source_.height() || x < 0 ||
      x >= source_.width() || count <= 0 || std::size_t(thread) >= column_sums_.size()) {
    return;
  }
  count = std::min(count, source_.width() - x);
  pixels_added_.fetch_add(count, std::memory_order_relaxed);
  std::uint32_t* column_sums = column_sums_[std::size_t(thread)].data();
  // First along the row: each target column's weighted sum of the piece's pixels it covers.
  const int end = x + count;
  const int first_column = columns_.first_target[std::size_t(x)];
  int last_column = first_column;
  for (int column = first_column; column < target_.width() && columns_.first[column] < end; ++column) {
    const int from = std::max(columns_.first[column], x);
    const int to = std::min(columns_.first[column] + columns_.count[column], end);
    const std::uint32_t* weights = &columns_.weight[std::size_t(columns_.offset[column] + from - columns_.first[column])];
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    const float* pixel = pixels + std::size_t(from - x) * std::size_t(channels);
    for (int index = from; index < to; ++index, pixel += channels, ++weights) {
      std::uint32_t r = ToByte(pixel[0]);
      std::uint32_t g = ToByte(pixel[1]);
      std::uint32_t b = ToByte(pixel[2]);
      if (channels == 4) {
        const std::uint8_t alpha = ToByte(pixel[3]);
        r = OverBlack(std::uint8_t(r), alpha);
        g = OverBlack(std::uint8_t(g), alpha);
        b = OverBlack(std::uint8_t(b), alpha);
      }
      red += *weights * r;
      green += *weights * g;
      blue += *weights * b;
    }
    std::uint32_t* out = &column_sums[std::size_t(column - first_column) * 3];
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    last_column = column + 1;
  }
  // Then down: into each target row that draws on source row y, by its weight.
  for (int row = rows_.first_target[std::size_t(y)]; row < target_.height() && rows_.first[row] <= y; ++row) {
    const int tap = y - rows_.first[row];
    if (tap >= rows_.count[row]) continue;
    const std::uint32_t weight = rows_.weight[std::size_t(rows_.offset[row] + tap)];
    std::uint32_t* target = &sums_[(std::size_t(row) * std::size_t(target_.width()) + std::size_t(first_column)) * 3];
    const std::size_t values = std::size_t(last_column - first_column) * 3;
    // Another thread may be adding into the same target pixels, from a neighbouring piece or row.
    for (std::size_t index = 0; index < values; ++index) {
      std::atomic_ref<std::uint32_t>(target[index]).fetch_add(weight * column_sums[index], std::memory_order_relaxed);
    }
  }
}

QImage ParallelAreaResampler::TakePicture() const {
  QImage picture(target_, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  for (int y = 0; y < target_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < target_.width(); ++x) {
      const std::size_t at = (std::size_t(y) * std::size_t(target_.width()) + std::size_t(x)) * 3;
      const auto round = [](std::uint64_t sum) {
        return int(std::min<std::uint64_t>(255, (sum + (std::uint64_t{1} << (kSumShift - 1))) >> kSumShift));
      };
      line[x] = qRgb(round(sums_[at]), round(sums_[at + 1]), round(sums_[at + 2]));
    }
  }
  return picture;
}

}  // namespace skyloom::picture
