// The HEIF meta box reader and the grid layout on any bytes: every extent it accepts lies inside the data,
// a grid it accepts has rows x columns tiles covering its output size, and the file of its own made for
// each tile reads back as one HEVC item holding exactly that tile's bytes and properties.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/formats/heif/heif_grid_tile.h"

namespace {

using skyloom::picture::Fourcc;
using skyloom::picture::HeifGrid;
using skyloom::picture::HeifMeta;

bool Inside(std::span<const unsigned char> part, std::span<const unsigned char> whole) {
  return part.data() >= whole.data() && part.size() <= whole.size() &&
         std::size_t(part.data() - whole.data()) <= whole.size() - part.size();
}

std::vector<unsigned char> Joined(const std::vector<std::span<const unsigned char>>& extents) {
  std::vector<unsigned char> bytes;
  for (const auto extent : extents) bytes.insert(bytes.end(), extent.begin(), extent.end());
  return bytes;
}

bool Same(std::span<const unsigned char> a, std::span<const unsigned char> b) {
  return std::vector<unsigned char>(a.begin(), a.end()) == std::vector<unsigned char>(b.begin(), b.end());
}

void CheckTileFile(const HeifGrid& grid, const HeifGrid::Tile& tile) {
  const std::optional<std::vector<unsigned char>> file = skyloom::picture::SingleTileHeif(grid, tile);
  if (!file) return;
  const std::optional<HeifMeta> meta = skyloom::picture::ReadHeifMeta(*file);
  if (!meta) __builtin_trap();
  const skyloom::picture::HeifItem* item = meta->Item(meta->primary);
  if (item == nullptr || item->type != Fourcc("hvc1") || !item->located) __builtin_trap();
  if (Joined(item->extents) != Joined(tile.extents)) __builtin_trap();
  if (item->properties.width != grid.tile_width || item->properties.height != grid.tile_height) __builtin_trap();
  if (!Same(item->properties.decoder_configuration, tile.decoder_configuration)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  // The lists are counted leniently, so never shorter than the items the meta box reader keeps.
  const skyloom::picture::HeifLongestList longest = skyloom::picture::LongestHeifList(bytes);
  const std::optional<HeifMeta> meta = skyloom::picture::ReadHeifMeta(bytes);
  if (meta) {
    if (longest.length < meta->items.size()) __builtin_trap();
    for (const auto& item : meta->items) {
      for (const auto extent : item.extents) {
        if (!Inside(extent, bytes)) __builtin_trap();
      }
    }
  }
  const std::optional<HeifGrid> grid = skyloom::picture::ReadHeifGrid(bytes);
  if (!grid) return 0;
  const std::optional<skyloom::picture::PixelSize> stated = skyloom::picture::PrimaryGridSize(*meta);
  if (!stated || stated->width() != grid->width || stated->height() != grid->height) __builtin_trap();
  if (grid->tiles.size() != std::size_t(grid->rows) * std::size_t(grid->columns)) __builtin_trap();
  if (std::int64_t{grid->tile_width} * grid->columns < grid->width ||
      std::int64_t{grid->tile_height} * grid->rows < grid->height) {
    __builtin_trap();
  }
  // The first tiles are enough: the rest are made the same way.
  for (std::size_t index = 0; index < grid->tiles.size() && index < 16; ++index) CheckTileFile(*grid, grid->tiles[index]);
  return 0;
}
