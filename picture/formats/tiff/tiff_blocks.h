#pragma once

#include <cstdint>
#include <optional>

#include <tiffio.h>

#include "picture/formats/tiff/tiff_directory.h"
#include "picture/load_error.h"

namespace skyloom::picture {

// Looks at every strip or tile of `tiff`, whose data is `data_size` bytes and whose directory lists `listed`
// of them, before any is decoded. Refuses the picture as truncated when one lies past the end of the data;
// as damaged when its rows need more than are listed (but for the one uncompressed strip libtiff reads as
// many), when an uncompressed one holds fewer bytes than the rows it stands for, or when, beyond
// the first 256 MiB of decoded rows, the data is too short for the rows the blocks state, however many of
// them share its bytes: a byte stored uncompressed is one byte of rows, a byte of PackBits decodes to 64
// at most, of Deflate to 1032, of LZW and any other compression to 4096. So the decoding's time is bounded
// by the data's size.
[[nodiscard]] std::optional<LoadError> CheckTiffBlocks(TIFF* tiff, const TiffDirectory& directory,
                                                       std::uint64_t data_size, std::uint64_t listed);

}  // namespace skyloom::picture
