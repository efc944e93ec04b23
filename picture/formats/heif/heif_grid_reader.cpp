#include "picture/formats/heif/heif_grid_reader.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace skyloom::picture {
namespace {

using Bytes = std::span<const unsigned char>;

// Big-endian fields read in order from a span; a read past the end leaves the reader failed and gives 0.
class FieldReader {
 public:
  explicit FieldReader(Bytes bytes) : bytes_(bytes) {}

  std::uint64_t Take(std::size_t count) {
    if (!ok_ || bytes_.size() - at_ < count) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < count; ++index) value = value << 8 | bytes_[at_ + index];
    at_ += count;
    return value;
  }
  bool Skip(std::uint64_t count) {
    if (!ok_ || bytes_.size() - at_ < count) return ok_ = false;
    at_ += std::size_t(count);
    return true;
  }
  [[nodiscard]] bool Ok() const { return ok_; }
  [[nodiscard]] Bytes Rest() const { return ok_ ? bytes_.subspan(at_) : Bytes(); }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

struct Box {
  std::uint32_t type = 0;
  Bytes whole;     // header included
  Bytes contents;  // after the header
};

// The box that `bytes` starts with; nothing when it runs past the end. A box of size 0 runs to the end,
// which only the last box of a file may do.
std::optional<Box> FirstBox(Bytes bytes) {
  FieldReader reader(bytes);
  std::uint64_t size = reader.Take(4);
  const auto type = std::uint32_t(reader.Take(4));
  std::uint64_t header = 8;
  if (size == 1) {
    size = reader.Take(8);
    header = 16;
  } else if (size == 0) {
    size = bytes.size();
  }
  if (!reader.Ok() || size < header || size > bytes.size()) return std::nullopt;
  return Box{type, bytes.first(std::size_t(size)), bytes.subspan(std::size_t(header), std::size_t(size - header))};
}

// The boxes that fill `bytes`, in order; nothing when one runs past the end.
std::optional<std::vector<Box>> BoxesIn(Bytes bytes) {
  std::vector<Box> boxes;
  while (!bytes.empty()) {
    const std::optional<Box> box = FirstBox(bytes);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
    bytes = bytes.subspan(box->whole.size());
  }
  return boxes;
}

// The boxes of `bytes` up to the first that runs past the end: a file cut short keeps the boxes before it.
std::vector<Box> LeadingBoxesIn(Bytes bytes) {
  std::vector<Box> boxes;
  while (const std::optional<Box> box = FirstBox(bytes)) {
    boxes.push_back(*box);
    bytes = bytes.subspan(box->whole.size());
  }
  return boxes;
}

// The boxes of `bytes`, a box that runs past the end kept as far as it goes: what a reader that stops only
// at the end of the data may still read of a file cut short.
std::vector<Box> ClippedBoxesIn(Bytes bytes) {
  std::vector<Box> boxes;
  while (bytes.size() >= 8) {
    if (const std::optional<Box> box = FirstBox(bytes)) {
      boxes.push_back(*box);
      bytes = bytes.subspan(box->whole.size());
      continue;
    }
    FieldReader reader(bytes);
    const std::uint64_t size = reader.Take(4);
    const auto type = std::uint32_t(reader.Take(4));
    const std::size_t header = size == 1 ? 16 : 8;
    if (bytes.size() < header) break;
    boxes.push_back(Box{type, bytes, bytes.subspan(header)});
    break;
  }
  return boxes;
}

const Box* Find(const std::vector<Box>& boxes, std::uint32_t type) {
  const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Box& box) { return box.type == type; });
  return found == boxes.end() ? nullptr : &*found;
}

// A full box starts with a version byte and 24 bits of flags.
struct FullBox {
  int version = 0;
  std::uint32_t flags = 0;
};
FullBox TakeFullBox(FieldReader& reader) {
  const auto version = int(reader.Take(1));
  return {version, std::uint32_t(reader.Take(3))};
}

