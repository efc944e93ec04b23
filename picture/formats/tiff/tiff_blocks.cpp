#include "picture/formats/tiff/tiff_blocks.h"

#include <QString>

#include <algorithm>

#include "picture/formats/tiff/tiff_reasons.h"
#include "picture/libraries/tiff_library.h"

namespace skyloom::picture {
namespace {

constexpr std::uint64_t kDecodedWithoutCheck = std::uint64_t{1} << 28;

std::uint64_t MostDecodedPerByte(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;  // two bytes repeat one up to 128 times
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
      return 1032;
    default:
      return 4096;  // an LZW code of 9 bits or more makes 4096 bytes at most
  }
}

// The rows strip `strip` stands for: a full strip but for the last of each plane.
std::uint32_t StripRows(const TiffDirectory& directory, std::uint32_t strip) {
  const std::uint32_t per_plane = (directory.height - 1) / directory.rows_per_strip + 1;
  const std::uint32_t first = (strip % per_plane) * directory.rows_per_strip;
  return std::min(directory.rows_per_strip, directory.height - first);
}

}  // namespace

std::optional<LoadError> CheckTiffBlocks(TIFF* tiff, const TiffDirectory& directory, std::uint64_t data_size,
                                         std::uint64_t listed) {
  const TiffLibrary& library = Tiff();
  const QString kind = directory.tiled ? QStringLiteral("tiles") : QStringLiteral("strips");
  const std::uint32_t count = directory.tiled ? library.TIFFNumberOfTiles(tiff) : library.TIFFNumberOfStrips(tiff);
  const std::uint64_t tile_bytes = directory.tiled ? library.TIFFTileSize64(tiff) : 0;
  // libtiff reads one uncompressed strip as many of a few rows each, all in the listed one's bytes. Any
  // other count is the listed one, which the data holds, so the blocks are as many as the data can list.
  const bool one_strip_divided = !directory.tiled && directory.compression == COMPRESSION_NONE && listed == 1 &&
                                 directory.rows_per_strip < directory.height;
  if (count > listed && !one_strip_divided) {
    return TiffDamaged(QStringLiteral("its rows need %1 %2, and it lists %3").arg(count).arg(kind).arg(listed));
  }
  const bool uncompressed = directory.compression == COMPRESSION_NONE;
  // Wide enough for any sum of 2^32 sizes of 64 bits.
  unsigned __int128 stored = 0;
  unsigned __int128 decoded = 0;
  for (std::uint32_t block = 0; block < count; ++block) {
    int error = 0;
    const std::uint64_t offset = library.TIFFGetStrileOffsetWithErr(tiff, block, &error);
    const std::uint64_t bytes = error == 0 ? library.TIFFGetStrileByteCountWithErr(tiff, block, &error) : 0;
    if (error != 0) return TiffDamaged(QStringLiteral("the place of its %1 cannot be read").arg(kind));
    if (offset > data_size || bytes > data_size - offset) return TiffTruncated();
    const std::uint64_t rows_bytes =
        directory.tiled ? tile_bytes : library.TIFFVStripSize64(tiff, StripRows(directory, block));
    if (uncompressed && bytes < rows_bytes) {
      return TiffDamaged(QStringLiteral("%1 %2 holds %3 bytes, fewer than the %4 of its rows")
                             .arg(directory.tiled ? QStringLiteral("tile") : QStringLiteral("strip"))
                             .arg(block)
                             .arg(bytes)
                             .arg(rows_bytes));
    }
    stored += bytes;
    decoded += rows_bytes;
  }
  // Blocks may share their bytes, but never hold more than the data between them.
  stored = std::min<unsigned __int128>(stored, data_size);
  if (decoded > kDecodedWithoutCheck && stored * MostDecodedPerByte(directory.compression) < decoded) {
    // The stored bytes are within the data's size; the decoded ones are told in MiB, which fit a double.
    return TiffDamaged(QStringLiteral("its %1 hold %2 bytes, too few for the %3 MiB of rows they state")
                           .arg(kind)
                           .arg(std::uint64_t(stored))
                           .arg(double(decoded) / double(1 << 20), 0, 'f', 0));
  }
  return std::nullopt;
}

}  // namespace skyloom::picture
