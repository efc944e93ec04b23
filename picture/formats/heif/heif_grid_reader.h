#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/pipeline/orientation.h"
#include "picture/pixel_size.h"

namespace skyloom::picture {

// The four-character code of a box or an item type, as the file stores it: 'hvc1' is Fourcc("hvc1").
[[nodiscard]] constexpr std::uint32_t Fourcc(const char (&name)[5]) {
  return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
         std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// The item properties of a HEIF picture that its decoding depends on.
struct HeifItemProperties {
  std::span<const unsigned char> decoder_configuration;  // the hvcC box, header included; empty without one
  int chroma_format = -1;  // from hvcC: 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
  int luma_bits = 0;       // from hvcC
  int chroma_bits = 0;
  std::vector<std::span<const unsigned char>> colour;    // the colr boxes, headers included
  int width = 0;                                         // from ispe; 0 without one
  int height = 0;
  // irot and imir in the order the item lists them, as one transformation of the decoded picture.
  Transformation upright = Transformation::kNone;
  bool cropped = false;              // clap: a clean aperture cuts the picture
  bool unknown_essential = false;    // an essential property this reader does not know
  std::vector<std::span<const unsigned char>> boxes;  // every property box of the item, in order
};

// The longest of the lists in the meta box of `data` that libheif walks once for each item while it reads
// the file, in time that grows with the product of two of them: the item info entries, the item
// locations, the property associations and the targets of the item references. Each as its box states it,
// read from the first meta box and the first box of each kind, as libheif reads them, and leniently: a
// box that runs past the end of its parent is still counted. Length 0 without a meta box.
struct HeifLongestList {
  const char* name = "items";  // "items", "item locations", "property associations" or "item references"
  std::uint64_t length = 0;
};
[[nodiscard]] HeifLongestList LongestHeifList(std::span<const unsigned char> data);

// One item of the meta box: its type, where its bytes are and its properties.
struct HeifItem {
  std::uint32_t id = 0;
  std::uint32_t type = 0;
  bool located = false;  // iloc lists it
  // Each extent checked to lie inside the file (construction method 0) or inside idat (method 1).
  std::vector<std::span<const unsigned char>> extents;
  HeifItemProperties properties;
};

// One reference of iref: from one item to others, of a type such as 'dimg' (a grid's tiles, in order),
// 'auxl' (an alpha or depth picture of the item it points to) or 'thmb'.
struct HeifReference {
  std::uint32_t type = 0;
  std::uint32_t from = 0;
  std::vector<std::uint32_t> to;
};

// What the meta box of a HEIF file held in memory says of its items. Every count and size is checked
// against the bytes before it is used, so the vectors hold no more entries than the boxes have bytes for.
struct HeifMeta {
  std::uint32_t primary = 0;
  std::vector<HeifItem> items;
  std::vector<HeifReference> references;

  [[nodiscard]] const HeifItem* Item(std::uint32_t id) const;
  // The items that `type` references lead to from `from`, in order.
  [[nodiscard]] std::vector<std::uint32_t> ReferencesFrom(std::uint32_t from, std::uint32_t type) const;
  // Whether any reference of `type` leads to `to`.
  [[nodiscard]] bool IsReferencedBy(std::uint32_t to, std::uint32_t type) const;
};

// The meta box of `data`: ftyp first, then a meta box whose handler is 'pict', with pitm, iinf (item info
// entries of version 2 or 3), iloc (versions 0 to 2) and iprp. Nothing when any of that is missing, runs
// past its box or contradicts itself (an item listed twice, an extent outside the file, a property index
// that does not exist); the caller leaves such files to libheif, which says what is wrong with them.
[[nodiscard]] std::optional<HeifMeta> ReadHeifMeta(std::span<const unsigned char> data);

// The output size, before its transformation, that the grid data of the primary item of `meta` states;
// nothing when the primary item is not a grid or its data cannot be read.
[[nodiscard]] std::optional<PixelSize> PrimaryGridSize(const HeifMeta& meta);

// A grid picture of HEVC tiles that can be decoded one tile row at a time: the tiles all of one size and
// one decoder configuration, covering the output size, with the last column and row cut by it.
struct HeifGrid {
  int columns = 0;
  int rows = 0;
  int width = 0;  // the output size, before the grid's transformation
  int height = 0;
  int tile_width = 0;
  int tile_height = 0;
  int chroma_format = 1;  // of every tile, as HeifItemProperties has it
  int luma_bits = 8;
  Transformation upright = Transformation::kNone;
  struct Tile {
    std::span<const unsigned char> decoder_configuration;  // hvcC box
    std::vector<std::span<const unsigned char>> colour;    // the tile's colr boxes, else the grid's
    std::vector<std::span<const unsigned char>> extents;
  };
  std::vector<Tile> tiles;  // row by row
};

// The primary picture of `data` as such a grid. Nothing when it is not a grid, and for anything unusual
// that the whole picture is better left to libheif for: an alpha or other auxiliary picture of the grid, a
// clean aperture, tiles that are not HEVC, of differing sizes or configurations, a tile count other than
// rows x columns, the grid's data in no readable form, tiles that do not cover the output size or cover it
// with a column or row to spare, an unknown essential property. Damaged files come out as nothing too, so
// that libheif refuses them in its own words.
[[nodiscard]] std::optional<HeifGrid> ReadHeifGrid(std::span<const unsigned char> data);

}  // namespace skyloom::picture
