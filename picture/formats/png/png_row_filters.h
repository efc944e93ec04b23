#pragma once

#include <cstddef>

namespace skyloom::picture {

// Undoes a PNG row's filter in place. `row` is the row as inflated: its filter type byte, then `bytes`
// filtered bytes; `previous` is the unfiltered row above (its `bytes` bytes, without a filter byte), or
// null for the first row, which filters against zeros. `pixel_bytes` (1, 2, 3, 4, 6 or 8) is the distance Sub,
// Average and Paeth look back. Returns false, leaving the row as it was, for a filter type above 4.
[[nodiscard]] bool UnfilterRow(unsigned char* row, const unsigned char* previous, std::size_t bytes, int pixel_bytes);

}  // namespace skyloom::picture