bool ReadItemInfo(Bytes iinf, std::vector<HeifItem>& items) {
  FieldReader reader(iinf);
  const FullBox full = TakeFullBox(reader);
  reader.Take(full.version == 0 ? 2 : 4);
  if (!reader.Ok()) return false;
  const std::optional<std::vector<Box>> entries = BoxesIn(reader.Rest());
  if (!entries) return false;
  for (const Box& entry : *entries) {
    if (entry.type != Fourcc("infe")) continue;
    FieldReader fields(entry.contents);
    const FullBox info = TakeFullBox(fields);
    // Entries before version 2 carry no item type; such items are of no use here.
    if (info.version < 2) continue;
    HeifItem item;
    item.id = std::uint32_t(fields.Take(info.version == 2 ? 2 : 4));
    const std::uint64_t protection = fields.Take(2);
    item.type = std::uint32_t(fields.Take(4));
    if (!fields.Ok()) return false;
    // A protected item cannot be decoded without what protects it: it counts as of an unknown type.
    if (protection != 0) item.type = 0;
    items.push_back(std::move(item));
  }
  return true;
}

bool ReadLocations(Bytes iloc, Bytes file, Bytes item_data, std::vector<HeifItem>& items,
                   const std::unordered_map<std::uint32_t, std::size_t>& index_of) {
  FieldReader reader(iloc);
  const FullBox full = TakeFullBox(reader);
  if (full.version > 2) return false;
  const std::uint64_t sizes = reader.Take(2);
  const std::size_t offset_size = std::size_t(sizes >> 12 & 15);
  const std::size_t length_size = std::size_t(sizes >> 8 & 15);
  const std::size_t base_offset_size = std::size_t(sizes >> 4 & 15);
  const std::size_t index_size = full.version == 0 ? 0 : std::size_t(sizes & 15);
  for (const std::size_t size : {offset_size, length_size, base_offset_size, index_size}) {
    if (size != 0 && size != 4 && size != 8) return false;
  }
  const std::uint64_t count = reader.Take(full.version < 2 ? 2 : 4);
  for (std::uint64_t entry = 0; entry < count && reader.Ok(); ++entry) {
    const auto id = std::uint32_t(reader.Take(full.version < 2 ? 2 : 4));
    const std::uint64_t method = full.version == 0 ? 0 : reader.Take(2) & 15;
    const std::uint64_t reference = reader.Take(2);
    const std::uint64_t base = reader.Take(base_offset_size);
    const std::uint64_t extent_count = reader.Take(2);
    const auto item = index_of.find(id);
    // Extents of zero length stand for all the data there is, which no picture item here uses; their
    // fields are passed over all at once, so a count costs nothing when its fields take no bytes.
    const bool usable = item != index_of.end() && reference == 0 && (method == 0 || method == 1) &&
                        length_size != 0 && !items[item->second].located;
    if (!usable) {
      if (!reader.Skip(extent_count * (index_size + offset_size + length_size))) return false;
      continue;
    }
    const Bytes source = method == 0 ? file : item_data;
    std::vector<Bytes> extents;
    for (std::uint64_t extent = 0; extent < extent_count && reader.Ok(); ++extent) {
      reader.Take(index_size);
      const std::uint64_t offset = reader.Take(offset_size);
      const std::uint64_t length = reader.Take(length_size);
      if (!reader.Ok()) return false;
      if (length == 0 || offset > source.size() || base > source.size() - offset ||
          length > source.size() - offset - base) {
        return false;
      }
      extents.push_back(source.subspan(std::size_t(base + offset), std::size_t(length)));
    }
    HeifItem& located = items[item->second];
    located.located = !extents.empty();
    located.extents = std::move(extents);
  }
  return reader.Ok();
}

