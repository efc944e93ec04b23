#include "picture/formats/heif/heif_grid_tile.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <span>

namespace skyloom::picture {
namespace {

using Buffer = std::vector<unsigned char>;

void Put(Buffer& out, std::uint64_t value, int bytes) {
  for (int index = bytes - 1; index >= 0; --index) out.push_back(static_cast<unsigned char>(value >> (8 * index)));
}
void Append(Buffer& out, std::span<const unsigned char> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// A box around `contents`; a full box when `version` is given, with flags 0.
Buffer MakeBox(std::uint32_t type, const Buffer& contents, std::optional<int> version = std::nullopt) {
  Buffer box;
  Put(box, contents.size() + 8 + (version ? 4 : 0), 4);
  Put(box, type, 4);
  if (version) {
    Put(box, std::uint64_t(*version), 1);
    Put(box, 0, 3);
  }
  Append(box, contents);
  return box;
}

}  // namespace

std::optional<std::vector<unsigned char>> SingleTileHeif(const HeifGrid& grid, const HeifGrid::Tile& tile) {
  std::uint64_t coded_size = 0;
  for (const std::span<const unsigned char> extent : tile.extents) coded_size += extent.size();
  // At most 127 properties fit 7-bit indexes; a tile has its configuration, its size and a colour or two.
  constexpr std::size_t kMostColourBoxes = 4;
  const std::size_t colour_boxes = std::min(tile.colour.size(), kMostColourBoxes);

  Buffer file_type;
  Put(file_type, Fourcc("heic"), 4);
  Put(file_type, 0, 4);
  Put(file_type, Fourcc("mif1"), 4);
  Put(file_type, Fourcc("heic"), 4);
  Buffer file = MakeBox(Fourcc("ftyp"), file_type);

  Buffer meta;
  Buffer handler;
  Put(handler, 0, 4);
  Put(handler, Fourcc("pict"), 4);
  for (int reserved = 0; reserved < 3; ++reserved) Put(handler, 0, 4);
  handler.push_back(0);
  Append(meta, MakeBox(Fourcc("hdlr"), handler, 0));
  Buffer primary;
  Put(primary, 1, 2);
  Append(meta, MakeBox(Fourcc("pitm"), primary, 0));
  Buffer entry;
  Put(entry, 1, 2);
  Put(entry, 0, 2);
  Put(entry, Fourcc("hvc1"), 4);
  entry.push_back(0);
  Buffer info;
  Put(info, 1, 2);
  Append(info, MakeBox(Fourcc("infe"), entry, 2));
  Append(meta, MakeBox(Fourcc("iinf"), info, 0));

  Buffer properties;
  Append(properties, tile.decoder_configuration);
  Buffer size;
  Put(size, std::uint64_t(grid.tile_width), 4);
  Put(size, std::uint64_t(grid.tile_height), 4);
  Append(properties, MakeBox(Fourcc("ispe"), size, 0));
  for (std::size_t colour = 0; colour < colour_boxes; ++colour) Append(properties, tile.colour[colour]);
  Buffer associations;
  Put(associations, 1, 4);
  Put(associations, 1, 2);
  Put(associations, 2 + colour_boxes, 1);
  Put(associations, 0x80 | 1, 1);
  for (std::size_t index = 2; index <= 2 + colour_boxes; ++index) Put(associations, index, 1);
  Append(meta, MakeBox(Fourcc("iprp"), [&] {
           Buffer iprp = MakeBox(Fourcc("ipco"), properties);
           Append(iprp, MakeBox(Fourcc("ipma"), associations, 0));
           return iprp;
         }()));

  // The location box is laid out last, once the offset of the coded bytes is known: 8 bytes of header, 4
  // of version and flags, then sizes 1 + 1, count 2, item 2, data reference 2, extent count 2, offset 4 and
  // length 4.
  constexpr std::size_t kLocationBoxSize = 30;
  const std::uint64_t data_offset = file.size() + 12 + meta.size() + kLocationBoxSize + 8;
  if (coded_size == 0 || coded_size > 0xffffffffu - data_offset) return std::nullopt;
  Buffer location;
  Put(location, 0x44, 1);  // offsets and lengths of 4 bytes
  Put(location, 0x00, 1);  // no base offset
  Put(location, 1, 2);
  Put(location, 1, 2);
  Put(location, 0, 2);
  Put(location, 1, 2);
  Put(location, data_offset, 4);
  Put(location, coded_size, 4);
  const Buffer iloc = MakeBox(Fourcc("iloc"), location, 0);
  Append(meta, iloc);
  Append(file, MakeBox(Fourcc("meta"), meta, 0));
  Q_ASSERT(iloc.size() == kLocationBoxSize && file.size() + 8 == data_offset);

  Put(file, coded_size + 8, 4);
  Put(file, Fourcc("mdat"), 4);
  for (const std::span<const unsigned char> extent : tile.extents) Append(file, extent);
  return file;
}

}  // namespace skyloom::picture
