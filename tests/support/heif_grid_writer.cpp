/*
 * Builds a HEIF file whose main picture is a grid of separately coded tiles, box by box, so that
 * tests can also write damaged ones. A picture is cut into tiles, each is encoded as a file of its
 * own, and its coded bytes and properties are taken out again through the program's own HEIF
 * reader. The writer then puts a file type box, a meta box describing the items and a box with the
 * tiles' data after each other. The meta box is built twice, since it holds file offsets that
 * depend on its own size.
 */
#include "tests/support/heif_grid_writer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <span>

#include "picture/formats/heif/heif_grid_reader.h"

namespace skyloom::testing {
namespace {

using picture::Fourcc;

// Writes the low `bytes` bytes of the value, most significant first, as HEIF boxes store numbers:
// 999 in two bytes becomes 03 E7. Higher bits are dropped without notice.
void Put(QByteArray& out, std::uint64_t value, int bytes) {
  for (int index = bytes - 1; index >= 0; --index) out.append(char(value >> (8 * index) & 0xff));
}
void PutType(QByteArray& out, std::uint32_t type) { Put(out, type, 4); }

QByteArray MakeBox(std::uint32_t type, const QByteArray& contents) {
  QByteArray box;
  // A box's size counts its own eight header bytes, so 12 bytes of contents give 20.
  Put(box, std::uint64_t(contents.size()) + 8, 4);
  PutType(box, type);
  return box + contents;
}
QByteArray MakeFullBox(std::uint32_t type, int version, std::uint32_t flags, const QByteArray& contents) {
  QByteArray header;
  Put(header, std::uint64_t(version), 1);
  Put(header, flags, 3);
  return MakeBox(type, header + contents);
}

// Copies the bytes, so that a CodedPicture stays valid after the file it came from is gone.
QByteArray FromSpan(std::span<const unsigned char> bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The meta box of the grid, with the tiles' data at `mdat_data` in the file.
QByteArray GridMeta(const std::vector<CodedPicture>& tiles, const GridFile& grid, std::uint64_t mdat_data) {
  const auto tile_count = std::uint32_t(tiles.size());
  constexpr std::uint32_t kGridId = 1;
  QByteArray meta;
  QByteArray hdlr;
  Put(hdlr, 0, 4);
  PutType(hdlr, Fourcc("pict"));
  for (int reserved = 0; reserved < 3; ++reserved) Put(hdlr, 0, 4);
  hdlr.append('\0');
  meta += MakeFullBox(Fourcc("hdlr"), 0, 0, hdlr);
  QByteArray pitm;
  Put(pitm, kGridId, 2);
  meta += MakeFullBox(Fourcc("pitm"), 0, 0, pitm);

  // Item ids run without gaps: the grid is 1, the tiles follow from 2 and alpha comes last. With
  // four tiles these are 1, 2 to 5, and 6.
  const std::uint32_t alpha_id = kGridId + 1 + tile_count;
  const std::uint32_t items = tile_count + 1 + (grid.alpha ? 1 : 0);
  QByteArray iinf;
  Put(iinf, items, 2);
  const auto entry = [](std::uint32_t id, std::uint32_t type, std::uint32_t flags) {
    QByteArray infe;
    Put(infe, id, 2);
    Put(infe, 0, 2);
    PutType(infe, type);
    infe.append('\0');
    return MakeFullBox(Fourcc("infe"), 2, flags, infe);
  };
  iinf += entry(kGridId, Fourcc("grid"), 0);
  // Tiles are hidden: only the grid is a picture to show.
  for (std::uint32_t tile = 0; tile < tile_count; ++tile) iinf += entry(kGridId + 1 + tile, tiles[tile].type, 1);
  // The alpha item borrows the first tile's type, properties and coded bytes, so `tiles` must not
  // be empty when alpha is asked for.
  if (grid.alpha) iinf += entry(alpha_id, tiles[0].type, 1);
  meta += MakeFullBox(Fourcc("iinf"), 0, 0, iinf);

  QByteArray dimg;
  Put(dimg, kGridId, 2);
  // The damaged file refers to one tile fewer than its rows and columns call for, while the tile
  // itself stays in the file.
  const std::uint32_t referenced = grid.damage == GridDamage::kTileCountMismatch ? tile_count - 1 : tile_count;
  Put(dimg, referenced, 2);
  for (std::uint32_t tile = 0; tile < referenced; ++tile) {
    const bool missing = grid.damage == GridDamage::kTileReferenceMissing && tile + 1 == tile_count;
    // No item has the id 999 as long as the grid has fewer than 997 tiles.
    Put(dimg, missing ? 999 : kGridId + 1 + tile, 2);
  }
  QByteArray references = MakeBox(Fourcc("dimg"), dimg);
  if (grid.alpha) {
    QByteArray auxl;
    // The reference runs from the alpha item to the grid, naming the grid as the picture it
    // belongs to.
    Put(auxl, alpha_id, 2);
    Put(auxl, 1, 2);
    Put(auxl, kGridId, 2);
    references += MakeBox(Fourcc("auxl"), auxl);
  }
  meta += MakeFullBox(Fourcc("iref"), 0, 0, references);

  // Each tile keeps its own properties, the grid its size and transformations; 16-bit indexes, since a
  // photo's tiles have more than 127 properties between them.
  QByteArray ipco;
  QByteArray ipma;
  int index = 0;
  Put(ipma, items, 4);
  // Appends an item's properties to the shared list and records their positions, counted from 1
  // across all items. If the grid has its size alone, that is 1, and the first property of the
  // first tile is 2, written as 0x8002 with the essential bit. The calls go in order of id, which
  // the format requires, and the one-byte count limits an item to 255 properties.
  const auto associate = [&](std::uint32_t id, const std::vector<QByteArray>& properties) {
    Put(ipma, id, 2);
    Put(ipma, properties.size(), 1);
    for (std::size_t property = 0; property < properties.size(); ++property) {
      ipco += properties[property];
      ++index;
      // The decoder configuration is essential; the size is not, as HEIF files write it.
      Put(ipma, std::uint64_t(index) | (property == 0 && id != kGridId ? 0x8000 : 0), 2);
    }
  };
  QByteArray grid_size;
  Put(grid_size, std::uint64_t(grid.size.width()), 4);
  Put(grid_size, std::uint64_t(grid.size.height()), 4);
  std::vector<QByteArray> grid_properties{MakeFullBox(Fourcc("ispe"), 0, 0, grid_size)};
  grid_properties.insert(grid_properties.end(), grid.properties.begin(), grid.properties.end());
  associate(kGridId, grid_properties);
  for (std::uint32_t tile = 0; tile < tile_count; ++tile) associate(kGridId + 1 + tile, tiles[tile].properties);
  if (grid.alpha) {
    std::vector<QByteArray> alpha_properties = tiles[0].properties;
    // The length of 27 takes in the terminating zero after the 26 characters, which the box needs
    // as the end of its string.
    alpha_properties.push_back(MakeFullBox(Fourcc("auxC"), 0, 0, QByteArray("urn:mpeg:hevc:2015:auxid:1", 27)));
    associate(alpha_id, alpha_properties);
  }
  meta += MakeBox(Fourcc("iprp"), MakeBox(Fourcc("ipco"), ipco) + MakeFullBox(Fourcc("ipma"), 0, 1, ipma));

  // Version 1: the grid's data in idat (construction method 1), as phones store it; the tiles in mdat.
  QByteArray iloc;
  Put(iloc, 0x44, 1);  // offsets and lengths of 4 bytes
  Put(iloc, 0x00, 1);  // no base offsets, no extent indexes
  Put(iloc, items, 2);
  const bool wide = grid.size.width() > 0xffff || grid.size.height() > 0xffff;
  // Four single bytes plus width and height, at two bytes each or, when either exceeds 65535, at
  // four. It must match what is written into grid_data below.
  const int grid_data_size = wide ? 12 : 8;
  // The fields of an entry are the id, construction method, data reference, number of extents,
  // then offset and length. The grid's offset is 0 because it counts from the start of idat, not
  // of the file.
  Put(iloc, kGridId, 2);
  Put(iloc, 1, 2);
  Put(iloc, 0, 2);
  Put(iloc, 1, 2);
  Put(iloc, 0, 4);
  Put(iloc, std::uint64_t(grid_data_size), 4);
  std::uint64_t offset = mdat_data;
  for (std::uint32_t tile = 0; tile < tile_count; ++tile) {
    const auto length = std::uint64_t(tiles[tile].coded.size());
    const bool cut = grid.damage == GridDamage::kTileCutShort && tile + 1 == tile_count;
    Put(iloc, kGridId + 1 + tile, 2);
    Put(iloc, 0, 2);
    Put(iloc, 0, 2);
    Put(iloc, 1, 2);
    Put(iloc, offset, 4);
    Put(iloc, cut ? length / 2 : length, 4);
    // Advances by the full length even for a tile that is cut short, since its bytes are all still
    // written to mdat; just the stated length is halved.
    offset += length;
  }
  if (grid.alpha) {
    Put(iloc, alpha_id, 2);
    Put(iloc, 0, 2);
    Put(iloc, 0, 2);
    Put(iloc, 1, 2);
    // Points at the first tile's bytes again, so alpha adds no data to the file.
    Put(iloc, mdat_data, 4);
    Put(iloc, std::uint64_t(tiles[0].coded.size()), 4);
  }
  meta += MakeFullBox(Fourcc("iloc"), 1, 0, iloc);

  QByteArray grid_data;
  Put(grid_data, 0, 1);
  Put(grid_data, wide ? 1 : 0, 1);
  // Rows and columns are stored less one, so a byte covers 1 to 256: three rows are written as 2.
  Put(grid_data, std::uint64_t(grid.rows - 1), 1);
  Put(grid_data, std::uint64_t(grid.columns - 1), 1);
  Put(grid_data, std::uint64_t(grid.size.width()), wide ? 4 : 2);
  Put(grid_data, std::uint64_t(grid.size.height()), wide ? 4 : 2);
  meta += MakeBox(Fourcc("idat"), grid_data);
  return MakeFullBox(Fourcc("meta"), 0, 0, meta);
}

}  // namespace

CodedPicture CodedPrimary(const QByteArray& heif) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(heif.constData()),
                                             std::size_t(heif.size()));
  // A file without a readable meta box, or whose primary item is absent or not located, gives an
  // empty CodedPicture instead of a failure here; EncodeHeifGrid notices it by its type.
  const std::optional<picture::HeifMeta> meta = picture::ReadHeifMeta(bytes);
  if (!meta) return {};
  const picture::HeifItem* item = meta->Item(meta->primary);
  if (item == nullptr || !item->located) return {};
  CodedPicture coded;
  coded.type = item->type;
  for (const std::span<const unsigned char> box : item->properties.boxes) coded.properties.push_back(FromSpan(box));
  for (const std::span<const unsigned char> extent : item->extents) coded.coded += FromSpan(extent);
  return coded;
}