bool ReadReferences(Bytes iref, std::vector<HeifReference>& references) {
  FieldReader reader(iref);
  const FullBox full = TakeFullBox(reader);
  if (full.version > 1 || !reader.Ok()) return false;
  const std::size_t id_size = full.version == 0 ? 2 : 4;
  const std::optional<std::vector<Box>> boxes = BoxesIn(reader.Rest());
  if (!boxes) return false;
  for (const Box& box : *boxes) {
    FieldReader fields(box.contents);
    HeifReference reference{box.type, std::uint32_t(fields.Take(id_size)), {}};
    const std::uint64_t count = fields.Take(2);
    // Each target takes id_size bytes, so the count is checked against them before anything is kept.
    if (!fields.Ok() || count * id_size > fields.Rest().size()) return false;
    for (std::uint64_t index = 0; index < count; ++index) reference.to.push_back(std::uint32_t(fields.Take(id_size)));
    references.push_back(std::move(reference));
  }
  return true;
}

// `upright` followed by the turn or mirror of one transformative property. A transformation is kept as
// Qt's flags say: mirrored left to right and then turned a quarter clockwise k times, with
// Rotate180 = Mirror | Flip and Rotate270 = Rotate180 | Rotate90.
Transformation Then(Transformation upright, bool mirror_left_right, int clockwise_quarters) {
  bool mirrored = false;
  int quarters = 0;
  switch (upright) {
    case Transformation::kMirror: mirrored = true; break;
    case Transformation::kFlip: mirrored = true; quarters = 2; break;
    case Transformation::kRotate180: quarters = 2; break;
    case Transformation::kRotate90: quarters = 1; break;
    case Transformation::kMirrorAndRotate90: mirrored = true; quarters = 1; break;
    case Transformation::kFlipAndRotate90: mirrored = true; quarters = 3; break;
    case Transformation::kRotate270: quarters = 3; break;
    default: break;
  }
  // A mirror after k quarter turns is the mirror first and k quarter turns the other way.
  if (mirror_left_right) {
    mirrored = !mirrored;
    quarters = (4 - quarters) % 4;
  }
  quarters = (quarters + clockwise_quarters) % 4;
  constexpr Transformation kTurned[] = {
      Transformation::kNone, Transformation::kRotate90,
      Transformation::kRotate180, Transformation::kRotate270};
  constexpr Transformation kMirroredTurned[] = {
      Transformation::kMirror, Transformation::kMirrorAndRotate90,
      Transformation::kFlip, Transformation::kFlipAndRotate90};
  return mirrored ? kMirroredTurned[quarters] : kTurned[quarters];
}

