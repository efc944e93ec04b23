#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/png/png_decoder.h"
#include "picture/formats/png/png_row_filters.h"
#include "picture/formats/png/png_streamed_decoder.h"
#include "tests/picture/formats/png/png_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::PngPicture;

std::span<const unsigned char> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())};
}

// libpng's own reading of a PNG, apart from the program's decoders.
struct PngSource {
  const QByteArray* bytes;
  qsizetype at;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < qsizetype(count)) png_error(png, "the data ends early");
  std::memcpy(out, source->bytes->constData() + source->at, count);
  source->at += qsizetype(count);
}

// Kept free of objects with destructors, since libpng leaves it by longjmp.
bool ReadRowsWithLibpng(png_structp png, png_infop info, std::vector<png_byte>* pixels, int* channels) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_read_update_info(png, info);
  *channels = png_get_channels(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels->resize(row_bytes * height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels->data() + row_bytes * y, nullptr);
  return true;
}

// The PNG's pixels as libpng gives them at 8 bits a channel, put over black: what the streamed decoder
// must give when it resamples the picture to its own size.
QImage LibpngPixels(const QByteArray& png_bytes, int width, int height) {
  PngSource source{&png_bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, ReadFromSource);
  std::vector<png_byte> pixels;
  int channels = 0;
  const bool read = ReadRowsWithLibpng(png, info, &pixels, &channels);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) return {};
  QImage picture(width, height, QImage::Format_RGB32);
  const bool colour = channels >= 3;
  const bool alpha = channels == 2 || channels == 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const png_byte* pixel = pixels.data() + (std::size_t(y) * width + x) * std::size_t(channels);
      const std::uint8_t opacity = alpha ? pixel[channels - 1] : 255;
      const auto shown = [&](int channel) { return OverBlack(pixel[colour ? channel : 0], opacity); };
      picture.setPixel(x, y, qRgb(shown(0), shown(1), shown(2)));
    }
  }
  return picture;
}

std::vector<std::uint16_t> NoiseSamples(std::size_t count, int bit_depth, std::uint32_t seed) {
  std::vector<std::uint16_t> samples(count);
  for (std::uint16_t& sample : samples) {
    seed = seed * 1664525u + 1013904223u;
    sample = std::uint16_t((seed >> 8) & ((1u << bit_depth) - 1));
  }
  return samples;
}

int ChannelsOf(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// PNG files put together byte by byte, so that each fault can be made where it matters.
QByteArray Chunk(const char* type, const QByteArray& contents) {
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(contents.size()), chunk.data());
  chunk += QByteArray(type, 4) + contents;
  QByteArray crc(4, '\0');
  qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4))),
               crc.data());
  return chunk + crc;
}

// `png` with its image data cut into IDAT chunks of at most `most_bytes` each.
QByteArray WithIdatChunksOf(const QByteArray& png, qsizetype most_bytes) {
  QByteArray before;
  QByteArray stream;
  QByteArray after;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    if (png.mid(at + 4, 4) == "IDAT") {
      stream += png.mid(at + 8, length);
    } else {
      (stream.isEmpty() ? before : after) += png.mid(at, 12 + length);
    }
    at += 12 + length;
  }
  QByteArray chunks;
  for (qsizetype at = 0; at < stream.size(); at += most_bytes) chunks += Chunk("IDAT", stream.mid(at, most_bytes));
  return png.left(8) + before + chunks + after;
}

