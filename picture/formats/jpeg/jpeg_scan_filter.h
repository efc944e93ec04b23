#pragma once

#include <span>
#include <vector>

#include "picture/formats/jpeg/jpeg_layout.h"

namespace skyloom::picture {

// The progressive stream `data` without the AC scans of the components marked in `dc_only` (by index
// into layout.components): every other byte, every table and marker segment, every DC scan and every AC
// scan of another component, stays as it is. At a reduced DCT scale the decoder turns a component whose
// scaled block is a single pixel into the average its DC coefficient gives, so its AC scans do not change
// the picture unless block smoothing guesses missing coefficients from them; the caller decodes without it.
// Empty when that does not hold: when the scans do not refine every coefficient of every component to its
// last bit in an order the decoder accepts, or when no scan would go. The stream must then be decoded as
// it is.
[[nodiscard]] std::vector<unsigned char> WithoutAcScansOf(std::span<const unsigned char> data,
                                                          const JpegLayout& layout, const std::vector<bool>& dc_only);

// Whether WithoutAcScansOf(data, layout, dc_only) leaves scans out, without making the stream.
[[nodiscard]] bool LeavesOutAcScans(const JpegLayout& layout, const std::vector<bool>& dc_only);

}  // namespace skyloom::picture
