#pragma once

#include <cstdint>
#include <span>

namespace skyloom::picture {

// Whether `data` starts with a TIFF header, classic or BigTIFF, in either byte order.
[[nodiscard]] bool LooksLikeTiff(std::span<const unsigned char> data);

// What the first directory of a TIFF file's data tells before libtiff reads it.
struct TiffLayout {
  bool is_tiff = false;
  // The header, the first directory, or the list of where the strips or tiles lie and how long they are,
  // runs past the end of the data: the file was cut short.
  bool ends_early = false;
  // How many strips or tiles the directory lists the places of.
  std::uint64_t listed_blocks = 0;
};

// Reads the header and the first directory's entries of `data`. Never reads outside `data`; anything else
// that is malformed is left for libtiff to report.
[[nodiscard]] TiffLayout ReadTiffLayout(std::span<const unsigned char> data);

}  // namespace skyloom::picture
