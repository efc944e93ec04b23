#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <variant>

#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {

// The size of `grid` once turned upright.
[[nodiscard]] PixelSize UprightSize(const HeifGrid& grid);

// The memory DecodeHeifGrid takes at most for `grid`: two tile rows of decoded tiles, the decoders' working
// memory for the tiles being decoded at the same time, a row of each plane, the shrinking and the turned
// copy; worked out from the sizes alone.
[[nodiscard]] std::int64_t HeifGridBytes(const HeifGrid& grid);

// Whether DecodeHeifGrid takes `grid` rather than leaving it to libheif: one of tiles whose chroma samples
// each stand for whole pixels of a tile.
[[nodiscard]] bool DecodesGrid(const HeifGrid& grid);

// `grid` decoded one tile row at a time by the program's HEVC decoder and fitted to the area. Up to 4
// threads decode the tiles in picture order, each a picture of its own refused when its coded picture is
// larger than a tile, at most two tile rows ahead of the row being shrunk. A row's tiles are put together
// into rows of luma and chroma, the right and bottom tiles cut at the output size, and fitted to the area
// by PlanesToArea as a single picture's planes are; their memory goes once their rows are added. The result is
// the area picture, fitted as `area` asks and turned upright.
// Otherwise the failure of the first tile that fails, in picture order (its message a static string);
// heif_error_Unsupported_feature for tiles in a layout (depth, chroma, colour matrix) that PlanesToArea does
// not convert or that differs from tile to tile; heif_error_Memory_allocation_error for memory that was not
// there.
[[nodiscard]] std::variant<Raster, heif_error> DecodeHeifGrid(const HeifGrid& grid, const AreaRequest& area);

}  // namespace skyloom::picture
