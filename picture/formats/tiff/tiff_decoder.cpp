#include "picture/formats/tiff/tiff_decoder.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "picture/formats/tiff/tiff_blocks.h"
#include "picture/formats/tiff/tiff_directory.h"
#include "picture/formats/tiff/tiff_file.h"
#include "picture/formats/tiff/tiff_reasons.h"
#include "picture/formats/tiff/tiff_samples.h"
#include "picture/libraries/tiff_library.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {
namespace {

// What a codec keeps besides its rows: tables, a compression library's state.
constexpr std::uint64_t kCodecState = std::uint64_t{1} << 20;

// The pixels of libtiff's RGBA interface: 0xAABBGGRR words.
constexpr AreaResampler::PixelLayout kRgbaWords = std::endian::native == std::endian::little
                                                      ? AreaResampler::PixelLayout{4, 0, 1, 2}
                                                      : AreaResampler::PixelLayout{4, 3, 2, 1};

// Compressions whose decoders make each row from the stored bytes as they go; the others decode a strip or
// tile whole into a buffer of their own.
bool DecodesRowByRow(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
      return true;
    default:
      return false;
  }
}

// Sums and products of sizes that may each be as large as a header states; past 2^63 - 1 they stay there,
// more than the memory check lets through.
constexpr std::uint64_t kBeyondAny = INT64_MAX;

std::uint64_t Product(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return product > kBeyondAny ? kBeyondAny : std::uint64_t(product);
}

std::int64_t Total(std::initializer_list<std::uint64_t> sizes) {
  unsigned __int128 total = 0;
  for (const std::uint64_t size : sizes) total += size;
  return total > kBeyondAny ? std::int64_t{kBeyondAny} : std::int64_t(total);
}

LoadError Failure(const TiffFile& file) {
  if (file.FirstError().empty()) return TiffDamaged(QStringLiteral("libtiff cannot decode it"));
  return TiffDamaged(QString::fromUtf8(file.FirstError().c_str()));
}

// How many rows from `top` on need not be read at all: rows stored uncompressed that no made row draws on.
// Compressed rows are always decoded, so that damage anywhere refuses the picture, whichever rows are made.
int RowsToPass(const TiffDirectory& directory, const AreaResampler& resampler, std::uint32_t top) {
  if (directory.compression != COMPRESSION_NONE) return 0;
  return int(std::min<std::int64_t>(resampler.UnneededRowsAhead(), directory.height - top));
}

void Take(const unsigned char* shown_row, AreaResampler& resampler) {
  if (resampler.NeedsNextRow()) {
    resampler.AddRow(shown_row);
  } else {
    resampler.SkipRow();
  }
}

// A picture in strips, a row at a time.
bool ReadStrips(TIFF* tiff, const TiffDirectory& directory, TiffShownRows& shown, AreaResampler& resampler,
                unsigned char* row) {
  for (std::uint32_t y = 0; y < directory.height;) {
    if (const int passed = RowsToPass(directory, resampler, y); passed > 0) {
      resampler.SkipRows(passed);
      y += std::uint32_t(passed);
      continue;
    }
    if (Tiff().TIFFReadScanline(tiff, row, y, 0) < 0) return false;
    if (resampler.NeedsNextRow()) {
      resampler.AddRow(shown.Shown(row));
    } else {
      resampler.SkipRow();  // decoded for its damage, not shown
    }
    ++y;
  }
  return true;
}

// A tiled picture, a row of tiles at a time, put side by side in `band`: tile_height rows of `band_row` bytes.
bool ReadTiles(TIFF* tiff, const TiffDirectory& directory, TiffShownRows& shown, AreaResampler& resampler,
               unsigned char* tile, std::size_t tile_bytes, unsigned char* band, std::size_t band_row) {
  const TiffLibrary& library = Tiff();
  const auto tile_row = std::size_t(library.TIFFTileRowSize64(tiff));
  for (std::uint32_t top = 0; top < directory.height; top += directory.tile_height) {
    const std::uint32_t rows = std::min(directory.tile_height, directory.height - top);
    if (RowsToPass(directory, resampler, top) >= int(rows)) {
      resampler.SkipRows(int(rows));
      continue;
    }
    for (std::uint32_t left = 0, at = 0; left < directory.width; left += directory.tile_width, at += tile_row) {
      if (library.TIFFReadEncodedTile(tiff, library.TIFFComputeTile(tiff, left, top, 0, 0), tile,
                                      tmsize_t(tile_bytes)) < 0) {
        return false;
      }
      for (std::uint32_t y = 0; y < rows; ++y) std::memcpy(band + y * band_row + at, tile + y * tile_row, tile_row);
    }
    for (std::uint32_t y = 0; y < rows; ++y) Take(shown.Shown(band + y * band_row), resampler);
  }
  return true;
}

// libtiff's RGBA interface over the open file, its rows given as stored, never turned.
class RgbaImage {
 public:
  explicit RgbaImage(TIFF* tiff) : begun_(Tiff().TIFFRGBAImageBegin(&image_, tiff, 1, message_) == 1) {
    image_.orientation = ORIENTATION_TOPLEFT;
    image_.req_orientation = ORIENTATION_TOPLEFT;
  }
  ~RgbaImage() {
    if (begun_) Tiff().TIFFRGBAImageEnd(&image_);
  }
  RgbaImage(const RgbaImage&) = delete;
  RgbaImage& operator=(const RgbaImage&) = delete;

