#include "cli/shaded_span.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace skyloom::cli {

std::uint32_t RoundedChannel(double value) {
  if (!(value >= 0.5)) return 0;
  if (value >= 254.5) return value < 9223372036854775808.0 ? 255 : 0;
  // Exact: both are whole below 2^31, and value - whole is the fraction.
  const int whole = static_cast<int>(value);
  return static_cast<std::uint32_t>(whole + (value - whole >= 0.5 ? 1 : 0));
}

namespace {

// The terms of Edge for edge k (from corner k + 1 to corner k + 2) that do not change along the triangle:
// along a row at height y the weight is (across * (y - start_y) - rise * (x - start_x)) / area, and the
// span's solving puts it as (slope * x + at_zero) / area with at_zero = (across * (y - start_y) +
// rise_at_start) / area.
struct EdgeTerms {
  double across, rise, start_x, start_y, rise_at_start, slope;
};

struct Triangle {
  const ShadedTriangle& c;
  double area;
  std::array<EdgeTerms, 3> edges;

  Triangle(const ShadedTriangle& corners, double twice_area) : c(corners), area(twice_area), edges() {
    for (std::size_t k = 0; k < 3; ++k) {
      const ShadedCorner& a = c[(k + 1) % 3];
      const ShadedCorner& b = c[(k + 2) % 3];
      const double rise = b.y - a.y;
      edges[k] = {b.x - a.x, rise, a.x, a.y, rise * a.x, -rise / area};
    }
  }

  // The span of the row at height `y` to examine, within x_begin to x_end; begin > end when none.
  [[nodiscard]] std::pair<int, int> SpanAt(double y, int x_begin, int x_end) const {
    double low = x_begin;
    double high = x_end + 1.0;
    for (const EdgeTerms& edge : edges) {
      const double at_zero = (edge.across * (y - edge.start_y) + edge.rise_at_start) / area;
      if (edge.slope > 0.0) {
        low = std::max(low, (-kEdgeTolerance - at_zero) / edge.slope);
      } else if (edge.slope < 0.0) {
        high = std::min(high, (-kEdgeTolerance - at_zero) / edge.slope);
      } else if (at_zero < -kEdgeTolerance) {
        high = low - 2.0;
      }
    }
    if (!(low <= high)) return {0, -1};
    const double begin = std::max(double(x_begin), std::ceil(low - 0.5) - 1.0);
    const double end = std::min(double(x_end), std::floor(high - 0.5) + 1.0);
    return {static_cast<int>(begin), static_cast<int>(end)};
  }

  // The part of weight k's numerator that is the same all along the row at height `y`.
  [[nodiscard]] double AtRow(std::size_t k, double y) const { return edges[k].across * (y - edges[k].start_y); }
};

// RoundedChannel of four values whose magnitudes lie below 1e9: adding a half and truncating, but 0 below a
// half (0.49999999999999994 plus a half would round up to 1).
__attribute__((target("avx2"), always_inline)) inline __m128i RoundedLanes(__m256d value) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d low = _mm256_cmp_pd(value, half, _CMP_LT_OQ);
  const __m256d rounded = _mm256_add_pd(_mm256_blendv_pd(value, _mm256_setzero_pd(), low), half);
  return _mm_min_epi32(_mm256_cvttpd_epi32(rounded), _mm_set1_epi32(255));
}

void ShadeRowByPixel(std::uint32_t* row, int begin, int end, const Triangle& t, double y) {
  const std::array<double, 3> at_row = {t.AtRow(0, y), t.AtRow(1, y), t.AtRow(2, y)};
  for (int px = begin; px <= end; ++px) {
    const double x = px + 0.5;
    std::array<double, 3> w{};
    for (std::size_t k = 0; k < 3; ++k) w[k] = (at_row[k] - t.edges[k].rise * (x - t.edges[k].start_x)) / t.area;
    if (w[0] < -kEdgeTolerance || w[1] < -kEdgeTolerance || w[2] < -kEdgeTolerance) continue;
    std::uint32_t pixel = 0xff000000u;
    for (std::size_t k = 0; k < 3; ++k) {
      const double value = w[0] * t.c[0].color[k] + w[1] * t.c[1].color[k] + w[2] * t.c[2].color[k];
      pixel |= RoundedChannel(value) << (16 - 8 * k);
    }
    row[px] = pixel;
  }
}

}  // namespace

void ShadeTriangleByPixel(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box) {
  const Triangle triangle(c, area);
  for (int py = box.y_begin; py <= box.y_end; ++py) {
    const double y = py + 0.5;
    const auto [begin, end] = triangle.SpanAt(y, box.x_begin, box.x_end);
    if (begin <= end) ShadeRowByPixel(pixels.Row(py), begin, end, triangle, y);
  }
}

__attribute__((target("avx2"))) void ShadeTriangleByFour(PixelRows pixels, const ShadedTriangle& c, double area,
                                                         PixelBox box) {
  const Triangle triangle(c, area);
  // Plain arrays: a vector type's alignment is lost as a template argument.
  __m256d rise[3], start[3];
  __m256d color[3][3];  // [corner][channel]
  for (std::size_t k = 0; k < 3; ++k) {
    rise[k] = _mm256_set1_pd(triangle.edges[k].rise);
    start[k] = _mm256_set1_pd(triangle.edges[k].start_x);
    for (std::size_t channel = 0; channel < 3; ++channel) color[k][channel] = _mm256_set1_pd(c[k].color[channel]);
  }
  const __m256d divisor = _mm256_set1_pd(area);
  const __m256d least_weight = _mm256_set1_pd(-kEdgeTolerance);
  const __m256d centres = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d sign = _mm256_set1_pd(-0.0);
  // Below this, adding a half and truncating rounds as RoundedChannel does; beyond it, and for NaN, the
  // pixels go one at a time. Inside a triangle the weights lie near 0 to 1, so that only rounding in a
  // degenerate one could lead there.
  const __m256d plain_limit = _mm256_set1_pd(1e9);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));

  for (int py = box.y_begin; py <= box.y_end; ++py) {
    const double y = py + 0.5;
    const auto [begin, end] = triangle.SpanAt(y, box.x_begin, box.x_end);
    std::uint32_t* row = pixels.Row(py);
    __m256d at_row[3];
#pragma GCC unroll 3
    for (std::size_t k = 0; k < 3; ++k) at_row[k] = _mm256_set1_pd(triangle.AtRow(k, y));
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
        ShadeRowByPixel(row, px, std::min(px + 3, end), triangle, y);
        continue;
      }
      __m128i pixel = opaque;
#pragma GCC unroll 3
      for (std::size_t channel = 0; channel < 3; ++channel) {
        pixel = _mm_or_si128(pixel, _mm_slli_epi32(RoundedLanes(value[channel]), 16 - 8 * static_cast<int>(channel)));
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
}

__attribute__((target("avx2"))) std::array<std::uint32_t, 4> RoundChannelsByFour(const std::array<double, 4>& values) {
  alignas(16) std::array<std::uint32_t, 4> rounded{};
  _mm_store_si128(reinterpret_cast<__m128i*>(rounded.data()), RoundedLanes(_mm256_loadu_pd(values.data())));
  return rounded;
}

bool HasAvx2() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}

void ShadeTriangle(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box) {
  if (HasAvx2()) {
    ShadeTriangleByFour(pixels, c, area, box);
  } else {
    ShadeTriangleByPixel(pixels, c, area, box);
  }
}

}  // namespace skyloom::cli
