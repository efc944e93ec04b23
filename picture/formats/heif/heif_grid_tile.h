#pragma once

#include <optional>
#include <vector>

#include "picture/formats/heif/heif_grid_reader.h"

namespace skyloom::picture {

// `tile` of `grid` as a HEIF file of its own, so that libheif decodes it through whatever HEVC decoder it
// uses: a file type box, a meta box with one 'hvc1' item and the tile's hvcC, ispe and colr properties, and
// the tile's coded bytes in mdat. Nothing when the tile is too large for the file's 32-bit fields.
//
//   box    holds
//   ftyp   major brand heic, compatible mif1, heic
//   meta   hdlr 'pict'; pitm 1; iinf with one infe (version 2, item 1, 'hvc1');
//          iprp: ipco (hvcC, ispe, colr...), ipma (item 1: hvcC essential, the rest not);
//          iloc version 0: item 1, one extent of 4-byte offset and length into mdat
//   mdat   the tile's extents, one after the other
[[nodiscard]] std::optional<std::vector<unsigned char>> SingleTileHeif(const HeifGrid& grid, const HeifGrid::Tile& tile);

}  // namespace skyloom::picture