QByteArray WriteHeifGrid(const std::vector<CodedPicture>& tiles, const GridFile& grid) {
  QByteArray ftyp;
  PutType(ftyp, Fourcc("heic"));
  Put(ftyp, 0, 4);
  PutType(ftyp, Fourcc("mif1"));
  PutType(ftyp, Fourcc("heic"));
  const QByteArray file_type = MakeBox(Fourcc("ftyp"), ftyp);
  QByteArray coded;
  for (const CodedPicture& tile : tiles) coded += tile.coded;
  // The meta box's size does not depend on the offsets in it, so it is laid out once to learn it.
  const qsizetype meta_size = GridMeta(tiles, grid, 0).size();
  // The tiles' bytes start after the file type box, the meta box and the eight-byte header of
  // mdat. With 24 bytes of file type and a meta box of 1000, that is offset 1032.
  const auto mdat_data = std::uint64_t(file_type.size() + meta_size + 8);
  return file_type + GridMeta(tiles, grid, mdat_data) + MakeBox(Fourcc("mdat"), coded);
}

QByteArray EncodeHeifGrid(const QImage& picture, QSize tile, HeifCodec codec, Compression compression, int quality,
                          const std::vector<QByteArray>& properties, GridDamage damage) {
  GridFile grid;
  // Rounded up, so a partly covered tile counts: a picture 100 wide with tiles of 64 needs (100 +
  // 63) / 64 = 2 columns.
  grid.columns = (picture.width() + tile.width() - 1) / tile.width();
  grid.rows = (picture.height() + tile.height() - 1) / tile.height();
  grid.size = picture.size();
  grid.properties = properties;
  grid.damage = damage;
  std::vector<CodedPicture> tiles;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      // Tiles at the right and bottom edges keep the full tile size and stay black where the
      // picture does not reach; the grid's stated size crops that away.
      QImage part(tile, QImage::Format_RGB32);
      part.fill(Qt::black);
      QPainter painter(&part);
      painter.drawImage(0, 0, picture, column * tile.width(), row * tile.height(), tile.width(), tile.height());
      // Drawing has to be finished before the image is handed to the encoder.
      painter.end();
      // Tiles are encoded unturned, with orientation 1; a turn or mirror of the whole picture
      // belongs in the grid's `properties`. They are added row by row, the order in which the
      // grid's references place them.
      tiles.push_back(CodedPrimary(EncodeHeif(part, codec, compression, 1, quality)));
      // libheif wraps a picture its encoder had to enlarge (x265's below 64 x 64) in a grid of one tile.
      EXPECT_TRUE(tiles.back().type == Fourcc("hvc1") || tiles.back().type == Fourcc("av01"))
          << "a tile of " << tile.width() << " x " << tile.height() << " is not coded as one picture";
    }
  }
  return WriteHeifGrid(tiles, grid);
}

// The masks keep the value in its field: quarters wrap round, so 5 is written as 1 and -1 as 3.
QByteArray IrotBox(int quarters) { return MakeBox(Fourcc("irot"), QByteArray(1, char(quarters & 3))); }
QByteArray ImirBox(int axis) { return MakeBox(Fourcc("imir"), QByteArray(1, char(axis & 1))); }

}  // namespace skyloom::testing
