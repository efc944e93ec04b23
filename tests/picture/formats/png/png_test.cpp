#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/png/png_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::FixtureFolder;
using testing::PngPicture;

using testing::Describe;

LoadResult Load(const QByteArray& png) {
  FixtureFolder folder;
  return LoadPicture(folder.Write("picture.png", png));
}

// A 640 x 480 picture in four vertical bands, each pixel of a band made of `bands[band]`'s samples, so
// that the area picture shows it pixel for pixel.
PngPicture Bands(int bit_depth, int color_type, bool interlaced, const std::vector<std::vector<std::uint16_t>>& bands) {
  PngPicture picture{640, 480, bit_depth, color_type, interlaced, {}, {}, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::vector<std::uint16_t>& pixel = bands[std::size_t(x / 160)];
      picture.samples.insert(picture.samples.end(), pixel.begin(), pixel.end());
    }
  }
  return picture;
}

// Every layout gives exactly the colours worked out by the two rules: each channel scaled to 8 bits by
// round(v x 255 / (2^bits - 1)), then put over black by round(c x a / 255).
struct PixelCase {
  const char* name;
  PngPicture picture;
  QRgb expected[4];  // at the centre of each band
};
SKYLOOM_PRINT_CASE_BY_NAME(PixelCase)

class PngPixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PngPixelTest, BandsHaveTheirWorkedOutColours) {
  const LoadResult result = Load(testing::WritePng(GetParam().picture));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  for (int band = 0; band < 4; ++band) {
    EXPECT_EQ(ImageOf(result.picture).pixel(80 + 160 * band, 240), GetParam().expected[band]) << "band " << band;
  }
}

// 0x10F0 is 16.87 in 8 bits, 17 rounded where dropping the low byte gives 16. Put over black after
// rounding, 0x8080 at alpha 0x3CF0 (61) is 31; composited in 16 bits first it would be 30.
const std::vector<std::vector<std::uint16_t>> kRgba16Bands = {{0x10F0, 0x8080, 0xE0F0, 0xFFFF},
                                                              {0x10F0, 0x9999, 0x4567, 0x8000},
                                                              {0x8080, 0x9999, 0xE0F0, 0x3CF0},
                                                              {0xFFFF, 0xFFFF, 0xFFFF, 0x0000}};
constexpr QRgb kRgba16Expected[4] = {0xFF1180E0, 0xFF094D23, 0xFF1F2536, 0xFF000000};

PngPicture ColourKeyed(bool interlaced) {
  PngPicture picture = Bands(16, PNG_COLOR_TYPE_RGB, interlaced,
                             {{0x1234, 0x5678, 0x9ABC}, {0x1234, 0x5678, 0x9ABD}, {0x10F0, 0x8080, 0xE0F0},
                              {0xFFFF, 0x0000, 0x8000}});
  picture.colour_key = std::vector<std::uint16_t>{0x1234, 0x5678, 0x9ABC};
  return picture;
}

