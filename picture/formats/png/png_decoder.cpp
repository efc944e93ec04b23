#include "picture/formats/png/png_decoder.h"

#include <QString>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "picture/limits/memory_budget.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/png/png_layout.h"
#include "picture/formats/png/png_streamed_decoder.h"
#include "picture/libraries/png_library.h"

namespace skyloom::picture {
namespace {

// libpng keeps the current and the previous row of the widest pixel it may produce: 16-bit RGBA.
constexpr std::int64_t kLibpngRowBuffers = 2;
constexpr std::int64_t kWidestPixelBytes = 8;
// The longest chunk libpng may hold whole. Of the chunks it still reads, PLTE and tRNS hold a few hundred
// bytes and the image data is inflated as it comes, so this is far more than any picture needs.
constexpr png_alloc_size_t kLargestHeldChunk = png_alloc_size_t{1} << 20;
// The chunks libpng may keep a list of (text, suggested palettes, unknown ones): none is kept, but a
// count of 0 would mean no limit.
constexpr png_uint_32 kMostHeldChunks = 8;

// What libpng's callbacks leave behind; libpng leaves them by longjmp, so it holds plain data only.
struct PngSession {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
  bool ran_out;
  char message[256];
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* session = static_cast<PngSession*>(Png().png_get_io_ptr(png));
  if (session->size - session->position < count) {
    session->ran_out = true;
    Png().png_error(png, "the data ends early");
  }
  std::memcpy(out, session->data + session->position, count);
  session->position += count;
}

void RecordError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(Png().png_get_error_ptr(png));
  std::strncpy(session->message, message, sizeof session->message - 1);
  session->message[sizeof session->message - 1] = '\0';
  Png().png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The pixels libpng is asked for: 8 bits a channel, grey or RGB, with an alpha byte after them when the
// picture has transparency, which this decoder then puts over black.
struct RowLayout {
  int channels;  // 1 or 3, not counting alpha
  bool has_alpha;
  [[nodiscard]] int BytesPerPixel() const { return channels + (has_alpha ? 1 : 0); }
  [[nodiscard]] AreaResampler::PixelLayout Resampled() const {
    return channels == 1 ? AreaResampler::kGrey : AreaResampler::kRgb;
  }
};

RowLayout RowLayoutOf(const PngLayout& layout) {
  // Palette pictures are expanded to RGB; a tRNS chunk (palette alpha or a colour key) is checked by libpng.
  const bool colour = (layout.color_type & PNG_COLOR_MASK_COLOR) != 0;
  return {colour ? 3 : 1, (layout.color_type & PNG_COLOR_MASK_ALPHA) != 0};
}

// Asks libpng for the pixels of `row_layout`; libpng's scaling of 16-bit channels is round(v x 255 / 65535),
// the ScaleBits rule. Also tells whether a tRNS chunk adds an alpha channel.
bool ReadHeader(png_structp png, png_infop info, RowLayout* row_layout, png_uint_32 width) {
  if (setjmp(JumpBufferOf(png))) return false;
  Png().png_read_info(png, info);
  if (Png().png_get_valid(png, info, PNG_INFO_tRNS) != 0) row_layout->has_alpha = true;
  Png().png_set_expand(png);
  Png().png_set_scale_16(png);
  if (Png().png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) Png().png_set_interlace_handling(png);
  Png().png_read_update_info(png, info);
  return Png().png_get_image_width(png, info) == width &&
         Png().png_get_channels(png, info) == row_layout->BytesPerPixel() &&
         Png().png_get_rowbytes(png, info) == std::size_t{width} * std::size_t(row_layout->BytesPerPixel());
}

// Each pixel over black, packed in place from channels + alpha to channels bytes.
void PutOverBlack(unsigned char* row, png_uint_32 width, int channels) {
  const unsigned char* from = row;
  unsigned char* to = row;
  for (png_uint_32 x = 0; x < width; ++x, from += channels + 1, to += channels) {
    const unsigned char alpha = from[channels];
    for (int channel = 0; channel < channels; ++channel) to[channel] = OverBlack(from[channel], alpha);
  }
}

void AddRow(unsigned char* row, png_uint_32 width, RowLayout row_layout, AreaResampler* resampler) {
  if (row_layout.has_alpha) PutOverBlack(row, width, row_layout.channels);
  resampler->AddRow(row);
}

// Every row through the resampler as libpng gives it.
bool ReadSequentialRows(png_structp png, png_uint_32 width, png_uint_32 height, RowLayout row_layout,
                        unsigned char* row, AreaResampler* resampler) {
  if (setjmp(JumpBufferOf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) {
    Png().png_read_row(png, row, nullptr);
    AddRow(row, width, row_layout, resampler);
  }
  return true;
}

// Every pass of an interlaced picture into `rows`, the whole picture, and then its rows through the resampler.
bool ReadInterlacedRows(png_structp png, png_uint_32 width, png_uint_32 height, RowLayout row_layout,
                        png_bytep* rows, AreaResampler* resampler) {
  if (setjmp(JumpBufferOf(png))) return false;
  Png().png_read_image(png, rows);
  for (png_uint_32 y = 0; y < height; ++y) AddRow(rows[y], width, row_layout, resampler);
  return true;
}

LoadError Truncated() {
  return {LoadFailure::kTruncated, QStringLiteral("The file is truncated: the PNG data ends before the picture does")};
}

LoadError Failure(const PngSession& session) {
  if (session.ran_out) {
    return Truncated();
  }
  return {LoadFailure::kDamaged,
          QStringLiteral("The PNG data is damaged (%1)").arg(QString::fromUtf8(session.message))};
}

// Deflate makes at most 1032 bytes of each byte it holds, so image data shorter than that share of the
// pixels' own bits cannot hold the picture. Telling so before libpng starts spares sizing every row of
// a picture that claims millions of rows over a few bytes of data.
std::optional<LoadError> TooShortImageData(const PngLayout& layout) {
  constexpr std::uint64_t kMostInflatedPerByte = 1032;
  int samples = 0;
  switch (layout.color_type) {
    case PNG_COLOR_TYPE_GRAY: samples = 1; break;
    case PNG_COLOR_TYPE_PALETTE: samples = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: samples = 2; break;
    case PNG_COLOR_TYPE_RGB: samples = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: samples = 4; break;
    default: return std::nullopt;  // libpng names what is wrong with the header
  }
  if (layout.bit_depth < 1 || layout.bit_depth > 16) return std::nullopt;
  const unsigned __int128 pixel_bits = static_cast<unsigned __int128>(layout.width) * layout.height *
                                       static_cast<unsigned>(samples * layout.bit_depth);
  const unsigned __int128 most_inflated =
      (static_cast<unsigned __int128>(layout.image_data_bytes) + 1) * kMostInflatedPerByte;
  if (most_inflated >= pixel_bits / 8) return std::nullopt;
  if (!layout.reaches_end) {
    return Truncated();
  }
  return LoadError{LoadFailure::kDamaged,
                   QStringLiteral("The PNG data is damaged (its image data is far too short for its size)")};
}

// libpng allocates an ancillary chunk at the length it states before reading it, so one that states 2 GB
// in a file of a hundred bytes would take 2 GB. Every chunk libpng knows but this decoder has no use for
// (text, ICC profiles, eXIf, whose orientation ReadPngLayout reads from the data) and every unknown one is
// passed over unread; IHDR, PLTE, tRNS, IDAT and IEND stay libpng's to read.
void SetLimits(png_structp png) {
  Png().png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  Png().png_set_chunk_malloc_max(png, kLargestHeldChunk);
  Png().png_set_chunk_cache_max(png, kMostHeldChunks);
  // The memory check above refuses any row wider than the budget's share for libpng's two row buffers,
  // or any picture with more rows than the resampler has a 4-byte weight for; libpng is told the same.
  const std::int64_t limit = DecodeMemoryLimit();
  Png().png_set_user_limits(
      png, png_uint_32(std::min<std::int64_t>(limit / (kLibpngRowBuffers * kWidestPixelBytes), PNG_UINT_31_MAX)),
      png_uint_32(std::min<std::int64_t>(limit / 4, PNG_UINT_31_MAX)));
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { Png().png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

DecodeOutcome DecodePng(const DecodeRequest& request, PngDecoders decoders) {
  const std::span<const unsigned char> data = request.data;
  const std::int64_t held_bytes = request.held_bytes;
  const PngLayout layout = ReadPngLayout(data);
  if (!layout.has_header) {
    if (data.size() < 33) {
      return Truncated();
    }
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The PNG data is damaged (it has no valid IHDR chunk)")};
  }
  RowLayout row_layout = RowLayoutOf(layout);
  const Transformation upright = ExifTransformation(layout.orientation);
  const PixelSize upright_size =
      UprightSize(PixelSize(static_cast<int>(layout.width), static_cast<int>(layout.height)), upright);
  // A size libpng would refuse is left for it to report; the memory check is for sizes it accepts.
  if (layout.width > 0 && layout.height > 0 && layout.width <= PNG_UINT_31_MAX && layout.height <= PNG_UINT_31_MAX) {
    const PixelSize size(static_cast<int>(layout.width), static_cast<int>(layout.height));
    // A tRNS chunk may add an alpha byte that the colour type does not show.
    const std::int64_t row_bytes = std::int64_t{layout.width} * (row_layout.channels + 1);
    // An interlaced picture is held whole, with a pointer to each row for libpng.
    const std::int64_t rows_held = layout.interlaced ? std::int64_t{layout.height} : 1;
    const std::int64_t row_pointers = layout.interlaced ? std::int64_t{layout.height} * std::int64_t{sizeof(png_bytep)} : 0;
    const std::int64_t libpng_rows = kLibpngRowBuffers * (std::int64_t{layout.width} * kWidestPixelBytes + 1);
    // Either factor beyond the limit puts the product beyond it too, without a product that overflows.
    const std::int64_t rows_bytes = row_bytes > kDecodeMemoryLimit || rows_held > kDecodeMemoryLimit
                                  ? kDecodeMemoryLimit + 1
                                  : rows_held * row_bytes;
    const DecodeCost cost{size, libpng_rows + rows_bytes + row_pointers, size, row_layout.Resampled()};
    if (auto error = CheckDecodeCost(request, cost)) return *error;
  }
  if (const std::optional<LoadError> short_data = TooShortImageData(layout)) return *short_data;

  if (decoders == PngDecoders::kStreamedWhereItCan) {
    if (std::optional<Raster> streamed =
            DecodePngStreamed(data, upright, request.area, held_bytes)) {
      return Decoded(ApplyTransformation(*std::move(streamed), upright), upright_size);
    }
  }

  // libpng is opened only now, for a picture the streamed decoder does not read.
  if (LoadPngLibrary() == nullptr) return MissingPngLibrary();
  PngSession session{data.data(), data.size(), 0, false, {}};
  ReadStructs structs;
  structs.png = Png().png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, RecordError, IgnoreWarning);
  if (structs.png == nullptr) return OutOfMemory();
  structs.info = Png().png_create_info_struct(structs.png);
  if (structs.info == nullptr) return OutOfMemory();
  Png().png_set_read_fn(structs.png, &session, ReadBytes);
  SetLimits(structs.png);
  if (!ReadHeader(structs.png, structs.info, &row_layout, layout.width)) {
    if (session.message[0] == '\0') std::strcpy(session.message, "unsupported pixel layout");
    return Failure(session);
  }

  const png_uint_32 width = layout.width;
  const png_uint_32 height = layout.height;
  const std::size_t row_bytes = std::size_t{width} * std::size_t(row_layout.BytesPerPixel());
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
  try {
    pixels.resize(layout.interlaced ? row_bytes * height : row_bytes);
    if (layout.interlaced) {
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + row_bytes * y;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  AreaResampler resampler(PixelSize(static_cast<int>(width), static_cast<int>(height)), upright, request.area,
                          row_layout.Resampled());
  if (!resampler.IsValid()) return OutOfMemory();
  const bool read = layout.interlaced
                        ? ReadInterlacedRows(structs.png, width, height, row_layout, rows.data(), &resampler)
                        : ReadSequentialRows(structs.png, width, height, row_layout, pixels.data(), &resampler);
  if (!read) return Failure(session);
  // Whatever follows the last row (later chunks, the end marker) does not change the picture.
  return Decoded(ApplyTransformation(resampler.TakePicture(), upright), upright_size);
}

}  // namespace skyloom::picture