// Applies the property `box` to `properties`; false when the property is damaged.
bool ApplyProperty(const Box& box, bool essential, HeifItemProperties& properties) {
  FieldReader reader(box.contents);
  properties.boxes.push_back(box.whole);
  if (box.type == Fourcc("hvcC")) {
    // configurationVersion, profile (1 + 4 + 6 bytes), level, segmentation (2), parallelism, then the
    // chroma format and the two bit depths, each in the low bits of its byte.
    if (box.contents.size() < 23) return false;
    properties.decoder_configuration = box.whole;
    properties.chroma_format = box.contents[16] & 3;
    properties.luma_bits = (box.contents[17] & 7) + 8;
    properties.chroma_bits = (box.contents[18] & 7) + 8;
  } else if (box.type == Fourcc("ispe")) {
    TakeFullBox(reader);
    const std::uint64_t width = reader.Take(4);
    const std::uint64_t height = reader.Take(4);
    if (!reader.Ok() || width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
    properties.width = int(width);
    properties.height = int(height);
  } else if (box.type == Fourcc("colr")) {
    properties.colour.push_back(box.whole);
  } else if (box.type == Fourcc("irot")) {
    // Quarter turns anticlockwise.
    const std::uint64_t angle = reader.Take(1) & 3;
    if (!reader.Ok()) return false;
    properties.upright = Then(properties.upright, false, int(4 - angle) % 4);
  } else if (box.type == Fourcc("imir")) {
    // Axis 0 exchanges top and bottom (a mirror left to right and a half turn), axis 1 left and right; so
    // libheif reads and writes it, which every other HEIF picture here is shown by.
    const std::uint64_t axis = reader.Take(1) & 1;
    if (!reader.Ok()) return false;
    properties.upright = Then(properties.upright, true, axis == 0 ? 2 : 0);
  } else if (box.type == Fourcc("clap")) {
    properties.cropped = true;
  } else if (essential && box.type != Fourcc("pixi")) {
    properties.unknown_essential = true;
  }
  return true;
}

bool ReadProperties(Bytes iprp, std::vector<HeifItem>& items,
                    const std::unordered_map<std::uint32_t, std::size_t>& index_of) {
  const std::optional<std::vector<Box>> boxes = BoxesIn(iprp);
  if (!boxes) return false;
  const Box* ipco = Find(*boxes, Fourcc("ipco"));
  if (ipco == nullptr) return false;
  const std::optional<std::vector<Box>> properties = BoxesIn(ipco->contents);
  if (!properties) return false;
  for (const Box& ipma : *boxes) {
    if (ipma.type != Fourcc("ipma")) continue;
    FieldReader reader(ipma.contents);
    const FullBox full = TakeFullBox(reader);
    const std::uint64_t count = reader.Take(4);
    const bool wide_index = (full.flags & 1) != 0;
    for (std::uint64_t entry = 0; entry < count && reader.Ok(); ++entry) {
      const auto id = std::uint32_t(reader.Take(full.version < 1 ? 2 : 4));
      const std::uint64_t associations = reader.Take(1);
      const auto item = index_of.find(id);
      for (std::uint64_t association = 0; association < associations && reader.Ok(); ++association) {
        const std::uint64_t value = reader.Take(wide_index ? 2 : 1);
        const std::uint64_t essential_bit = wide_index ? 0x8000 : 0x80;
        const std::uint64_t index = value & (essential_bit - 1);
        if (!reader.Ok()) return false;
        if (index == 0) continue;
        if (index > properties->size()) return false;
        if (item == index_of.end()) continue;
        if (!ApplyProperty((*properties)[index - 1], (value & essential_bit) != 0, items[item->second].properties)) {
          return false;
        }
      }
    }
    if (!reader.Ok()) return false;
  }
  return true;
}

// The grid item's own data: version 0, flags (bit 0: 32-bit sizes), rows and columns less one, output size.
struct GridData {
  int rows = 0;
  int columns = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
std::optional<GridData> ReadGridData(const std::vector<Bytes>& extents) {
  // The data is a dozen bytes at most; spread over extents it is put together first.
  std::vector<unsigned char> joined;
  for (const Bytes extent : extents) {
    joined.insert(joined.end(), extent.begin(), extent.begin() + std::ptrdiff_t(std::min<std::size_t>(extent.size(), 12)));
    if (joined.size() >= 12) break;
  }
  FieldReader reader(joined);
  const std::uint64_t version = reader.Take(1);
  const std::size_t field_size = (reader.Take(1) & 1) != 0 ? 4 : 2;
  GridData grid;
  grid.rows = int(reader.Take(1)) + 1;
  grid.columns = int(reader.Take(1)) + 1;
  grid.width = reader.Take(field_size);
  grid.height = reader.Take(field_size);
  if (!reader.Ok() || version != 0 || grid.width == 0 || grid.height == 0) return std::nullopt;
  return grid;
}

bool IsPlainTile(const HeifItem& tile) {
  const HeifItemProperties& properties = tile.properties;
  return tile.type == Fourcc("hvc1") && tile.located && !properties.decoder_configuration.empty() &&
         properties.width > 0 && !properties.cropped && !properties.unknown_essential &&
         properties.upright == Transformation::kNone;
}

}  // namespace

const HeifItem* HeifMeta::Item(std::uint32_t id) const {
  const auto found = std::find_if(items.begin(), items.end(), [&](const HeifItem& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

std::vector<std::uint32_t> HeifMeta::ReferencesFrom(std::uint32_t from, std::uint32_t type) const {
  std::vector<std::uint32_t> to;
  for (const HeifReference& reference : references) {
    if (reference.from == from && reference.type == type) to.insert(to.end(), reference.to.begin(), reference.to.end());
  }
  return to;
}

bool HeifMeta::IsReferencedBy(std::uint32_t to, std::uint32_t type) const {
  return std::any_of(references.begin(), references.end(), [&](const HeifReference& reference) {
    return reference.type == type && std::find(reference.to.begin(), reference.to.end(), to) != reference.to.end();
  });
}

std::optional<HeifMeta> ReadHeifMeta(std::span<const unsigned char> data) {
  const std::vector<Box> top = LeadingBoxesIn(data);
  if (top.empty() || top.front().type != Fourcc("ftyp")) return std::nullopt;
  const Box* meta_box = Find(top, Fourcc("meta"));
  if (meta_box == nullptr) return std::nullopt;
  FieldReader meta_reader(meta_box->contents);
  if (TakeFullBox(meta_reader).version != 0 || !meta_reader.Ok()) return std::nullopt;
  const std::optional<std::vector<Box>> boxes = BoxesIn(meta_reader.Rest());
  if (!boxes) return std::nullopt;

  const Box* hdlr = Find(*boxes, Fourcc("hdlr"));
  if (hdlr == nullptr) return std::nullopt;
  FieldReader handler(hdlr->contents);
  handler.Take(8);
  if (handler.Take(4) != Fourcc("pict") || !handler.Ok()) return std::nullopt;

  HeifMeta meta;
  const Box* pitm = Find(*boxes, Fourcc("pitm"));
  if (pitm == nullptr) return std::nullopt;
  FieldReader primary(pitm->contents);
  meta.primary = std::uint32_t(primary.Take(TakeFullBox(primary).version == 0 ? 2 : 4));
  if (!primary.Ok()) return std::nullopt;

  const Box* iinf = Find(*boxes, Fourcc("iinf"));
  if (iinf == nullptr || !ReadItemInfo(iinf->contents, meta.items)) return std::nullopt;
  std::unordered_map<std::uint32_t, std::size_t> index_of;
  for (std::size_t index = 0; index < meta.items.size(); ++index) {
    if (!index_of.emplace(meta.items[index].id, index).second) return std::nullopt;
  }

  const Box* idat = Find(*boxes, Fourcc("idat"));
  const Box* iloc = Find(*boxes, Fourcc("iloc"));
  if (iloc == nullptr || !ReadLocations(iloc->contents, data, idat != nullptr ? idat->contents : Bytes(), meta.items,
                                        index_of)) {
    return std::nullopt;
  }
  if (const Box* iref = Find(*boxes, Fourcc("iref")); iref != nullptr && !ReadReferences(iref->contents, meta.references)) {
    return std::nullopt;
  }
  const Box* iprp = Find(*boxes, Fourcc("iprp"));
  if (iprp == nullptr || !ReadProperties(iprp->contents, meta.items, index_of)) return std::nullopt;
  return meta;
}

HeifLongestList LongestHeifList(std::span<const unsigned char> data) {
  const std::vector<Box> top = ClippedBoxesIn(data);
  const Box* meta_box = Find(top, Fourcc("meta"));
  if (meta_box == nullptr) return {};
  const std::vector<Box> boxes =
      ClippedBoxesIn(meta_box->contents.subspan(std::min<std::size_t>(4, meta_box->contents.size())));
  HeifLongestList longest;
  const auto consider = [&longest](const char* name, std::uint64_t length) {
    if (length > longest.length) longest = {name, length};
  };
  // Every child of the item info box is an entry that libheif reads, whatever count the box states.
  if (const Box* iinf = Find(boxes, Fourcc("iinf"))) {
    FieldReader reader(iinf->contents);
    reader.Take(TakeFullBox(reader).version == 0 ? 2 : 4);
    consider("items", ClippedBoxesIn(reader.Rest()).size());
  }
  if (const Box* iloc = Find(boxes, Fourcc("iloc"))) {
    FieldReader reader(iloc->contents);
    const FullBox full = TakeFullBox(reader);
    reader.Take(2);
    consider("item locations", reader.Take(full.version < 2 ? 2 : 4));
  }
  if (const Box* iprp = Find(boxes, Fourcc("iprp"))) {
    for (const Box& ipma : ClippedBoxesIn(iprp->contents)) {
      if (ipma.type != Fourcc("ipma")) continue;
      FieldReader reader(ipma.contents);
      TakeFullBox(reader);
      consider("property associations", reader.Take(4));
    }
  }
  if (const Box* iref = Find(boxes, Fourcc("iref"))) {
    FieldReader reader(iref->contents);
    const std::size_t id_size = TakeFullBox(reader).version == 0 ? 2 : 4;
    std::uint64_t targets = 0;
    for (const Box& reference : ClippedBoxesIn(reader.Rest())) {
      FieldReader fields(reference.contents);
      fields.Take(id_size);
      targets += fields.Take(2);
    }
    consider("item references", targets);
  }
  return longest;
}

std::optional<PixelSize> PrimaryGridSize(const HeifMeta& meta) {
  const HeifItem* grid_item = meta.Item(meta.primary);
  if (grid_item == nullptr || grid_item->type != Fourcc("grid") || !grid_item->located) return std::nullopt;
  const std::optional<GridData> grid = ReadGridData(grid_item->extents);
  if (!grid || grid->width > 0x7fffffff || grid->height > 0x7fffffff) return std::nullopt;
  return PixelSize(int(grid->width), int(grid->height));
}

std::optional<HeifGrid> ReadHeifGrid(std::span<const unsigned char> data) {
  const std::optional<HeifMeta> meta = ReadHeifMeta(data);
  if (!meta) return std::nullopt;
  const HeifItem* grid_item = meta->Item(meta->primary);
  if (grid_item == nullptr || grid_item->type != Fourcc("grid") || !grid_item->located) return std::nullopt;
  const HeifItemProperties& properties = grid_item->properties;
  if (properties.cropped || properties.unknown_essential || meta->IsReferencedBy(grid_item->id, Fourcc("auxl"))) {
    return std::nullopt;
  }
  const std::optional<GridData> data_of_grid = ReadGridData(grid_item->extents);
  if (!data_of_grid || data_of_grid->width > 0x7fffffff || data_of_grid->height > 0x7fffffff) return std::nullopt;
  const std::vector<std::uint32_t> tile_ids = meta->ReferencesFrom(grid_item->id, Fourcc("dimg"));
  if (tile_ids.size() != std::size_t(data_of_grid->rows) * std::size_t(data_of_grid->columns)) return std::nullopt;

  HeifGrid grid;
  grid.rows = data_of_grid->rows;
  grid.columns = data_of_grid->columns;
  grid.width = int(data_of_grid->width);
  grid.height = int(data_of_grid->height);
  grid.upright = properties.upright;
  const HeifItem* first = meta->Item(tile_ids.front());
  if (first == nullptr || !IsPlainTile(*first)) return std::nullopt;
  const HeifItemProperties& model = first->properties;
  grid.tile_width = model.width;
  grid.tile_height = model.height;
  grid.chroma_format = model.chroma_format;
  grid.luma_bits = model.luma_bits;
  // The tiles cover the output size, and the last column and row are needed for it.
  const auto covers = [](std::int64_t tile, int count, int output) {
    return tile * count >= output && tile * (count - 1) < output;
  };
  if (!covers(grid.tile_width, grid.columns, grid.width) || !covers(grid.tile_height, grid.rows, grid.height)) {
    return std::nullopt;
  }
  for (const std::uint32_t id : tile_ids) {
    const HeifItem* tile = meta->Item(id);
    if (tile == nullptr || !IsPlainTile(*tile)) return std::nullopt;
    const HeifItemProperties& tile_properties = tile->properties;
    if (tile_properties.width != model.width || tile_properties.height != model.height ||
        tile_properties.chroma_format != model.chroma_format || tile_properties.luma_bits != model.luma_bits ||
        tile_properties.chroma_bits != model.chroma_bits) {
      return std::nullopt;
    }
    grid.tiles.push_back({tile_properties.decoder_configuration,
                          tile_properties.colour.empty() ? properties.colour : tile_properties.colour, tile->extents});
  }
  return grid;
}

}  // namespace skyloom::picture
