#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

#include "tests/support/format_encoders.h"

namespace skyloom::testing {

// Grid HEIF files as phones write them, made from tiles that libheif's encoder codes one by one.

// One picture item: its item type ('hvc1', 'av01'), its property boxes (the decoder configuration, ispe,
// colr, as the encoder wrote them) and its coded bytes.
struct CodedPicture {
  std::uint32_t type = 0;
  std::vector<QByteArray> properties;
  QByteArray coded;
};

// The primary picture of the single-picture HEIF `heif`, read with the loader's own meta box reader;
// an empty type when it cannot be read.
[[nodiscard]] CodedPicture CodedPrimary(const QByteArray& heif);

// How a written grid file is damaged, for the tests of what the loader says about it.
enum class GridDamage {
  kNone,
  kTileCutShort,          // the last tile's location gives half of its coded bytes
  kTileReferenceMissing,  // the last tile reference leads to an item that does not exist
  kTileCountMismatch,     // one tile fewer is referenced than rows x columns
};

struct GridFile {
  int columns = 1;
  int rows = 1;
  QSize size;                            // the output size, which may cut the last column and row
  std::vector<QByteArray> properties;    // the grid's irot, imir or clap boxes, in order
  GridDamage damage = GridDamage::kNone;
  // An auxiliary picture of the grid marked as its alpha: one more item, the first tile's bytes again,
  // referring to the grid by 'auxl'.
  bool alpha = false;
};

// A HEIF file whose primary item is a grid of `tiles` (row by row, rows x columns of them) laid out as
// `grid` says: tiles hidden, the grid's own data in idat, the coded tiles in one mdat.
[[nodiscard]] QByteArray WriteHeifGrid(const std::vector<CodedPicture>& tiles, const GridFile& grid);

// `picture` cut into tiles of `tile` pixels, each encoded alone by EncodeHeif (the tiles past the right and
// bottom edges padded with black), and written as a grid of the picture's size.
[[nodiscard]] QByteArray EncodeHeifGrid(const QImage& picture, QSize tile, HeifCodec codec, Compression compression,
                                        int quality = 90, const std::vector<QByteArray>& properties = {},
                                        GridDamage damage = GridDamage::kNone);

// The transformative property boxes: irot turns anticlockwise by `quarters` quarter turns; imir exchanges
// top and bottom (axis 0) or left and right (axis 1), as libheif reads and writes it.
[[nodiscard]] QByteArray IrotBox(int quarters);
[[nodiscard]] QByteArray ImirBox(int axis);

}  // namespace skyloom::testing