  [[nodiscard]] bool IsBegun() const { return begun_; }
  [[nodiscard]] const char* Message() const { return message_; }
  // Rows `top` to `top + rows` into `raster`.
  [[nodiscard]] bool Get(std::uint32_t top, std::uint32_t rows, std::uint32_t* raster) {
    image_.row_offset = int(top);
    image_.col_offset = 0;
    return Tiff().TIFFRGBAImageGet(&image_, raster, image_.width, rows) == 1;
  }

 private:
  TIFFRGBAImage image_{};
  char message_[1024] = {};
  bool begun_;
};

// A picture as libtiff's RGBA interface converts it, a strip or a row of tiles at a time, `band` rows.
bool ReadRgba(RgbaImage& image, const TiffDirectory& directory, AreaResampler& resampler, std::uint32_t* raster,
              std::uint32_t band) {
  for (std::uint32_t top = 0; top < directory.height; top += band) {
    const std::uint32_t rows = std::min(band, directory.height - top);
    if (RowsToPass(directory, resampler, top) >= int(rows)) {
      resampler.SkipRows(int(rows));
      continue;
    }
    if (!image.Get(top, rows, raster)) return false;
    for (std::uint32_t y = 0; y < rows; ++y)
      Take(reinterpret_cast<const unsigned char*>(raster + std::size_t(y) * directory.width), resampler);
  }
  return true;
}

}  // namespace

DecodeOutcome DecodeTiff(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  const TiffLayout layout = ReadTiffLayout(data);
  if (!layout.is_tiff) return TiffDamaged(QStringLiteral("it does not start with a TIFF header"));
  if (layout.ends_early) return TiffTruncated();
  if (LoadTiffLibrary() == nullptr) return MissingTiffLibrary();
  const TiffLibrary& library = Tiff();
  // libtiff allocates nothing for the picture while it reads the directory but the values it lists, which lie
  // in the data; the strips' buffers and the codecs' state are counted below.
  TiffFile file(data, DecodeMemoryLimit());
  TIFF* tiff = file.Handle();
  if (tiff == nullptr) return Failure(file);
  std::variant<TiffDirectory, LoadError> read_directory = ReadTiffDirectory(tiff);
  if (auto* error = std::get_if<LoadError>(&read_directory)) return *error;
  const TiffDirectory& directory = std::get<TiffDirectory>(read_directory);
  if (directory.width > INT_MAX || directory.height > INT_MAX) {
    return *CheckDecodeMemory(directory.width, directory.height, -1);
  }
  // A strip's or a tile's decoded bytes, or 0 when they do not fit in 64 bits, which libtiff reports.
  const std::uint64_t block = directory.tiled ? library.TIFFTileSize64(tiff) : library.TIFFStripSize64(tiff);
  const std::uint64_t scanline = library.TIFFScanlineSize64(tiff);
  if (block == 0 || scanline == 0) return Failure(file);

  const PixelSize size(int(directory.width), int(directory.height));
  const bool shown_rows = directory.reader == TiffDirectory::Reader::kShownRows;
  const std::uint64_t codec =
      Total({Product(2, DecodesRowByRow(directory.compression) ? scanline : block), kCodecState});
  // A strip or tile whose bits libtiff reverses is copied first: never more than the data.
  const std::uint64_t reversed = directory.reversed_bits ? data.size() : 0;
  const std::uint64_t tiles_across = directory.tiled ? (directory.width - 1) / directory.tile_width + 1 : 0;
  const std::uint64_t band_row = Product(tiles_across, library.TIFFTileRowSize64(tiff));
  const std::uint32_t rgba_band = directory.tiled ? directory.tile_height : directory.rows_per_strip;
  std::uint64_t reader = 0;
  if (!shown_rows) {
    // The RGBA rows, and libtiff's buffer of every plane of a strip or tile.
    reader = Total({Product(Product(rgba_band, directory.width), 4), Product(4, block)});
  } else if (directory.tiled) {
    reader = Total({block, Product(directory.tile_height, band_row)});
  } else {
    reader = scanline;
  }
  const AreaResampler::PixelLayout resampled = shown_rows ? TiffShownRows::LayoutOf(directory.samples) : kRgbaWords;
  const std::int64_t shown_bytes = shown_rows ? TiffShownRows::BytesNeeded(directory.samples, size.width()) : 0;
  const DecodeCost cost{size, Total({codec, reversed, reader, std::uint64_t(shown_bytes)}), size, resampled};
  if (auto error = CheckDecodeCost(request, cost)) return *error;
  if (auto error = CheckTiffBlocks(tiff, directory, data.size(), layout.listed_blocks)) return *error;

  AreaResampler resampler(size, directory.upright, request.area, resampled);
  if (!resampler.IsValid()) return OutOfMemory();
  bool read = false;
  try {
    if (shown_rows) {
      TiffShownRows shown(directory.samples, size.width(), directory.red, directory.green, directory.blue);
      if (directory.tiled) {
        std::vector<unsigned char> tile(block);
        std::vector<unsigned char> band(directory.tile_height * band_row);
        read = ReadTiles(tiff, directory, shown, resampler, tile.data(), tile.size(), band.data(), band_row);
      } else {
        std::vector<unsigned char> row(scanline);
        read = ReadStrips(tiff, directory, shown, resampler, row.data());
      }
    } else {
      RgbaImage image(tiff);
      if (!image.IsBegun()) {
        return TiffCannotShow(QString::fromUtf8(image.Message()));
      }
      std::vector<std::uint32_t> raster(std::size_t{rgba_band} * directory.width);
      read = ReadRgba(image, directory, resampler, raster.data(), rgba_band);
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  if (!read) return Failure(file);
  return Decoded(ApplyTransformation(resampler.TakePicture(), directory.upright), UprightSize(size, directory.upright));
}

}  // namespace skyloom::picture
