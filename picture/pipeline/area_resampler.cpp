#include "picture/pipeline/area_resampler.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/pipeline/allocation.h"
#include "picture/pipeline/resample_spans.h"

namespace skyloom::picture {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The hot loop: one source row added, weighted, into the sums of a target row.
template <typename Sample>
void AddWeighted(float* __restrict sums, const Sample* __restrict samples, float weight, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) sums[index] += weight * float(samples[index]);
}

// How many samples a plane of `pixels` has when one stands for 1 << shift of them.
int SampleCount(int pixels, int shift) { return int((std::int64_t{pixels} + (std::int64_t{1} << shift) - 1) >> shift); }

PixelSize SampleGrid(PixelSize pixels, AreaResampler::PlaneLayout plane) {
  return PixelSize(SampleCount(pixels.width(), plane.shift_x), SampleCount(pixels.height(), plane.shift_y));
}

std::size_t SampleBytes(AreaResampler::SampleType type) {
  switch (type) {
    case AreaResampler::SampleType::kWord:
      return 2;
    case AreaResampler::SampleType::kFloat:
      return sizeof(float);
    case AreaResampler::SampleType::kByte:
      break;
  }
  return 1;
}

int ToChannel(float value) { return std::clamp(int(value + 0.5f), 0, 255); }

// StretchRow for columns that do not shrink, with the layout fixed at compile time. Each channel is
// summed in the order StretchRow sums it, first tap then second, so the bytes are the same; a weight of
// 0 on the same pixel adds nothing. With SSE2 the channels of a pixel are worked out side by side (the
// same single-precision operations, so again the same bytes) and four pixels stored at once: about three
// times faster than StretchRow on a small picture grown to the area (the README's performance section).
template <int kStride, int kRed, int kGreen, int kBlue, typename PairTap>
void StretchPairs(const float* sums, const PairTap* taps, int count, Pixel* out) {
#if defined(__SSE2__)
  if constexpr (kStride >= 3 && kLittleEndian) {
    // Four floats from a pixel's first channel: for three-byte pixels the fourth is the next pixel's (the
    // sums end in one float to spare), ignored like alpha. A Pixel lies in memory as blue, green, red, alpha.
    constexpr int kToPixel = _MM_SHUFFLE(3, kRed, kGreen, kBlue);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // Channels truncated after adding a half, as ToChannel does; the packs saturate them to 0-255.
    const auto channels = [&](const PairTap& tap) {
      __m128 value = _mm_mul_ps(_mm_set1_ps(tap.first_weight), _mm_loadu_ps(sums + tap.first));
      value = _mm_add_ps(value, _mm_mul_ps(_mm_set1_ps(tap.second_weight), _mm_loadu_ps(sums + tap.second)));
      value = _mm_shuffle_ps(value, value, kToPixel);
      return _mm_cvttps_epi32(_mm_add_ps(value, half));
    };
    int x = 0;
    for (; x + 4 <= count; x += 4) {
      const __m128i low = _mm_packs_epi32(channels(taps[x]), channels(taps[x + 1]));
      const __m128i high = _mm_packs_epi32(channels(taps[x + 2]), channels(taps[x + 3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    for (; x < count; ++x) {
      const __m128i words = _mm_packs_epi32(channels(taps[x]), channels(taps[x]));
      out[x] = Pixel(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(words, words), opaque)));
    }
    return;
  }
#endif
  for (int x = 0; x < count; ++x) {
    const PairTap& tap = taps[x];
    const float* first = sums + tap.first;
    const float* second = sums + tap.second;
    float red = tap.first_weight * first[kRed];
    float green = tap.first_weight * first[kGreen];
    float blue = tap.first_weight * first[kBlue];
    red += tap.second_weight * second[kRed];
    green += tap.second_weight * second[kGreen];
    blue += tap.second_weight * second[kBlue];
    out[x] = OpaquePixel(ToChannel(red), ToChannel(green), ToChannel(blue));
  }
}

}  // namespace

// One target row from the column sums of a source row: each channel the weighted sum of the columns the
// target pixel covers. A hand-vectorised version (four floats a pixel at once, every run evened to the
// longest) measured no faster than this plain loop at -O3 (the README's performance section).
void AreaResampler::StretchRow(const float* sums, Pixel* out) const {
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
    out[x] = OpaquePixel(ToChannel(red), ToChannel(green), ToChannel(blue));
  }
}

