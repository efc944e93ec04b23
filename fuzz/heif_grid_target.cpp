// The HEIF meta box reader, the grid layout and the coded data of the items on any bytes: every extent it
// accepts lies inside the data, a grid it accepts has rows x columns tiles covering its output size, and
// the coded data of an item (the units of its decoder configuration, its bytes) lies inside the data or in
// a copy of exactly its extents.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/formats/heif/heif_coded_item.h"
#include "picture/formats/heif/heif_coded_picture.h"
#include "picture/formats/heif/heif_grid_reader.h"

namespace {

using skyloom::picture::Fourcc;
using skyloom::picture::HeifGrid;
using skyloom::picture::HeifItem;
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

void CheckCodedItem(const HeifItem& item, std::span<const unsigned char> bytes) {
  const std::optional<skyloom::picture::HeifCodedItem> coded = skyloom::picture::CodedItemOf(item);
  if (!coded) return;
  for (const auto unit : coded->configuration) {
    if (!Inside(unit, item.properties.decoder_configuration)) __builtin_trap();
  }
  if (coded->joined.empty()) {
    if (item.extents.size() != 1 || !Same(coded->data, item.extents.front()) || !Inside(coded->data, bytes)) {
      __builtin_trap();
    }
  } else if (coded->data.data() != coded->joined.data() || coded->joined != Joined(item.extents)) {
    __builtin_trap();
  }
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
      CheckCodedItem(item, bytes);
      (void)skyloom::picture::NclxEncodingOf(item.properties.colour);
    }
    if (const auto coded = skyloom::picture::ReadCodedPicture(*meta); coded && coded->stored.empty()) __builtin_trap();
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
  return 0;
}