PngPicture TranslucentPalette() {
  PngPicture picture = Bands(2, PNG_COLOR_TYPE_PALETTE, false, {{0}, {1}, {2}, {3}});
  picture.palette = {qRgba(152, 200, 255, 229), qRgba(200, 10, 255, 128), qRgba(255, 255, 255, 0), qRgba(1, 2, 3, 255)};
  return picture;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngPixelTest,
    ::testing::Values(
        PixelCase{"Rgba16", Bands(16, PNG_COLOR_TYPE_RGB_ALPHA, false, kRgba16Bands),
                  {kRgba16Expected[0], kRgba16Expected[1], kRgba16Expected[2], kRgba16Expected[3]}},
        PixelCase{"Rgba16Interlaced", Bands(16, PNG_COLOR_TYPE_RGB_ALPHA, true, kRgba16Bands),
                  {kRgba16Expected[0], kRgba16Expected[1], kRgba16Expected[2], kRgba16Expected[3]}},
        // The key colour alone is transparent; one step away from it is opaque.
        PixelCase{"Rgb16ColourKeyInterlaced", ColourKeyed(true), {0xFF000000, 0xFF12569A, 0xFF1180E0, 0xFFFF0080}},
        PixelCase{"Rgb16ColourKey", ColourKeyed(false), {0xFF000000, 0xFF12569A, 0xFF1180E0, 0xFFFF0080}},
        // 152 at alpha 229 is 136.502: 137, where Qt's premultiplication gives 136.
        PixelCase{"TwoBitPaletteWithAlpha", TranslucentPalette(), {0xFF89B4E5, 0xFF640580, 0xFF000000, 0xFF010203}},
        PixelCase{"GreyWithAlpha", Bands(8, PNG_COLOR_TYPE_GRAY_ALPHA, true, {{152, 229}, {255, 128}, {10, 0}, {77, 255}}),
                  {0xFF898989, 0xFF808080, 0xFF000000, 0xFF4D4D4D}},
        PixelCase{"TwoBitGrey", Bands(2, PNG_COLOR_TYPE_GRAY, false, {{0}, {1}, {2}, {3}}),
                  {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        PixelCase{"Grey16", Bands(16, PNG_COLOR_TYPE_GRAY, true, {{0x10F0}, {0x8080}, {0x7F7F}, {0xFFFF}}),
                  {0xFF111111, 0xFF808080, 0xFF7F7F7F, 0xFFFFFFFF}}),
    testing::CaseName());

PngPicture Rgba16Noise(bool interlaced) {
  PngPicture picture{200, 150, 16, PNG_COLOR_TYPE_RGB_ALPHA, interlaced, {}, {}, {}};
  std::uint32_t state = 2024;
  for (int index = 0; index < 200 * 150 * 4; ++index) {
    state = state * 1664525u + 1013904223u;
    picture.samples.push_back(std::uint16_t(state >> 16));
  }
  return picture;
}

TEST(PngDecodeTest, InterlacedAndSequentialRowsGiveTheSamePicture) {
  const LoadResult sequential = Load(testing::WritePng(Rgba16Noise(false)));
  const LoadResult interlaced = Load(testing::WritePng(Rgba16Noise(true)));
  ASSERT_TRUE(sequential.IsLoaded()) << Describe(sequential);
  ASSERT_TRUE(interlaced.IsLoaded()) << Describe(interlaced);
  EXPECT_EQ(interlaced.picture, sequential.picture);
}

// A phone's picture stored sideways, with an eXIf chunk that says so, before or after the image data.
// Stored quadrants: A top left, B top right, C bottom left, D bottom right.
struct OrientationCase {
  const char* name;
  int orientation;
  bool big_endian;
  const char* before;  // the chunk the eXIf chunk is put in front of
  bool interlaced;
  bool with_jpeg_prefix;  // "Exif\0\0" in front of the TIFF block, as some writers leave it
  int stored_width;
  int stored_height;
  const char* upright;  // quadrants after turning: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(OrientationCase)

class PngOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

using testing::QuadrantColor;

PngPicture Quadrants(int width, int height, bool interlaced) {
  PngPicture picture{width, height, 8, PNG_COLOR_TYPE_RGB, interlaced, {}, {}, {}};
  const QImage image = testing::QuadrantImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = image.pixel(x, y);
      picture.samples.insert(picture.samples.end(),
                             {std::uint16_t(qRed(pixel)), std::uint16_t(qGreen(pixel)), std::uint16_t(qBlue(pixel))});
    }
  }
  return picture;
}

TEST_P(PngOrientationTest, PictureComesOutUpright) {
  const OrientationCase& param = GetParam();
  QByteArray exif = testing::ExifBlock(param.orientation, param.big_endian);
  if (param.with_jpeg_prefix) exif.prepend(QByteArray("Exif\0\0", 6));
  const QByteArray png =
      testing::WithChunk(testing::WritePng(Quadrants(param.stored_width, param.stored_height, param.interlaced)),
                         "eXIf", exif, param.before);
  const LoadResult result = Load(png);
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  const QPoint centres[] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    EXPECT_EQ(ImageOf(result.picture).pixel(centres[quadrant]), QuadrantColor(param.upright[quadrant]))
        << "quadrant " << quadrant << " should be " << param.upright[quadrant];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, PngOrientationTest,
    ::testing::Values(OrientationCase{"QuarterClockwiseBeforeData", 6, true, "IDAT", false, false, 48, 64, "CADB"},
                      OrientationCase{"QuarterClockwiseAfterData", 6, false, "IEND", false, false, 48, 64, "CADB"},
                      OrientationCase{"QuarterAnticlockwiseInterlacedAfterData", 8, true, "IEND", true, false, 48, 64,
                                      "BDAC"},
                      OrientationCase{"HalfTurnInterlacedBeforeData", 3, false, "IDAT", true, false, 64, 48, "DCBA"},
                      OrientationCase{"MirroredWithJpegPrefix", 2, true, "IDAT", false, true, 64, 48, "BADC"},
                      OrientationCase{"Upright", 1, true, "IEND", false, false, 64, 48, "ABCD"}),
    testing::CaseName());

// The header's size is checked against the memory limit before libpng reads the header and allocates its
// rows, and before the resampler lays out its tables: 2147483647 pixels of 8 bytes in each of libpng's two
// row buffers, or a table entry for each of 2147483647 rows; an interlaced picture is held whole, so its
// rows count, not one of them. The load runs in a child process whose address space is limited to 768 MiB
// more than it has, so an allocation made before the check would fail there and give another reason or
// end the child. AddressSanitizer reserves far more address space than that, so the sanitized build
// checks the reason only.
struct HugeHeaderCase {
  const char* name;
  QByteArray (*make)();
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(HugeHeaderCase)

class HugeHeaderTest : public ::testing::TestWithParam<HugeHeaderCase> {};

QByteArray WithSize(std::uint32_t width, std::uint32_t height) {
  QByteArray png = testing::WritePng(Bands(8, PNG_COLOR_TYPE_GRAY, false, {{0}, {0}, {0}, {0}}));
  QByteArray header(13, '\0');
  qToBigEndian(width, header.data());
  qToBigEndian(height, header.data() + 4);
  header[8] = 8;  // bit depth; colour type, compression, filter and interlace stay 0
  const qsizetype ihdr = png.indexOf("IHDR") - 4;
  return png.left(ihdr) +
         testing::WithChunk(png.mid(ihdr + 25).prepend(png.left(8)), "IHDR", header, "IDAT").mid(8);
}

QByteArray PngChunk(const char* type, const QByteArray& contents) {
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(contents.size()), chunk.data());
  chunk += QByteArray(type, 4) + contents;
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                          uInt(chunk.size() - 4));
  QByteArray trailer(4, '\0');
  qToBigEndian(quint32(crc), trailer.data());
  return chunk + trailer;
}