void AreaResampler::StretchPlaneRow(const float* sums, float* out) const {
  for (int x = 0; x < target_.width(); ++x) {
    const float* weights = &columns_.weight[std::size_t(columns_.offset[x])];
    const float* sample = sums + columns_.first[x];
    float value = 0.0f;
    for (int tap = 0; tap < columns_.count[x]; ++tap) value += weights[tap] * sample[tap];
    out[x] = value;
  }
}

// Sums are kept for every byte of a pixel, alpha included, so that the row loop runs straight.
const AreaResampler::PixelLayout AreaResampler::kPixel{4, kLittleEndian ? 2 : 1, kLittleEndian ? 1 : 2,
                                                      kLittleEndian ? 0 : 3};

AreaResampler::Taps AreaResampler::MakeTaps(int source, int target) {
  Taps taps;
  taps.first.reserve(std::size_t(target));
  taps.count.reserve(std::size_t(target));
  taps.offset.reserve(std::size_t(target));
  taps.weight.reserve(std::size_t(source) + 2 * std::size_t(target));
  ForEachResampleSpan(source, target, [&taps](int first, std::span<const double> overlaps, double scale) {
    taps.first.push_back(first);
    taps.count.push_back(int(overlaps.size()));
    taps.offset.push_back(int(taps.weight.size()));
    for (const double overlap : overlaps) taps.weight.push_back(float(overlap / scale));
  });
  return taps;
}