// Each filter worked out by hand on rows of two pixels of two bytes; a first row (no row above) filters
// against zeros.
struct FilterCase {
  const char* name;
  std::vector<unsigned char> row;  // the filter type byte, then the filtered bytes
  std::vector<unsigned char> previous;  // empty for a first row
  std::vector<unsigned char> expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(FilterCase)

class RowFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RowFilterTest, UndoesTheFilter) {
  std::vector<unsigned char> row = GetParam().row;
  const unsigned char* previous = GetParam().previous.empty() ? nullptr : GetParam().previous.data();
  ASSERT_TRUE(UnfilterRow(row.data(), previous, 4, 2));
  EXPECT_EQ(std::vector<unsigned char>(row.begin() + 1, row.end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RowFilterTest,
    ::testing::Values(FilterCase{"None", {0, 1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 4}},
                      // 250 + 10 wraps to 4.
                      FilterCase{"Sub", {1, 250, 2, 10, 200}, {9, 9, 9, 9}, {250, 2, 4, 202}},
                      FilterCase{"Up", {2, 1, 2, 3, 255}, {10, 20, 30, 2}, {11, 22, 33, 1}},
                      FilterCase{"UpFirstRow", {2, 1, 2, 3, 4}, {}, {1, 2, 3, 4}},
                      // (left + above) / 2 rounded down, on the unfiltered left: 7 + (10 + 201) / 2 = 112.
                      FilterCase{"Average", {3, 10, 20, 7, 1}, {1, 3, 201, 255}, {10, 21, 112, 139}},
                      FilterCase{"AverageFirstRow", {3, 10, 21, 7, 1}, {}, {10, 21, 12, 11}},
                      // Left 160, above 50, above left 60: estimate 150, nearest the left. Left 5, above 255,
                      // above left 5: estimate 255, nearest above.
                      FilterCase{"Paeth", {4, 100, 0, 1, 2}, {60, 5, 50, 255}, {160, 5, 161, 1}},
                      // Left 14, above 23, above left 20: estimate 17, as near the left as above left, and the
                      // left wins. Left 23, above 14: as near above as above left, and above wins.
                      FilterCase{"PaethTies", {4, 250, 3, 1, 1}, {20, 20, 23, 14}, {14, 23, 15, 15}},
                      FilterCase{"PaethFirstRow", {4, 100, 0, 1, 2}, {}, {100, 0, 101, 2}}),
    testing::CaseName());

TEST(RowFilterTest, RefusesAnUnknownFilterType) {
  std::vector<unsigned char> row = {5, 1, 2, 3, 4};
  EXPECT_FALSE(UnfilterRow(row.data(), nullptr, 4, 2));
  EXPECT_EQ(row, (std::vector<unsigned char>{5, 1, 2, 3, 4}));
}

// The streamed decoder gives libpng's pixels exactly, in every layout it takes, whichever filter each row
// has: the resampler keeps the picture's own size, so each pixel shows one source pixel. Sub, Average and
// Paeth look one pixel back, so odd widths and one-pixel widths matter; 70 rows of these sizes make three
// blocks between the decoder's threads, the last one short.
struct LayoutCase {
  const char* name;
  int width;
  int height;
  int bit_depth;
  int color_type;
  int filters;
  qsizetype idat_bytes = 0;  // 0 keeps libpng's IDAT chunks
};
SKYLOOM_PRINT_CASE_BY_NAME(LayoutCase)

class StreamedLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StreamedLayoutTest, GivesLibpngsPixels) {
  const LayoutCase& param = GetParam();
  PngPicture picture{param.width, param.height, param.bit_depth, param.color_type, false, {}, {}, {}, param.filters};
  picture.samples = NoiseSamples(std::size_t(param.width) * param.height * ChannelsOf(param.color_type),
                                 param.bit_depth, std::uint32_t(param.width * 7 + param.filters));
  QByteArray png = testing::WritePng(picture);
  if (param.idat_bytes > 0) png = WithIdatChunksOf(png, param.idat_bytes);
  const QImage expected = LibpngPixels(png, param.width, param.height);
  ASSERT_FALSE(expected.isNull());
  const std::optional<Raster> streamed = DecodePngStreamed(Bytes(png), PixelSize(param.width, param.height), 0);
  ASSERT_TRUE(streamed.has_value()) << "the streamed decoder left the picture to libpng";
  EXPECT_EQ(ImageOf(*streamed), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StreamedLayoutTest,
    ::testing::Values(LayoutCase{"Rgb8None", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE},
                      LayoutCase{"Rgb8Sub", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB},
                      LayoutCase{"Rgb8Up", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_UP},
                      LayoutCase{"Rgb8Average", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_AVG},
                      LayoutCase{"Rgb8Paeth", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH},
                      LayoutCase{"Rgb8EveryFilter", 37, 70, 8, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS},
                      LayoutCase{"Rgb8OnePixelWidePaeth", 1, 9, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH},
                      LayoutCase{"Rgb8OneRowAverage", 37, 1, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_AVG},
                      // The zlib header and every later byte in a chunk of its own.
                      LayoutCase{"Rgb8OneByteIdatChunks", 5, 4, 8, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 1},
                      LayoutCase{"Rgba8Paeth", 37, 70, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH},
                      LayoutCase{"Rgba8Average", 3, 70, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_AVG},
                      LayoutCase{"Grey8Sub", 37, 70, 8, PNG_COLOR_TYPE_GRAY, PNG_FILTER_SUB},
                      LayoutCase{"Grey8Paeth", 1, 5, 8, PNG_COLOR_TYPE_GRAY, PNG_FILTER_PAETH},
                      LayoutCase{"GreyAlpha8Average", 3, 70, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_FILTER_AVG},
                      LayoutCase{"GreyAlpha8EveryFilter", 37, 70, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_ALL_FILTERS},
                      LayoutCase{"Grey16Up", 37, 70, 16, PNG_COLOR_TYPE_GRAY, PNG_FILTER_UP},
                      LayoutCase{"GreyAlpha16Paeth", 37, 70, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_FILTER_PAETH},
                      LayoutCase{"Rgb16Average", 37, 70, 16, PNG_COLOR_TYPE_RGB, PNG_FILTER_AVG},
                      LayoutCase{"Rgba16Sub", 37, 70, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_SUB},
                      LayoutCase{"Rgba16Paeth", 5, 70, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH}),
    testing::CaseName());

constexpr int kWidth = 120;  // RGB rows of 361 bytes: repeating one reaches back further than 256 bytes
constexpr int kHeight = 40;
constexpr qsizetype kStride = 1 + 3 * kWidth;

// Rows of noise, Paeth-filtered (any bytes are), each odd row a copy of the one before.
QByteArray FilteredRows(int rows) {
  QByteArray raw;
  const std::vector<std::uint16_t> noise = NoiseSamples(std::size_t(kStride) * rows, 8, 99);
  for (int row = 0; row < rows; ++row) {
    const int source = row - row % 2;
    QByteArray bytes(kStride, '\0');
    for (qsizetype at = 0; at < kStride; ++at) bytes[at] = char(noise[std::size_t(source * kStride + at)]);
    bytes[0] = 4;
    raw += bytes;
  }
  return raw;
}

QByteArray Zlib(const QByteArray& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray stream(qsizetype(size), '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                      uLong(raw.size()), 6),
            Z_OK);
  stream.truncate(qsizetype(size));
  return stream;
}

QByteArray Header(int width, int height) {
  QByteArray header(13, '\0');
  qToBigEndian(quint32(width), header.data());
  qToBigEndian(quint32(height), header.data() + 4);
  header[8] = 8;
  header[9] = 2;  // RGB
  return header;
}

// The parts of a file the faults are made in.
struct PngParts {
  QByteArray header = Header(kWidth, kHeight);
  QByteArray before_data;  // whole chunks between IHDR and the image data
  QByteArray raw = FilteredRows(kHeight);
  std::function<QByteArray(QByteArray)> change_stream = [](QByteArray stream) { return stream; };
  std::function<QByteArray(QByteArray)> change_file = [](QByteArray file) { return file; };
};

QByteArray Assemble(const PngParts& parts) {
  const QByteArray stream = parts.change_stream(Zlib(parts.raw));
  const qsizetype half = stream.size() / 2;
  const QByteArray file = QByteArray("\x89PNG\r\n\x1A\n") + Chunk("IHDR", parts.header) + parts.before_data +
                          Chunk("IDAT", stream.left(half)) + Chunk("IDAT", stream.mid(half)) + Chunk("IEND", {});
  return parts.change_file(file);
}

qsizetype SecondIdat(const QByteArray& file) { return file.lastIndexOf("IDAT") - 4; }

// Whatever the streamed decoder does not take or finds wrong, libpng decodes: the outcome is libpng's, and
// the streamed decoder never gives a picture for a file libpng refuses.
struct FaultCase {
  const char* name;
  std::function<void(PngParts&)> make_fault;
  std::optional<LoadFailure> failure;  // none: the picture loads
  bool streamed;                       // whether the streamed decoder gives the picture itself
};
SKYLOOM_PRINT_CASE_BY_NAME(FaultCase)

class StreamedFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamedFaultTest, OutcomeIsLibpngs) {
  PngParts parts;
  GetParam().make_fault(parts);
  const QByteArray png = Assemble(parts);
  const DecodeOutcome decoded = DecodePng({Bytes(png), 0, {}});
  const DecodeOutcome by_libpng = DecodePng({Bytes(png), 0, {}}, PngDecoders::kLibpngOnly);
  EXPECT_EQ(DecodePngStreamed(Bytes(png), PixelSize(640, 480), 0).has_value(), GetParam().streamed);
  if (!GetParam().failure) {
    ASSERT_TRUE(std::holds_alternative<DecodedPicture>(decoded)) << std::get<LoadError>(decoded).reason.toStdString();
    ASSERT_TRUE(std::holds_alternative<DecodedPicture>(by_libpng));
    EXPECT_EQ(ImageOf(std::get<DecodedPicture>(decoded).area), ImageOf(std::get<DecodedPicture>(by_libpng).area));
    return;
  }
  ASSERT_TRUE(std::holds_alternative<LoadError>(decoded)) << "the damaged file loaded";
  EXPECT_EQ(std::get<LoadError>(decoded).failure, *GetParam().failure)
      << std::get<LoadError>(decoded).reason.toStdString();
  ASSERT_TRUE(std::holds_alternative<LoadError>(by_libpng));
  EXPECT_EQ(std::get<LoadError>(decoded).reason, std::get<LoadError>(by_libpng).reason);
}

void FlipByte(QByteArray& bytes, qsizetype at) { bytes[at] = char(bytes[at] ^ 0x01); }

INSTANTIATE_TEST_SUITE_P(
    Faults, StreamedFaultTest,
    ::testing::Values(
        FaultCase{"Sound", [](PngParts&) {}, std::nullopt, true},
        FaultCase{"BadIdatCrc",
                  [](PngParts& parts) {
                    parts.change_file = [](QByteArray file) {
                      FlipByte(file, SecondIdat(file) - 1);  // the last byte of the first IDAT's CRC
                      return file;
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"BadIhdrCrc",
                  [](PngParts& parts) {
                    parts.change_file = [](QByteArray file) {
                      FlipByte(file, 8 + 8 + 13);
                      return file;
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"BadImageDataByte",
                  [](PngParts& parts) {
                    parts.change_file = [](QByteArray file) {
                      // A byte inside the deflate data, with the chunk's CRC made to match it.
                      const qsizetype idat = SecondIdat(file);
                      const qsizetype length = qFromBigEndian<quint32>(file.constData() + idat);
                      QByteArray contents = file.mid(idat + 8, length);
                      contents[length / 2] = char(~contents[length / 2]);
                      return file.left(idat) + Chunk("IDAT", contents) + file.mid(idat + 12 + length);
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"BadFilterType", [](PngParts& parts) { parts.raw[7 * kStride] = 5; }, LoadFailure::kDamaged, false},
        FaultCase{"DataEndsARowEarly", [](PngParts& parts) { parts.raw.chop(kStride); }, LoadFailure::kDamaged, false},
        FaultCase{"DataEndsAByteEarly", [](PngParts& parts) { parts.raw.chop(1); }, LoadFailure::kDamaged, false},
        // libpng reads no further than the last row.
        FaultCase{"DataRunsARowPast", [](PngParts& parts) { parts.raw += FilteredRows(kHeight + 2).right(kStride); },
                  std::nullopt, false},
        FaultCase{"BadAdler32",
                  [](PngParts& parts) {
                    parts.change_stream = [](QByteArray stream) {
                      FlipByte(stream, stream.size() - 1);
                      return stream;
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"NoAdler32",
                  [](PngParts& parts) {
                    parts.change_stream = [](QByteArray stream) {
                      stream.chop(4);
                      return stream;
                    };
                  },
                  LoadFailure::kDamaged, false},
        // A zlib header that promises a 256-byte window, for data that reaches back 361 bytes.
        FaultCase{"WindowSmallerThanData",
                  [](PngParts& parts) {
                    parts.change_stream = [](QByteArray stream) {
                      stream[0] = char(0x08);
                      stream[1] = char(31 - (0x08 * 256) % 31);
                      return stream;
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"BadZlibHeaderCheck",
                  [](PngParts& parts) {
                    parts.change_stream = [](QByteArray stream) {
                      FlipByte(stream, 1);
                      return stream;
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"ChunkBetweenImageData",
                  [](PngParts& parts) {
                    parts.change_file = [](QByteArray file) {
                      return file.insert(SecondIdat(file), Chunk("tEXt", QByteArray("Comment\0between", 15)));
                    };
                  },
                  LoadFailure::kDamaged, false},
        FaultCase{"EndsInImageData",
                  [](PngParts& parts) {
                    parts.change_file = [](QByteArray file) { return file.left(SecondIdat(file) + 20); };
                  },
                  LoadFailure::kTruncated, false},
        FaultCase{
            "EndsAfterImageData",
            [](PngParts& parts) { parts.change_file = [](QByteArray file) { return file.left(file.size() - 12); }; },
            std::nullopt, true},
        FaultCase{"TextBeforeImageData",
                  [](PngParts& parts) { parts.before_data = Chunk("tEXt", QByteArray("Title\0Sky", 9)); }, std::nullopt,
                  true},
        // libpng warns of a damaged ancillary chunk and goes on without it.
        FaultCase{"BadTextCrc",
                  [](PngParts& parts) {
                    parts.before_data = Chunk("tEXt", QByteArray("Title\0Sky", 9));
                    FlipByte(parts.before_data, parts.before_data.size() - 1);
                  },
                  std::nullopt, false},
        // Longer than libpng holds any chunk: both pass over it unread.
        FaultCase{"LongTextBeforeImageData",
                  [](PngParts& parts) {
                    parts.before_data = Chunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(9 << 20, 'x'));
                  },
                  std::nullopt, true},
        FaultCase{"LongUnknownChunkBeforeImageData",
                  [](PngParts& parts) { parts.before_data = Chunk("quIt", QByteArray(9 << 20, 'x')); }, std::nullopt,
                  true},
        FaultCase{"SuggestedPalette", [](PngParts& parts) { parts.before_data = Chunk("PLTE", QByteArray(6, '\x40')); },
                  std::nullopt, false},
        FaultCase{"UnknownCriticalChunk", [](PngParts& parts) { parts.before_data = Chunk("QQQQ", "x"); },
                  LoadFailure::kDamaged, false},
        FaultCase{"ZeroWidth", [](PngParts& parts) { parts.header = Header(0, kHeight); }, LoadFailure::kDamaged,
                  false},
        FaultCase{"FilterMethodOne", [](PngParts& parts) { parts.header[11] = 1; }, LoadFailure::kDamaged, false}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
