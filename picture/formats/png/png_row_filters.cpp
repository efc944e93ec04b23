/*
 * Undoes a PNG row's filter in place, adding to each byte a prediction made from bytes already
 * restored. UnfilterRow takes the filter type from the row's first byte and picks the Unfilter
 * instance for the pixel's width. Rows must come from top to bottom, since `previous` has to be
 * unfiltered already; it points past its own filter byte, and is null for a first row.
 */
#include "picture/formats/png/png_row_filters.h"

#include <cstdlib>

namespace skyloom::picture {
namespace {

enum FilterType : unsigned char { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Ties go to left, then above, and the order must stay, since the encoder predicted the same way.
// Left 50, above 60 and above-left 40 give the estimate 70, at distances 20, 10 and 30, so above
// is taken.
unsigned char PaethPredictor(int left, int above, int above_left) {
  const int estimate = left + above - above_left;
  const int to_left = std::abs(estimate - left);
  const int to_above = std::abs(estimate - above);
  const int to_above_left = std::abs(estimate - above_left);
  if (to_left <= to_above && to_left <= to_above_left) return static_cast<unsigned char>(left);
  return static_cast<unsigned char>(to_above <= to_above_left ? above : above_left);
}

// The look-back distance as a constant lets the compiler keep a pixel's channels apart in registers:
// the streamed decoder's second thread spends most of its time here.
template <int kPixelBytes>
void Unfilter(FilterType type, unsigned char* out, const unsigned char* previous, std::size_t bytes) {
  switch (type) {
    case kNone:
      break;
    case kSub:
      // The first pixel has nothing to its left and stays as it is. The loop must run upwards, as
      // each step reads a byte restored earlier; sums wrap modulo 256, so 200 + 100 gives 44.
      for (std::size_t i = kPixelBytes; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(out[i] + out[i - kPixelBytes]);
      }
      break;
    case kUp:
      if (previous == nullptr) break;
      for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(out[i] + previous[i]);
      break;
    case kAverage:
      if (previous == nullptr) {
        for (std::size_t i = kPixelBytes; i < bytes; ++i) {
          out[i] = static_cast<unsigned char>(out[i] + (out[i - kPixelBytes] >> 1));
        }
        break;
      }
      for (std::size_t i = 0; i < kPixelBytes && i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(out[i] + (previous[i] >> 1));
      }
      for (std::size_t i = kPixelBytes; i < bytes; ++i) {
        // The sum is halved before it is narrowed, so its ninth bit counts: 255 and 254 give 254.
        out[i] = static_cast<unsigned char>(out[i] + ((unsigned{out[i - kPixelBytes]} + previous[i]) >> 1));
      }
      break;
    case kPaeth:
      // Above a first row everything is zero, and the predictor is always the left byte: Sub.
      if (previous == nullptr) {
        Unfilter<kPixelBytes>(kSub, out, previous, bytes);
        break;
      }
      // With left and above-left zero, the predictor comes out as the byte above.
      for (std::size_t i = 0; i < kPixelBytes && i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(out[i] + previous[i]);
      }
      for (std::size_t i = kPixelBytes; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(
            out[i] + PaethPredictor(out[i - kPixelBytes], previous[i], previous[i - kPixelBytes]));
      }
      break;
  }
}

}  // namespace

bool UnfilterRow(unsigned char* row, const unsigned char* previous, std::size_t bytes, int pixel_bytes) {
  // An unknown type is refused before the row is changed.
  if (row[0] > kPaeth) return false;
  const auto type = static_cast<FilterType>(row[0]);
  unsigned char* out = row + 1;
  switch (pixel_bytes) {
    case 1: Unfilter<1>(type, out, previous, bytes); break;
    case 2: Unfilter<2>(type, out, previous, bytes); break;
    case 3: Unfilter<3>(type, out, previous, bytes); break;
    case 4: Unfilter<4>(type, out, previous, bytes); break;
    case 6: Unfilter<6>(type, out, previous, bytes); break;
    // Any other width is treated as 8 bytes, so callers must pass only real pixel widths.
    default: Unfilter<8>(type, out, previous, bytes); break;
  }
  return true;
}

}  // namespace skyloom::picture