AreaResampler::Taps AreaResampler::FoldTaps(const Taps& pixels, int offset, int shift, int first, int count) {
  // A target's pixels run on from its first; their samples do too, each one's weight the sum of its pixels'.
  const auto sample_of = [&](int pixel) { return std::clamp(((offset + pixel) >> shift) - first, 0, count - 1); };
  Taps taps;
  const std::size_t targets = pixels.first.size();
  taps.first.reserve(targets);
  taps.count.reserve(targets);
  taps.offset.reserve(targets);
  taps.weight.reserve(std::size_t(count) + 2 * targets);
  for (std::size_t target = 0; target < targets; ++target) {
    const int start = sample_of(pixels.first[target]);
    taps.first.push_back(start);
    taps.offset.push_back(int(taps.weight.size()));
    int last = start;
    const float* weights = &pixels.weight[std::size_t(pixels.offset[target])];
    for (int tap = 0; tap < pixels.count[target]; ++tap) {
      const int sample = sample_of(pixels.first[target] + tap);
      if (tap == 0 || sample != last) {
        taps.weight.push_back(weights[tap]);
        last = sample;
      } else {
        taps.weight.back() += weights[tap];
      }
    }
    taps.count.push_back(last - start + 1);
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

std::int64_t AreaResampler::OpenRowsBound(int source_rows, int target_rows) {
  // Shrinking, a source row straddles at most two target rows; growing, it is one of the two taps of the
  // target rows that sample within one source row of it, 2 * target / source of them and the ends.
  if (source_rows >= target_rows) return 2;
  // A picture without rows has nothing to resample; its size is refused before any table is made.
  if (source_rows <= 0) return 2;
  return 2 * (std::int64_t{target_rows} / source_rows) + 3;
}

std::int64_t AreaResampler::TapBytes(int source, int target) {
  // Along a direction, the weights of all targets cover the source once, plus one shared pixel at each
  // boundary, or two a target when it grows. Three ints per target besides.
  const std::int64_t weights = std::int64_t{source} + 2 * std::int64_t{target};
  return weights * std::int64_t{sizeof(float)} + 3 * std::int64_t{target} * std::int64_t{sizeof(int)};
}

std::int64_t AreaResampler::BytesNeeded(PixelSize source, PixelSize target, PixelLayout layout) {
  // Worked out from the sizes alone: the tables themselves are as long as the source, so building them
  // to measure them would spend the memory this estimate is there to refuse.
  const std::int64_t sums =
      (OpenRowsBound(source.height(), target.height()) * source.width() * layout.bytes_per_pixel + 1) *
      std::int64_t{sizeof(float)};
  const std::int64_t taps = 2 * (TapBytes(source.width(), target.width()) + TapBytes(source.height(), target.height())) +
                      std::int64_t{target.width()} * std::int64_t{sizeof(PairTap)};
  // With only some target rows made, one bit for each source row says whether it is needed.
  const std::int64_t needed_rows = std::int64_t{source.height()} / 8 + 1;
  return sums + taps + needed_rows + std::int64_t{target.width()} * target.height() * 4;
}

std::int64_t AreaResampler::BytesNeeded(PixelSize source, PixelSize target, PlaneLayout plane) {
  const PixelSize samples = SampleGrid(source, plane);
  // A sample row stands for 1 << shift_y pixel rows, each of which counts towards OpenRowsBound target rows.
  const std::int64_t open_rows = (std::int64_t{1} << plane.shift_y) * OpenRowsBound(source.height(), target.height());
  const std::int64_t sums = (open_rows * samples.width() + 1) * std::int64_t{sizeof(float)};
  // The taps by pixel, and by sample beside them while they are folded.
  const std::int64_t taps = 2 * (TapBytes(source.width(), target.width()) + TapBytes(source.height(), target.height()));
  const std::int64_t needed_rows = std::int64_t{samples.height()} / 8 + 1;
  return sums + taps + needed_rows + std::int64_t{target.width()} * target.height() * std::int64_t{sizeof(float)};
}

std::vector<AreaResampler::PairTap> AreaResampler::MakePairTaps(const Taps& columns, int bytes_per_pixel) {
  std::vector<PairTap> pairs;
  pairs.reserve(columns.first.size());
  for (std::size_t x = 0; x < columns.first.size(); ++x) {
    const float* weights = &columns.weight[std::size_t(columns.offset[x])];
    const int first = columns.first[x] * bytes_per_pixel;
    if (columns.count[x] == 1) {
      pairs.push_back({first, first, weights[0], 0.0f});
    } else {
      assert(columns.count[x] == 2);
      pairs.push_back({first, first + bytes_per_pixel, weights[0], weights[1]});
    }
  }
  return pairs;
}

AreaResampler::PairStretch AreaResampler::PairStretchFor(PixelLayout layout) {
  const auto is = [layout](PixelLayout other) {
    return layout.bytes_per_pixel == other.bytes_per_pixel && layout.red == other.red && layout.green == other.green &&
           layout.blue == other.blue;
  };
  constexpr PixelLayout kPixelHere{4, kLittleEndian ? 2 : 1, kLittleEndian ? 1 : 2, kLittleEndian ? 0 : 3};
  if (is(kPixelHere)) return &StretchPairs<kPixelHere.bytes_per_pixel, kPixelHere.red, kPixelHere.green, kPixelHere.blue, PairTap>;
  if (is(kRgb)) return &StretchPairs<kRgb.bytes_per_pixel, kRgb.red, kRgb.green, kRgb.blue, PairTap>;
  if (is(kGrey)) return &StretchPairs<kGrey.bytes_per_pixel, kGrey.red, kGrey.green, kGrey.blue, PairTap>;
  return nullptr;
}

AreaResampler::AreaResampler(PixelSize source, PixelSize target, PixelLayout layout)
    : AreaResampler(source, target, layout, TargetRows()) {}

AreaResampler::AreaResampler(PixelSize source, Transformation transformation, const AreaRequest& area,
                             PixelLayout layout)
    : AreaResampler(source, StoredAreaSize(transformation), PlaceInArea(source, transformation, area.fit), layout,
                    StoredRowsToMake(StoredAreaSize(transformation), transformation, area.samples)) {}

std::int64_t AreaResampler::BytesNeeded(PixelSize source, Transformation transformation, PixelLayout layout) {
  return BytesNeeded(source, StoredAreaSize(transformation), layout);
}

AreaResampler::AreaResampler(PixelSize source, PixelSize target, PixelLayout layout, const TargetRows& made)
    : AreaResampler(source, target, Placement{{0, 0, source}, {0, 0, target}}, layout, made) {}

namespace {

// The rows of `whole` that fall inside `part`, counted from the part's top.
TargetRows RowsOfPart(const TargetRows& whole, const PixelRect& part) {
  if (whole.AreAll()) return {};
  std::vector<bool> made(std::size_t(part.size.height()));
  for (int row = 0; row < part.size.height(); ++row) made[std::size_t(row)] = whole.Has(part.top + row);
  return TargetRows(std::move(made));
}

}  // namespace

AreaResampler::AreaResampler(PixelSize source, PixelSize target, const Placement& placement, PixelLayout layout,
                             const TargetRows& made)
    : source_(placement.source.size),
      target_(placement.target.size),
      source_part_(placement.source),
      target_part_(placement.target),
      source_rows_(source.height()),
      layout_(layout) {
  assert(!source.empty() && !target.empty() && !source_.empty() && !target_.empty());
  assert(source_part_.left >= 0 && source_part_.top >= 0 && source_part_.left + source_.width() <= source.width() &&
         source_part_.top + source_.height() <= source.height());
  assert(target_part_.left >= 0 && target_part_.top >= 0 && target_part_.left + target_.width() <= target.width() &&
         target_part_.top + target_.height() <= target.height());
  const bool allocated = Allocated([&] {
    made_whole_ = made;
    made_ = RowsOfPart(made, target_part_);
    columns_ = MakeTaps(source_.width(), target_.width());
    if (source_.width() <= target_.width()) {
      pair_stretch_ = PairStretchFor(layout);
      if (pair_stretch_ != nullptr) pair_columns_ = MakePairTaps(columns_, layout.bytes_per_pixel);
    }
    rows_ = MakeTaps(source_.height(), target_.height());
    assert(MostOpenRows(rows_, source_.height()) <= OpenRowsBound(source_.height(), target_.height()));
    left_bytes_ = std::size_t(source_part_.left) * std::size_t(layout.bytes_per_pixel);
    SetUpRows();
  });
  if (!allocated) return;
  if (made_whole_.AreAll()) {
    picture_ = Raster::ForWriting(target);
  } else {
    // The pages of the rows made are left to fault in as they are written: asked for a run of rows at a
    // time instead, they cost the same (the README's performance section has the figures).
    picture_ = Raster::Untouched(target);
  }
  FillBesideThePlacement();
}

AreaResampler::AreaResampler(PixelSize source, PixelSize target, PlaneLayout plane, const TargetRows& made)
    : AreaResampler(source, target, Placement{{0, 0, source}, {0, 0, target}}, plane, made) {}

namespace {

// The samples of a plane that the pixels of `part` lie on, one for each 1 << shift_x by 1 << shift_y.
PixelRect SamplesOf(const PixelRect& part, AreaResampler::PlaneLayout plane) {
  const int left = part.left >> plane.shift_x;
  const int top = part.top >> plane.shift_y;
  const int right = (part.left + part.size.width() - 1) >> plane.shift_x;
  const int bottom = (part.top + part.size.height() - 1) >> plane.shift_y;
  return {left, top, PixelSize(right - left + 1, bottom - top + 1)};
}

}  // namespace

AreaResampler::AreaResampler(PixelSize source, PixelSize target, const Placement& placement, PlaneLayout plane,
                             const TargetRows& made)
    : source_part_(SamplesOf(placement.source, plane)),
      target_part_(placement.target),
      source_rows_(SampleGrid(source, plane).height()),
      layout_(kGrey),
      plane_layout_(plane),
      copies_same_rows_(false),
      plane_width_(target.width()) {
  source_ = source_part_.size;
  target_ = target_part_.size;
  assert(!source.empty() && !target.empty() && !placement.source.size.empty() && !target_.empty());
  assert(plane.shift_x >= 0 && plane.shift_x <= 2 && plane.shift_y >= 0 && plane.shift_y <= 2);
  const bool allocated = Allocated([&] {
    made_whole_ = made;
    made_ = RowsOfPart(made, target_part_);
    const PixelRect& pixels = placement.source;
    columns_ = FoldTaps(MakeTaps(pixels.size.width(), target_.width()), pixels.left, plane.shift_x, source_part_.left,
                        source_.width());
    rows_ = FoldTaps(MakeTaps(pixels.size.height(), target_.height()), pixels.top, plane.shift_y, source_part_.top,
                     source_.height());
    left_bytes_ = std::size_t(source_part_.left) * SampleBytes(plane.samples);
    SetUpRows();
    plane_.assign(std::size_t(target.area()), 0.0f);
  });
  if (!allocated) {
    plane_.clear();
    plane_.shrink_to_fit();
  }
}

void AreaResampler::SetUpRows() {
  open_rows_ = MostOpenRows(rows_, source_.height());
  // One float to spare at the end, read and ignored by the two-tap loop.
  sums_.assign(std::size_t(open_rows_) * std::size_t(source_.width()) * std::size_t(layout_.bytes_per_pixel) + 1, 0.0f);
  if (!made_.AreAll()) {
    needed_source_rows_.assign(std::size_t(source_.height()), false);
    for (int row = 0; row < target_.height(); ++row) {
      if (!made_.Has(row)) continue;
      const auto first = needed_source_rows_.begin() + rows_.first[row];
      std::fill(first, first + rows_.count[row], true);
    }
  }
}

void AreaResampler::FillBesideThePlacement() {
  if (picture_.IsNull()) return;
  const Pixel black = OpaquePixel(0, 0, 0);
  const int width = picture_.Width();
  for (int y = 0; y < picture_.Height(); ++y) {
    if (!made_whole_.Has(y)) continue;
    Pixel* row = picture_.Row(y);
    if (y < target_part_.top || y >= target_part_.top + target_.height()) {
      std::fill(row, row + width, black);
      continue;
    }
    std::fill(row, row + target_part_.left, black);
    std::fill(row + target_part_.left + target_.width(), row + width, black);
  }
}

bool AreaResampler::IsNeeded(int row) const {
  const int part_row = row - source_part_.top;
  if (part_row < 0 || part_row >= source_.height()) return false;
  return needed_source_rows_.empty() || needed_source_rows_[std::size_t(part_row)];
}

void AreaResampler::AddRow(const void* row) {
  if (!IsValid() || rows_seen_ >= source_rows_) return;
  const int part_row = rows_seen_++ - source_part_.top;
  if (part_row < 0 || part_row >= source_.height()) return;
  Advance(static_cast<const unsigned char*>(row) + left_bytes_);
}

void AreaResampler::AddBlackRows(int count) {
  for (int i = 0; i < count && IsValid() && rows_seen_ < source_rows_; ++i) {
    const int part_row = rows_seen_++ - source_part_.top;
    if (part_row >= 0 && part_row < source_.height()) Advance(nullptr, true);
  }
}

bool AreaResampler::NeedsNextRow() const {
  if (!IsValid() || rows_seen_ >= source_rows_) return false;
  return IsNeeded(rows_seen_);
}

void AreaResampler::SkipRow() {
  assert(!NeedsNextRow());
  if (!IsValid() || rows_seen_ >= source_rows_) return;
  const int part_row = rows_seen_++ - source_part_.top;
  if (part_row >= 0 && part_row < source_.height()) Advance(nullptr);
}

int AreaResampler::UnneededRowsAhead() const {
  if (!IsValid()) return 0;
  // Every row is needed where all are made and the whole source is shown.
  if (needed_source_rows_.empty() && source_.height() == source_rows_) return 0;
  int row = rows_seen_;
  while (row < source_rows_ && !IsNeeded(row)) ++row;
  return row - rows_seen_;
}

void AreaResampler::SkipRows(int count) {
  assert(count <= UnneededRowsAhead());
  for (int i = 0; i < count; ++i) SkipRow();
}

void AreaResampler::Advance(const unsigned char* row, bool black) {
  const int source_row = rows_added_++;
  const std::size_t row_size = std::size_t(source_.width()) * std::size_t(layout_.bytes_per_pixel);
  while (next_row_to_open_ < target_.height() && rows_.first[next_row_to_open_] <= source_row) {
    if (made_.Has(next_row_to_open_)) {
      float* sums = &sums_[std::size_t(next_row_to_open_ % open_rows_) * row_size];
      std::fill(sums, sums + row_size, 0.0f);
    }
    ++next_row_to_open_;
  }
  for (int target_row = first_open_row_; target_row < next_row_to_open_; ++target_row) {
    const int tap = source_row - rows_.first[target_row];
    if (tap < 0 || tap >= rows_.count[target_row] || !made_.Has(target_row)) continue;
    assert(row != nullptr || black);
    // Adding zeros leaves every sum as it is.
    if (black) continue;
    float* sums = &sums_[std::size_t(target_row % open_rows_) * row_size];
    const float weight = rows_.weight[std::size_t(rows_.offset[target_row] + tap)];
    switch (plane_layout_ ? plane_layout_->samples : SampleType::kByte) {
      case SampleType::kByte:
        AddWeighted(sums, row, weight, row_size);
        break;
      case SampleType::kWord:
        AddWeighted(sums, reinterpret_cast<const std::uint16_t*>(row), weight, row_size);
        break;
      case SampleType::kFloat:
        AddWeighted(sums, reinterpret_cast<const float*>(row), weight, row_size);
        break;
    }
  }
  while (first_open_row_ < next_row_to_open_ &&
         rows_.first[first_open_row_] + rows_.count[first_open_row_] - 1 <= source_row) {
    const int target_row = first_open_row_++;
    if (made_.Has(target_row)) FinishRow(target_row);
  }
}

bool AreaResampler::SameRowTaps(int target_row, int other_row) const {
  const int count = rows_.count[target_row];
  if (rows_.first[target_row] != rows_.first[other_row] || count != rows_.count[other_row]) return false;
  const auto weights = rows_.weight.begin();
  return std::equal(weights + rows_.offset[target_row], weights + rows_.offset[target_row] + count,
                    weights + rows_.offset[other_row]);
}

void AreaResampler::FinishRow(int target_row) {
  if (plane_layout_) {
    StretchPlaneRow(&sums_[std::size_t(target_row % open_rows_) * std::size_t(source_.width())],
                    &plane_[std::size_t(target_part_.top + target_row) * std::size_t(plane_width_) +
                            std::size_t(target_part_.left)]);
    return;
  }
  Pixel* out = picture_.Row(target_part_.top + target_row) + target_part_.left;
  // Rows that draw on the same source rows alike, as those a growing picture clamps at its top and
  // bottom, come out the same.
  if (copies_same_rows_ && target_row > 0 && made_.Has(target_row - 1) && SameRowTaps(target_row, target_row - 1)) {
    const Pixel* previous = picture_.Row(target_part_.top + target_row - 1) + target_part_.left;
    std::copy(previous, previous + target_.width(), out);
    return;
  }
  const float* sums =
      &sums_[std::size_t(target_row % open_rows_) * std::size_t(source_.width()) * std::size_t(layout_.bytes_per_pixel)];
  if (pair_stretch_ != nullptr) {
    pair_stretch_(sums, pair_columns_.data(), target_.width(), out);
  } else {
    StretchRow(sums, out);
  }
}

}  // namespace skyloom::picture
