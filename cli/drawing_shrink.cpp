#include "cli/drawing_shrink.h"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace skyloom::cli {
namespace {

constexpr std::uint32_t kWholeWeight = 1u << 14;

// For each output pixel along one side, the source pixels its area covers and their weights, which add
// up to kWholeWeight: the first source pixel weighs the part of it inside, every one after it `whole`
// until what is left goes to the last. Positions and shares are reckoned in 16-bit fixed point, as Qt
// reckons them.
struct AreaWeights {
  std::vector<int> first;             // the first source pixel of each output pixel
  std::vector<std::size_t> begin;     // where its weights start in `weights`; one more at the end
  std::vector<std::uint32_t> weights;
  std::size_t most = 0;               // the most source pixels an output pixel covers
  // The weights again, `most` for every output pixel, those past its last source pixel 0 (on its
  // first), so that a loop over them always runs as long.
  std::vector<std::uint32_t> padded;

  AreaWeights(int source, int shown) {
    const std::int64_t step = (std::int64_t{source} << 16) / shown;
    const auto whole = static_cast<std::uint32_t>(((std::int64_t{shown} << 14) + source - 1) / source);
    std::int64_t position = 0;
    for (int i = 0; i < shown; ++i) {
      first.push_back(static_cast<int>(position >> 16));
      begin.push_back(weights.size());
      std::uint32_t weight = static_cast<std::uint32_t>(((0x10000 - (position & 0xffff)) * whole) >> 16);
      for (std::uint32_t left = kWholeWeight; left > 0; weight = std::min(whole, left)) {
        weights.push_back(weight);
        left -= weight;
      }
      position += step;
    }
    begin.push_back(weights.size());
    for (std::size_t i = 0; i + 1 < begin.size(); ++i) most = std::max(most, Count(i));
    padded.assign(most * first.size(), 0);
    for (std::size_t i = 0; i + 1 < begin.size(); ++i) {
      std::copy_n(weights.begin() + static_cast<std::ptrdiff_t>(begin[i]), Count(i),
                  padded.begin() + static_cast<std::ptrdiff_t>(most * i));
    }
  }

  [[nodiscard]] std::size_t Count(std::size_t i) const { return begin[i + 1] - begin[i]; }
  // The source pixel that weight k of output pixel i weighs: its own, or for a padding weight the first.
  [[nodiscard]] int Source(std::size_t i, std::size_t k) const {
    return first[i] + static_cast<int>(k < Count(i) ? k : 0);
  }
};

// The channels of one source row across each output column, keeping 10 bits of their fraction, in four
// lanes a column: blue, green, red and the unused top byte of each pixel.
void SumAcrossByChannel(const std::uint32_t* row, const AreaWeights& columns, std::uint32_t* sums) {
  for (std::size_t x = 0; x + 1 < columns.begin.size(); ++x) {
    const std::uint32_t* pixel = row + columns.first[x];
    const std::uint32_t* weight = columns.weights.data() + columns.begin[x];
    std::uint32_t lanes[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < columns.Count(x); ++k) {
      for (std::size_t lane = 0; lane < 4; ++lane) lanes[lane] += (pixel[k] >> (8 * lane) & 0xff) * weight[k];
    }
    for (std::size_t lane = 0; lane < 4; ++lane) sums[4 * x + lane] = lanes[lane] >> 4;
  }
}

// The same with the four lanes of a pixel multiplied and added at once, `taps` weights for every column
// (the padded ones; see AreaWeights), so that the loop runs as long for each.
template <std::size_t kTaps>
__attribute__((target("sse4.1"))) void SumAcrossByPixel(const std::uint32_t* row, const AreaWeights& columns,
                                                       const std::vector<int>& sources, std::uint32_t* sums) {
  const std::uint32_t* weight = columns.padded.data();
  const int* source = sources.data();
  for (std::size_t x = 0; x < columns.first.size(); ++x, weight += kTaps, source += kTaps) {
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t k = 0; k < kTaps; ++k) {
      const __m128i channels = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(row[source[k]])));
      lanes = _mm_add_epi32(lanes, _mm_mullo_epi32(channels, _mm_set1_epi32(static_cast<int>(weight[k]))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x), _mm_srli_epi32(lanes, 4));
  }
}

