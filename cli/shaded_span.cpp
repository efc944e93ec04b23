#include "cli/shaded_span.h"

#include <immintrin.h>

#include <algorithm>

namespace skyloom::cli {

std::uint32_t RoundedChannel(double value) {
  if (!(value >= 0.5)) return 0;
  if (value >= 254.5) return value < 9223372036854775808.0 ? 255 : 0;
  // Exact: both are whole below 2^31, and value - whole is the fraction.
  const int whole = static_cast<int>(value);
  return static_cast<std::uint32_t>(whole + (value - whole >= 0.5 ? 1 : 0));
}

namespace {

// The parts of the weights along a row: weight k at x is (at_row[k] - rise[k] * (x - start[k])) / area,
// Edge's arithmetic with the terms that do not depend on x worked out once.
struct RowWeights {
  std::array<double, 3> at_row, rise, start;
  RowWeights(const std::array<ShadedCorner, 3>& c, double y) {
    for (std::size_t k = 0; k < 3; ++k) {
      const ShadedCorner& a = c[(k + 1) % 3];
      const ShadedCorner& b = c[(k + 2) % 3];
      at_row[k] = (b.x - a.x) * (y - a.y);
      rise[k] = b.y - a.y;
      start[k] = a.x;
    }
  }
};

}  // namespace

void ShadeSpanByPixel(std::uint32_t* row, int begin, int end, const std::array<ShadedCorner, 3>& c, double area,
                      double y) {
  const RowWeights weights(c, y);
  for (int px = begin; px <= end; ++px) {
    const double x = px + 0.5;
    std::array<double, 3> w{};
    for (std::size_t k = 0; k < 3; ++k) w[k] = (weights.at_row[k] - weights.rise[k] * (x - weights.start[k])) / area;
    if (w[0] < -kEdgeTolerance || w[1] < -kEdgeTolerance || w[2] < -kEdgeTolerance) continue;
    std::uint32_t pixel = 0xff000000u;
    for (std::size_t k = 0; k < 3; ++k) {
      const double value = w[0] * c[0].color[k] + w[1] * c[1].color[k] + w[2] * c[2].color[k];
      pixel |= RoundedChannel(value) << (16 - 8 * k);
    }
    row[px] = pixel;
  }
}

__attribute__((target("avx2"))) void ShadeSpanByFour(std::uint32_t* row, int begin, int end,
                                                     const std::array<ShadedCorner, 3>& c, double area, double y) {
  const RowWeights weights(c, y);
  // Plain arrays: a vector type's alignment is lost as a template argument.
  __m256d at_row[3], rise[3], start[3];
  __m256d color[3][3];  // [corner][channel]
  for (std::size_t k = 0; k < 3; ++k) {
    at_row[k] = _mm256_set1_pd(weights.at_row[k]);
    rise[k] = _mm256_set1_pd(weights.rise[k]);
    start[k] = _mm256_set1_pd(weights.start[k]);
    for (std::size_t channel = 0; channel < 3; ++channel) color[k][channel] = _mm256_set1_pd(c[k].color[channel]);
  }
  const __m256d divisor = _mm256_set1_pd(area);
  const __m256d least_weight = _mm256_set1_pd(-kEdgeTolerance);
  const __m256d centres = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d sign = _mm256_set1_pd(-0.0);
  // Below this, adding a half and truncating rounds as RoundedChannel does; beyond it, and for NaN, the
  // pixels go one at a time.
  const __m256d plain_limit = _mm256_set1_pd(1e9);
  const __m128i most = _mm_set1_epi32(255);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));

  // The last four may reach past `end`: the lanes past it are worked out but never written.
  for (int px = begin; px <= end; px += 4) {
    const int past_end = end - px >= 3 ? 0 : (0xF << (end - px + 1)) & 0xF;
    const __m256d x = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(px)), centres);
    __m256d w[3];
    __m256d outside = zero;
#pragma GCC unroll 3
    for (std::size_t k = 0; k < 3; ++k) {
      w[k] = _mm256_div_pd(_mm256_sub_pd(at_row[k], _mm256_mul_pd(rise[k], _mm256_sub_pd(x, start[k]))), divisor);
      outside = _mm256_or_pd(outside, _mm256_cmp_pd(w[k], least_weight, _CMP_LT_OQ));
    }
    const int outside_lanes = _mm256_movemask_pd(outside) | past_end;
    if (outside_lanes == 0xF) continue;

    __m256d value[3];
    __m256d plain = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
#pragma GCC unroll 3
    for (std::size_t channel = 0; channel < 3; ++channel) {
      value[channel] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w[0], color[0][channel]),
                                                   _mm256_mul_pd(w[1], color[1][channel])),
                                     _mm256_mul_pd(w[2], color[2][channel]));
      plain = _mm256_and_pd(plain, _mm256_cmp_pd(_mm256_andnot_pd(sign, value[channel]), plain_limit, _CMP_LT_OQ));
    }
    if ((_mm256_movemask_pd(plain) | past_end) != 0xF) {
      ShadeSpanByPixel(row, px, std::min(px + 3, end), c, area, y);
      continue;
    }
    __m128i pixel = opaque;
#pragma GCC unroll 3
    for (std::size_t channel = 0; channel < 3; ++channel) {
      // Below a half is 0 (and 0.49999999999999994 plus a half would round up to 1).
      const __m256d low = _mm256_cmp_pd(value[channel], half, _CMP_LT_OQ);
      const __m256d rounded = _mm256_add_pd(_mm256_blendv_pd(value[channel], zero, low), half);
      const __m128i whole = _mm_min_epi32(_mm256_cvttpd_epi32(rounded), most);
      pixel = _mm_or_si128(pixel, _mm_slli_epi32(whole, 16 - 8 * static_cast<int>(channel)));
    }
    if (outside_lanes == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + px), pixel);
    } else {
      alignas(16) std::array<std::uint32_t, 4> lanes{};
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), pixel);
      for (int k = 0; k < 4; ++k) {
        if ((outside_lanes >> k & 1) == 0) row[px + k] = lanes[static_cast<std::size_t>(k)];
      }
    }
  }
}

bool HasAvx2() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}

void ShadeSpan(std::uint32_t* row, int begin, int end, const std::array<ShadedCorner, 3>& c, double area, double y) {
  if (HasAvx2()) {
    ShadeSpanByFour(row, begin, end, c, area, y);
  } else {
    ShadeSpanByPixel(row, begin, end, c, area, y);
  }
}

}  // namespace skyloom::cli
