/*
 * Decodes a mapped picture file straight through TurboJPEG or libpng and returns one byte of the
 * output as a checksum, which ties the result to the decoded pixels. On the PNG path libpng pulls
 * its input through a callback that moves a cursor over the mapping, and its errors jump back to a
 * single function that turns them into false. A failed decode gives -1, which no byte value can
 * equal.
 */
#include "bench/picture/decode_floors.h"

#include <QFile>

#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "bench/picture/mapped_file.h"

namespace skyloom::bench {
namespace {

struct PngSource {
  const uchar* data;
  std::size_t size;
  std::size_t position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // The position never passes the size, so this subtraction cannot wrap. png_error does not
  // return, so the copy runs only when enough bytes remain.
  if (source->size - source->position < count) png_error(png, "unexpected end of data");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

// Kept free of objects with destructors, since libpng leaves it by longjmp.
bool DecodePngRows(png_structp png, png_infop info, std::vector<png_byte>& pixels, bool whole_image) {
  // An error in a libpng call below lands here with a nonzero value. The pixel vector belongs to
  // the caller, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const png_size_t row_bytes = png_get_rowbytes(png, info);
  pixels.resize(whole_image ? row_bytes * height : row_bytes);
  for (png_uint_32 row = 0; row < height; ++row) {
    png_read_row(png, pixels.data() + (whole_image ? row_bytes * row : 0), nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::int64_t DecodeJpegAtScale(const QString& path, int numerator, int denominator) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  tjhandle handle = tjInitDecompress();
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  const auto size = static_cast<unsigned long>(mapped.file.size());
  if (tjDecompressHeader3(handle, mapped.data, size, &width, &height, &subsampling, &colorspace) != 0) {
    tjDestroy(handle);
    return -1;
  }
  const tjscalingfactor factor{numerator, denominator};
  // TJSCALED rounds up: 4001 pixels at 1/8 become 501. The buffer and the decode call must use the
  // same rounded sizes, at 4 bytes per BGRA pixel.
  const int scaled_width = TJSCALED(width, factor);
  const int scaled_height = TJSCALED(height, factor);
  std::vector<unsigned char> pixels(std::size_t(scaled_width) * scaled_height * 4);
  const int result = tjDecompress2(handle, mapped.data, size, pixels.data(), scaled_width, 0, scaled_height, TJPF_BGRA,
                                   TJFLAG_LIMITSCANS);
  tjDestroy(handle);
  return result == 0 ? std::int64_t{pixels[pixels.size() / 2]} : -1;
}

std::int64_t DecodePng(const QString& path, bool whole_image) {
  const MappedFile mapped(path);
  if (mapped.data == nullptr) return -1;
  PngSource source{mapped.data, std::size_t(mapped.file.size()), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, ReadPngBytes);
  std::vector<png_byte> pixels;
  const bool decoded = DecodePngRows(png, info, pixels, whole_image);
  png_destroy_read_struct(&png, &info, nullptr);
  // The last byte belongs to the last row in both modes, because the single row buffer ends up
  // holding that row.
  return decoded && !pixels.empty() ? std::int64_t{pixels.back()} : -1;
}

}  // namespace skyloom::bench
