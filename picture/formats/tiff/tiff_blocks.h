#pragma once

#include <cstdint>
#include <variant>

#include <tiffio.h>

#include "picture/formats/tiff/tiff_directory.h"
#include "picture/load_error.h"

namespace skyloom::picture {

// What the strips or tiles of a TIFF picture are, as stored.
struct TiffBlocks {
  std::uint32_t count = 0;
  std::uint64_t largest_stored = 0;  // bytes of the longest one in the file
  std::uint64_t decoded = 0;         // bytes of one decoded whole: a full strip or a tile
};

// Looks at every strip or tile of `tiff`, whose data is `data_size` bytes, before any is decoded. Refuses
// the picture as truncated when one lies past the end of the data; as damaged when there are more than the
// data could list, when an uncompressed one holds fewer bytes than the rows it stands for, or when, beyond
// the first 256 MiB of decoded rows, the data is too short for the rows the blocks state, however many of
// them share its bytes: a byte stored uncompressed is one byte of rows, a byte of PackBits decodes to 64
// at most, of Deflate to 1032, of LZW and any other compression to 4096. So the decoding's time is bounded
// by the data's size.
[[nodiscard]] std::variant<TiffBlocks, LoadError> CheckTiffBlocks(TIFF* tiff, const TiffDirectory& directory,
                                                                  std::uint64_t data_size);

}  // namespace skyloom::picture
