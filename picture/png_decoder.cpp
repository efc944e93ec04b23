#include "picture/png_decoder.h"

#include <QString>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "picture/area_resampler.h"
#include "picture/decode_limit.h"

namespace skyloom::picture {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kInterlaceOffset = 28;  // signature, IHDR length and type, then 12 bytes into IHDR

// What libpng's callbacks leave behind; libpng leaves them by longjmp, so it holds plain data only.
struct PngSession {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
  bool ran_out;
  char message[256];
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  if (session->size - session->position < count) {
    session->ran_out = true;
    png_error(png, "the data ends early");
  }
  std::memcpy(out, session->data + session->position, count);
  session->position += count;
}

void RecordError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::strncpy(session->message, message, sizeof session->message - 1);
  session->message[sizeof session->message - 1] = '\0';
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit pixels: grey or RGB bytes when the picture is opaque, the 32-bit QImage layout
// when it has transparency, which is premultiplied on the way.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, bool* has_alpha,
                AreaResampler::PixelLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int color_type = png_get_color_type(png, info);
  *has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_scale_16(png);
  if (*has_alpha) {
    png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
      png_set_bgr(png);
    } else {
      png_set_swap_alpha(png);
    }
    *layout = AreaResampler::kQRgb;
  } else {
    *layout = (color_type & PNG_COLOR_MASK_COLOR) != 0 ? AreaResampler::kRgb : AreaResampler::kGrey;
  }
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return png_get_rowbytes(png, info) == std::size_t{*width} * std::size_t(layout->bytes_per_pixel);
}

// Every row through the resampler, premultiplied first when the picture has transparency.
bool ReadRows(png_structp png, png_uint_32 height, bool has_alpha, unsigned char* row, AreaResampler* resampler,
              int width) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    if (has_alpha) {
      auto* pixels = reinterpret_cast<QRgb*>(row);
      for (int x = 0; x < width; ++x) pixels[x] = qPremultiply(pixels[x]);
    }
    resampler->AddRow(row);
  }
  return true;
}

LoadError Failure(const PngSession& session) {
  if (session.ran_out) {
    return {LoadFailure::kTruncated,
            QStringLiteral("The file is truncated: the PNG data ends before the picture does")};
  }
  return {LoadFailure::kDamaged,
          QStringLiteral("The PNG data is damaged (%1)").arg(QString::fromUtf8(session.message))};
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

bool IsSequentialPng(std::span<const unsigned char> data) {
  return data.size() > kInterlaceOffset && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0 &&
         std::memcmp(data.data() + 12, "IHDR", 4) == 0 && data[kInterlaceOffset] == 0;
}

std::variant<QImage, LoadError> DecodePng(std::span<const unsigned char> data, qint64 held_bytes) {
  PngSession session{data.data(), data.size(), 0, false, {}};
  ReadStructs structs;
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, RecordError, IgnoreWarning);
  if (structs.png == nullptr) return OutOfMemory();
  structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) return OutOfMemory();
  png_set_read_fn(structs.png, &session, ReadBytes);
  // The picture's size is limited by memory alone, checked below.
  png_set_user_limits(structs.png, 0x7FFFFFFF, 0x7FFFFFFF);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool has_alpha = false;
  AreaResampler::PixelLayout layout = AreaResampler::kQRgb;
  if (!ReadHeader(structs.png, structs.info, &width, &height, &has_alpha, &layout)) {
    if (session.message[0] == '\0') std::strcpy(session.message, "unsupported pixel layout");
    return Failure(session);
  }
  const QSize size(static_cast<int>(width), static_cast<int>(height));
  const QSize area(kAreaWidth, kAreaHeight);
  const qint64 row_bytes = qint64{width} * layout.bytes_per_pixel;
  // libpng keeps the current and the previous row, and this decoder one more.
  if (auto error = CheckDecodeMemory(
          size, held_bytes + 3 * row_bytes + AreaResampler::BytesNeeded(size, area, layout) + kUprightBytes)) {
    return *error;
  }
  // QRgb elements keep the row aligned for the 32-bit layout.
  std::vector<QRgb> row;
  try {
    row.resize((std::size_t(row_bytes) + 3) / 4);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  AreaResampler resampler(size, area, layout);
  if (!resampler.IsValid()) return OutOfMemory();
  if (!ReadRows(structs.png, height, has_alpha, reinterpret_cast<unsigned char*>(row.data()), &resampler,
                static_cast<int>(width))) {
    return Failure(session);
  }
  // Whatever follows the last row (later chunks, the end marker) does not change the picture.
  return resampler.TakePicture();
}

}  // namespace skyloom::picture
