#pragma once

#include <libheif/heif.h>

#include <QtGlobal>

#include <functional>
#include <string>
#include <variant>

#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {

// What libheif said when a tile could not be decoded, kept as text: its message lives no longer than the
// tile's context.
struct HeifTileFailure {
  heif_error_code code = heif_error_Ok;
  heif_suberror_code subcode = heif_suberror_Unspecified;
  std::string message;
};

// The size of `grid` once turned upright.
[[nodiscard]] PixelSize UprightSize(const HeifGrid& grid);

// The memory DecodeHeifGrid takes at most for `grid`: two tile rows of decoded tiles, the decoders' working
// memory for the tiles being decoded at the same time, a row of RGB pixels, the resampler and the turned
// copy; worked out from the sizes alone.
[[nodiscard]] std::int64_t HeifGridBytes(const HeifGrid& grid);

// Runs the function it is given on the calling thread, inside whatever that thread's decodes need.
using ThreadWrapper = std::function<void(const std::function<void()>&)>;

// `grid` decoded one tile row at a time and fitted to the area. Up to 4 threads decode the tiles in
// picture order, each through libheif with `options` from a file of its own and inside `on_each_thread`,
// at most two tile rows ahead of the row being turned into pixels. A row's tiles are converted to RGB as
// the whole picture's would be and added to the resampler top to bottom, the right and bottom tiles cut
// at the output size, and released once their pixels are added. The result is the area picture, fitted
// as `area` asks and turned upright. The first tile that fails, in picture order, gives the failure; a
// failed allocation gives heif_error_Memory_allocation_error.
[[nodiscard]] std::variant<Raster, HeifTileFailure> DecodeHeifGrid(const HeifGrid& grid,
                                                                   const heif_decoding_options& options,
                                                                   const ThreadWrapper& on_each_thread,
                                                                   const AreaRequest& area);

}  // namespace skyloom::picture
