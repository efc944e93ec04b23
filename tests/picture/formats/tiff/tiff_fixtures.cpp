/*
 * Builds TIFF files for tests by having libtiff write them to a temporary folder and reading the
 * bytes back. WriteTiff turns the fixture's settings into tags, then writes tiles or strips,
 * asking PackRow for each row. PackRow calls the given sample function for each value and packs
 * the results at the fixture's bit depth. NoiseSamples supplies such a function, with repeatable
 * noise. Tags must be set before the first pixels are written, and the file must be closed before
 * it is read.
 */
#include "tests/picture/formats/tiff/tiff_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

namespace skyloom::testing {
namespace {

// The samples of one row of `count` pixels from the left edge `left`, as libtiff takes them.
std::vector<unsigned char> PackRow(const TiffFixture& fixture, const TiffSampleValue& value, int y, int left, int count,
                                   int first_sample, int samples) {
  const std::size_t values = std::size_t(count) * std::size_t(samples);
  // The size rounds up to whole bytes: 5 samples of 4 bits are 20 bits, so 3 bytes. The zero fill
  // matters because samples below 8 bits are ORed in.
  std::vector<unsigned char> row((values * std::size_t(fixture.bits) + 7) / 8, 0);
  for (std::size_t index = 0; index < values; ++index) {
    // Columns past the right edge repeat the last one, which fills out edge tiles. With width 10
    // and a tile of 8 starting at 8, x runs 8, 9, 9 and so on.
    const int x = std::min(left + int(index / std::size_t(samples)), fixture.width - 1);
    const double sample = value(x, y, first_sample + int(index % std::size_t(samples)));
    // 16-bit floats go to the integer branch below, so the sample function must return their bit
    // pattern as a number, such as 15360 for 1.0.
    if (fixture.sample_format == SAMPLEFORMAT_IEEEFP && fixture.bits > 16) {
      if (fixture.bits == 32) {
        const float single = float(sample);
        std::memcpy(row.data() + 4 * index, &single, 4);
      } else {
        std::memcpy(row.data() + 8 * index, &sample, 8);
      }
    } else if (fixture.bits == 16) {
      // Stored in the machine's byte order. libtiff swaps the bytes itself when the file's order
      // differs.
      const auto wide = std::uint16_t(sample);
      std::memcpy(row.data() + 2 * index, &wide, 2);
    } else if (fixture.bits == 8) {
      row[index] = static_cast<unsigned char>(sample);
    } else {
      // Packs from the high bits down. At 4 bits, index 3 starts at bit 12, so it goes into byte 1
      // with a shift of 0, the low half. The depth must divide 8, and a sample too large for it
      // would spill into its neighbour.
      const std::size_t bit = index * std::size_t(fixture.bits);
      row[bit / 8] |= static_cast<unsigned char>(unsigned(sample) << (8 - fixture.bits - int(bit % 8)));
    }
  }
  return row;
}

}  // namespace

QByteArray WriteTiff(const TiffFixture& fixture, const TiffSampleValue& value) {
  // The folder is deleted with this object, so the bytes must be read before the function returns.
  QTemporaryDir folder;
  const QByteArray path = folder.filePath("fixture.tif").toLocal8Bit();
  // In libtiff's modes b and l choose big-endian and little-endian order.
  TIFF* tiff = TIFFOpen(path.constData(), fixture.big_endian ? "wb" : "wl");
  if (tiff == nullptr) {
    ADD_FAILURE() << "libtiff cannot write " << path.constData();
    return {};
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(fixture.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(fixture.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(fixture.samples));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(fixture.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, std::uint16_t(fixture.sample_format));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(fixture.photometric));
  // Choosing the compression sets up its codec, which brings tags of its own. The JPEG settings
  // and the predictor must therefore come later.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t(fixture.compression));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
               std::uint16_t(fixture.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
  if (fixture.photometric == PHOTOMETRIC_YCBCR && fixture.compression == COMPRESSION_JPEG) {
    // Lets libtiff convert from RGB to YCbCr, so the sample function gives RGB values.
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (fixture.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
  if (fixture.extra >= 0) {
    // Only the first extra sample gets the fixture's type; any others are 0, unspecified. RGB with
    // 5 samples has 5 - 3 = 2 extras.
    const std::uint16_t extra[8] = {std::uint16_t(fixture.extra)};
    const int colours = fixture.photometric == PHOTOMETRIC_RGB || fixture.photometric == PHOTOMETRIC_YCBCR ? 3
                        : fixture.photometric == PHOTOMETRIC_SEPARATED                                     ? 4
                                                                                                           : 1;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(fixture.samples - colours), extra);
  }
  if (fixture.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, std::uint16_t(fixture.orientation));
  if (fixture.predictor != 0) TIFFSetField(tiff, TIFFTAG_PREDICTOR, std::uint16_t(fixture.predictor));
  if (!fixture.colour_map.empty()) {
    // The map holds all reds, then all greens, then all blues. libtiff reads 2 to the power of the
    // bit depth from each, so 4 bits need 48 values in total.
    const std::size_t entries = fixture.colour_map.size() / 3;
    const std::uint16_t* map = fixture.colour_map.data();
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map, map + entries, map + 2 * entries);
  }
  // Separate RGB planes give 3 planes of 1 sample, interleaved ones 1 plane of 3. In both, plane *
  // samples is the first sample to ask for.
  const int planes = fixture.separate_planes ? fixture.samples : 1;
  const int samples = fixture.separate_planes ? 1 : fixture.samples;
  bool written = true;
  if (fixture.tile > 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, std::uint32_t(fixture.tile));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, std::uint32_t(fixture.tile));
    const auto tile_bytes = std::size_t(TIFFTileSize(tiff));
    for (int plane = 0; plane < planes; ++plane) {
      for (int top = 0; top < fixture.height; top += fixture.tile) {
        for (int left = 0; left < fixture.width; left += fixture.tile) {
          std::vector<unsigned char> tile;
          for (int y = 0; y < fixture.tile; ++y) {
            // Rows below the picture repeat its last row, as PackRow does for columns.
            const std::vector<unsigned char> row = PackRow(fixture, value, std::min(top + y, fixture.height - 1), left,
                                                           fixture.tile, plane * samples, samples);
            tile.insert(tile.end(), row.begin(), row.end());
          }
          // TIFFWriteTile may read a full tile's worth of bytes, so the buffer must have exactly
          // that size.
          tile.resize(tile_bytes);
          // After one failure the && skips the remaining writes.
          written = written && TIFFWriteTile(tiff, tile.data(), std::uint32_t(left), std::uint32_t(top), 0,
                                             std::uint16_t(plane)) >= 0;
        }
      }
    }
  } else {
    // JPEG strips must be a multiple of 16 rows when colour is subsampled 2 x 2, apart from the
    // last strip.
    const std::uint32_t rows = fixture.rows_per_strip > 0                ? std::uint32_t(fixture.rows_per_strip)
                               : fixture.compression == COMPRESSION_JPEG ? 16
                                                                         : TIFFDefaultStripSize(tiff, 0);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    for (int plane = 0; plane < planes; ++plane) {
      for (int y = 0; y < fixture.height; ++y) {
        std::vector<unsigned char> row = PackRow(fixture, value, y, 0, fixture.width, plane * samples, samples);
        written = written && TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), std::uint16_t(plane)) >= 0;
      }
    }
  }
  // Closing writes out pending data and the tag directory, without which the file could not be
  // read back.
  TIFFClose(tiff);
  EXPECT_TRUE(written) << "libtiff could not write every row";
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read back " << path.constData();
    return {};
  }
  return file.readAll();
}

// The noise depends only on position and sample number, so a test can call the function again to
// get the expected values. At 8 bits they run from 0 to 255.
TiffSampleValue NoiseSamples(int bits) {
  return [bits](int x, int y, int sample) {
    std::uint32_t hash =
        std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(sample) * 83492791u;
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    hash ^= hash >> 15;
    // Shifting a 32-bit 1 by 32 is undefined, so depths of 32 and above take the whole hash. A
    // double holds it exactly.
    return double(bits >= 32 ? hash : hash & ((1u << bits) - 1u));
  };
}

}  // namespace skyloom::testing
