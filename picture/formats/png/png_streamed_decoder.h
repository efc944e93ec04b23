#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {

// The PNG decoder for the common pictures, in less than half the time of libpng row by row: 8 or 16 bits a
// channel, grey, grey and alpha, RGB or RGBA, not interlaced, without a tRNS chunk, and with no chunk
// before the image data that libpng must act on (IHDR, ancillary chunks, then IDAT). A second thread
// checks each IDAT chunk's CRC and inflates the image data with ISA-L, whose zlib mode checks the
// Adler-32; this thread undoes the row filters, puts transparent pixels over black and resamples the
// rows to `stored`. A few blocks of rows are in memory at a time, never the whole picture; the memory
// is counted with `held_bytes`, the data's own, before anything is allocated.
//
// Gives the picture at `stored` size, not yet turned upright, with exactly libpng's pixels. Gives
// nothing for every other picture and for anything damaged, missing or in excess in the chunks it
// reads (a CRC, the IHDR fields, the IDAT chunks' run, a filter type, the zlib header and Adler-32, data
// that ends before the last row or runs past it): libpng then decodes the file and says what is wrong,
// so the outcome of a damaged file is libpng's. Precondition: `data` starts with the PNG signature and
// libpng's memory check for its size has passed. Only the rows in `made` are resampled (see area_rows.h).
[[nodiscard]] std::optional<Raster> DecodePngStreamed(std::span<const unsigned char> data, PixelSize stored,
                                                      std::int64_t held_bytes, const TargetRows& made = TargetRows());
// The same into the area, as AreaResampler's area constructor puts a picture stored turned by `upright`.
[[nodiscard]] std::optional<Raster> DecodePngStreamed(std::span<const unsigned char> data, Transformation upright,
                                                      const AreaRequest& area, std::int64_t held_bytes);

}  // namespace skyloom::picture