// A black 1-bit grey interlaced picture of 32768 x 17000, its seven passes' rows all there: 68 KB of
// image data for 557 million pixels, which libpng would hold at a byte each.
QByteArray InterlacedOneBitPicture() {
  constexpr std::uint32_t kWidth = 32768;
  constexpr std::uint32_t kHeight = 17000;
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t raw_bytes = 0;
  for (const Pass& pass : kPasses) {
    const std::uint64_t columns = (kWidth - pass.x0 + pass.dx - 1) / pass.dx;
    const std::uint64_t rows = (kHeight - pass.y0 + pass.dy - 1) / pass.dy;
    if (columns > 0) raw_bytes += rows * (1 + (columns + 7) / 8);
  }
  QByteArray raw(qsizetype(raw_bytes), '\0');  // filter type 0 and black pixels throughout
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray stream(qsizetype(size), '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 9),
            Z_OK);
  stream.truncate(qsizetype(size));
  QByteArray header(13, '\0');
  qToBigEndian(kWidth, header.data());
  qToBigEndian(kHeight, header.data() + 4);
  header[8] = 1;   // bit depth
  header[12] = 1;  // Adam7
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", stream) +
         PngChunk("IEND", {});
}

TEST_P(HugeHeaderTest, IsRefusedBeforeAnythingIsSized) {
  FixtureFolder folder;
  const QString path = folder.Write("huge.png", GetParam().make());
  const std::string expected = GetParam().reason;
#if defined(__SANITIZE_ADDRESS__)
  const LoadResult result = LoadPicture(path);
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->reason.toStdString(), expected);
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{768} << 20);
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(3);
    const LoadResult result = LoadPicture(path);
    _exit(!result.IsLoaded() && result.error->reason.toStdString() == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another reason, 3: the limit could not be set";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeHeaderTest,
    ::testing::Values(HugeHeaderCase{"Wide", [] { return WithSize(2147483647, 1); },
                                     "The picture is too large: decoding its 2147483647 x 1 pixels would need more "
                                     "than the 1024 MiB of memory allowed"},
                      HugeHeaderCase{"Tall", [] { return WithSize(1, 2147483647); },
                                     "The picture is too large: decoding its 1 x 2147483647 pixels would need more "
                                     "than the 1024 MiB of memory allowed"},
                      HugeHeaderCase{"InterlacedOneBit", InterlacedOneBitPicture,
                                     "The picture is too large: decoding its 32768 x 17000 pixels would need more "
                                     "than the 1024 MiB of memory allowed"}),
    testing::CaseName());