// Where each padded weight of each column takes its source pixel from.
std::vector<int> PaddedSources(const AreaWeights& columns) {
  std::vector<int> sources;
  for (std::size_t x = 0; x < columns.first.size(); ++x) {
    for (std::size_t k = 0; k < columns.most; ++k) sources.push_back(columns.Source(x, k));
  }
  return sources;
}

using SumAcrossFunction = void(const std::uint32_t* row, const AreaWeights& columns, const std::vector<int>& sources,
                               std::uint32_t* sums);

// The fastest way this processor has for the columns' number of weights.
SumAcrossFunction* SumAcrossFor(const AreaWeights& columns) {
  if (__builtin_cpu_supports("sse4.1")) {
    switch (columns.most) {
      case 1: return SumAcrossByPixel<1>;
      case 2: return SumAcrossByPixel<2>;
      case 3: return SumAcrossByPixel<3>;
      case 4: return SumAcrossByPixel<4>;
      case 5: return SumAcrossByPixel<5>;
      case 6: return SumAcrossByPixel<6>;
      default: break;
    }
  }
  return [](const std::uint32_t* row, const AreaWeights& weights, const std::vector<int>&, std::uint32_t* sums) {
    SumAcrossByChannel(row, weights, sums);
  };
}

// total += sums * weight, lane by lane, many lanes at once where the processor has AVX2.
__attribute__((target_clones("avx2", "default"))) void AddWeighted(std::uint32_t* total, const std::uint32_t* sums,
                                                                  std::uint32_t weight, std::size_t lanes) {
  for (std::size_t i = 0; i < lanes; ++i) total[i] += sums[i] * weight;
}

}  // namespace

void ShrinkDrawing(PixelRows from, PixelRows to) {
  assert(to.width < from.width && to.height < from.height);
  const AreaWeights columns(from.width, to.width);
  const AreaWeights rows(from.height, to.height);
  const std::vector<int> sources = PaddedSources(columns);
  SumAcrossFunction* const sum_across = SumAcrossFor(columns);
  const std::size_t row_sums = 4 * static_cast<std::size_t>(to.width);
  // Consecutive output rows share the source row between them: each source row's sums are made once.
  std::vector<std::uint32_t> across(2 * row_sums);
  int across_rows[2] = {-1, -1};
  const auto sums_of = [&](int source_row) -> const std::uint32_t* {
    const int slot = source_row & 1;
    std::uint32_t* sums = across.data() + slot * row_sums;
    if (across_rows[slot] != source_row) {
      sum_across(from.Row(source_row), columns, sources, sums);
      across_rows[slot] = source_row;
    }
    return sums;
  };
  // At most 255 * 2^10 a row sum times weights that add up to 2^14: below 2^32.
  std::vector<std::uint32_t> total(row_sums);
  for (std::size_t y = 0; y + 1 < rows.begin.size(); ++y) {
    std::fill(total.begin(), total.end(), 0u);
    for (std::size_t k = 0; k < rows.Count(y); ++k) {
      const std::uint32_t weight = rows.weights[rows.begin[y] + k];
      const std::uint32_t* sums = sums_of(rows.first[y] + static_cast<int>(k));
      AddWeighted(total.data(), sums, weight, row_sums);
    }
    std::uint32_t* out = to.Row(static_cast<int>(y));
    for (std::size_t x = 0; x < static_cast<std::size_t>(to.width); ++x) {
      out[x] = 0xff000000u | (total[4 * x + 2] >> 24) << 16 | (total[4 * x + 1] >> 24) << 8 | total[4 * x] >> 24;
    }
  }
}

}  // namespace skyloom::cli