// A chunk libpng has no use for here, stating 1 GB in a file that ends a few bytes later: libpng would
// allocate and clear the whole length before finding the data missing. Loaded in a child process, whose
// peak resident memory above what it started with (this process's, a sanitized build's shadow memory
// included) then shows any such allocation; a few dozen MB are the loader's own.
long ResidentKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kibibytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld", &kibibytes) == 1) break;
  }
  std::fclose(status);
  return kibibytes;
}

struct StatedChunkCase {
  const char* name;
  const char* type;
  const char* start;  // the chunk's first bytes, as a writer would begin it
};
SKYLOOM_PRINT_CASE_BY_NAME(StatedChunkCase)

class StatedChunkTest : public ::testing::TestWithParam<StatedChunkCase> {};

TEST_P(StatedChunkTest, IsNotAllocatedAtItsStatedLength) {
  constexpr quint32 kStated = 1u << 30;
  constexpr long kMostResidentKib = 256 << 10;
  QByteArray header(13, '\0');
  qToBigEndian(quint32(1), header.data());
  qToBigEndian(quint32(1), header.data() + 4);
  header[8] = 8;
  QByteArray stated(8, '\0');
  qToBigEndian(kStated, stated.data());
  stated.replace(4, 4, GetParam().type);
  // One black pixel's image data, which the file never reaches.
  const QByteArray pixel("\x78\x9C\x63\x68\x00\x00\x00\x82\x00\x81", 10);
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + stated +
                         QByteArray(GetParam().start) + PngChunk("IDAT", pixel) + PngChunk("IEND", {});
  FixtureFolder folder;
  const QString path = folder.Write("stated.png", png);
  const long resident_before = ResidentKib();
  ASSERT_GT(resident_before, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const LoadResult result = LoadPicture(path);
    _exit(!result.IsLoaded() && result.error->failure == LoadFailure::kTruncated ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused as cut short";
  EXPECT_LT(usage.ru_maxrss - resident_before, kMostResidentKib) << "KiB more at the peak than at the start";
}

INSTANTIATE_TEST_SUITE_P(Chunks, StatedChunkTest,
                         ::testing::Values(StatedChunkCase{"Text", "tEXt", "Title"},
                                           StatedChunkCase{"CompressedText", "zTXt", "Title"},
                                           StatedChunkCase{"InternationalText", "iTXt", "Title"},
                                           StatedChunkCase{"ColourProfile", "iCCP", "sRGB"},
                                           StatedChunkCase{"Exif", "eXIf", "MM"},
                                           StatedChunkCase{"Unknown", "quIt", "x"}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
