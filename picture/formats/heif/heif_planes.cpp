/*
 * Turns the planes of a decoded libheif image into rows of 8-bit RGB. ReadColourPlanes runs once
 * per picture: it has ReadPlane check each plane's size, depth and stride, then settles the
 * conversion, either a YCbCr converter or a lookup table. ConvertRow then does one row per call
 * and relies on those checks without repeating them. The planes only point into the image's
 * memory, so the image must outlive them. Alpha goes separately through AlphaBytes, once per
 * depth, and AlphaAt, once per sample.
 */
#include "picture/formats/heif/heif_planes.h"

#include "picture/libraries/heif_library.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

// When the image has no nclx profile, the defaults of YCbCrEncoding stand.
YCbCrEncoding EncodingOf(const heif_image* image) {
  YCbCrEncoding encoding;
  heif_color_profile_nclx* nclx = nullptr;
  if (Heif().heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx != nullptr) {
    encoding.matrix_coefficients = nclx->matrix_coefficients;
    encoding.full_range = nclx->full_range_flag != 0;
  }
  Heif().heif_nclx_color_profile_free(nclx);
  return encoding;
}

// Every sample value of `bits` bits as 8 bits; a table, so that a row costs a load a sample.
template <typename Rule>
std::vector<std::uint8_t> ByteTable(int bits, Rule rule) {
  std::vector<std::uint8_t> table(std::size_t{1} << bits);
  for (std::uint32_t value = 0; value < table.size(); ++value) table[value] = rule(value);
  return table;
}

// Red, green and blue rows, or grey for all three, interleaved as 8-bit RGB.
template <typename Sample>
void InterleaveRow(const Sample* red, const Sample* green, const Sample* blue, const std::vector<std::uint8_t>& to_byte,
                   int width, uint8_t* rgb) {
  // The table has a power of two entries, so size minus one masks a sample into it: 10 bits give
  // 1024 entries and mask 0x3FF, and a stray 0x0401 reads entry 1 instead of running past the end.
  const std::size_t mask = to_byte.empty() ? 0xFF : to_byte.size() - 1;
  const auto byte = [&](Sample value) {
    return to_byte.empty() ? static_cast<uint8_t>(value) : to_byte[value & mask];
  };
  for (int x = 0; x < width; ++x, rgb += 3) {
    rgb[0] = byte(red[x]);
    rgb[1] = byte(green[x]);
    rgb[2] = byte(blue[x]);
  }
}

}  // namespace

std::optional<Plane> ReadPlane(const heif_image* image, heif_channel channel, int width, int height) {
  if (Heif().heif_image_has_channel(image, channel) == 0) return std::nullopt;
  if (Heif().heif_image_get_width(image, channel) < width || Heif().heif_image_get_height(image, channel) < height) {
    return std::nullopt;
  }
  Plane plane;
  plane.bits = Heif().heif_image_get_bits_per_pixel_range(image, channel);
  const int storage = Heif().heif_image_get_bits_per_pixel(image, channel);
  // Samples of 9 to 16 bits must be stored in 16 bits and smaller ones in 8, because the row code
  // picks its pointer type from the depth alone.
  if (plane.bits < 1 || plane.bits > 16 || storage != (plane.bits > 8 ? 16 : 8)) return std::nullopt;
  int stride = 0;
  plane.samples = Heif().heif_image_get_plane_readonly(image, channel, &stride);
  plane.stride = stride;
  // The stride counts bytes: 100 samples of 10 bits need at least 200. The 64-bit product cannot
  // overflow for a large width.
  if (plane.samples == nullptr || plane.stride < std::int64_t{width} * (plane.bits > 8 ? 2 : 1)) return std::nullopt;
  return plane;
}


std::optional<ColourPlanes> ReadColourPlanes(const heif_image* image, int width, int height) {
  const heif_colorspace colorspace = Heif().heif_image_get_colorspace(image);
  const heif_chroma chroma = Heif().heif_image_get_chroma_format(image);
  ColourPlanes planes;
  // Full range holds for RGB, whose branch leaves this value alone, so RGB never gets the
  // limited-range table.
  YCbCrEncoding encoding{0, true};
  std::optional<Plane> luma;
  std::optional<Plane> cb;
  std::optional<Plane> cr;
  if (colorspace == heif_colorspace_YCbCr &&
      (chroma == heif_chroma_420 || chroma == heif_chroma_422 || chroma == heif_chroma_444)) {
    planes.shift_x = chroma == heif_chroma_444 ? 0 : 1;
    planes.shift_y = chroma == heif_chroma_420 ? 1 : 0;
    // Rounds up so that an odd last column keeps its chroma sample: width 5 at shift 1 gives 3.
    const int chroma_width = (width + planes.shift_x) >> planes.shift_x;
    const int chroma_height = (height + planes.shift_y) >> planes.shift_y;
    planes.kind = ColourPlanes::Kind::kYCbCr;
    luma = ReadPlane(image, heif_channel_Y, width, height);
    cb = ReadPlane(image, heif_channel_Cb, chroma_width, chroma_height);
    cr = ReadPlane(image, heif_channel_Cr, chroma_width, chroma_height);
    encoding = EncodingOf(image);
  } else if (colorspace == heif_colorspace_RGB && chroma == heif_chroma_444) {
    planes.kind = ColourPlanes::Kind::kRgb;
    luma = ReadPlane(image, heif_channel_G, width, height);
    cb = ReadPlane(image, heif_channel_B, width, height);
    cr = ReadPlane(image, heif_channel_R, width, height);
  } else if (colorspace == heif_colorspace_monochrome && chroma == heif_chroma_monochrome) {
    planes.kind = ColourPlanes::Kind::kGrey;
    luma = ReadPlane(image, heif_channel_Y, width, height);
    // All three planes share the grey samples, so the checks below and InterleaveRow need no grey
    // case.
    cb = luma;
    cr = luma;
    // libheif passes grey on as decoded, in the range its profile states.
    encoding.full_range = EncodingOf(image).full_range;
  }
  // An unsupported layout also ends here, its planes never read. Depths must match because one
  // table or converter serves all three planes.
  if (!luma || !cb || !cr || luma->bits != cb->bits || luma->bits != cr->bits || luma->bits < 8) return std::nullopt;
  planes.luma = *luma;
  planes.cb = *cb;
  planes.cr = *cr;
  const int bits = luma->bits;
  if (planes.kind == ColourPlanes::Kind::kYCbCr) {
    const std::optional<YCbCrToRgb> converter = YCbCrToRgb::For(encoding, bits);
    if (!converter) return std::nullopt;
    // Range is tested before depth, so deep limited-range grey is expanded as well as reduced to 8
    // bits. Full-range 8-bit samples leave the table empty.
    planes.converter = *converter;
  } else if (!encoding.full_range) {
    planes.to_byte = ByteTable(bits, [bits](std::uint32_t value) { return LimitedLumaToFull(value, bits); });
  } else if (bits > 8) {
    planes.to_byte = ByteTable(bits, [bits](std::uint32_t value) { return ScaleBits(value, bits); });
  }
  return planes;
}

void ConvertRow(const ColourPlanes& planes, int y, int width, uint8_t* rgb) {
  // At shift 1, rows 4 and 5 both read chroma row 2.
  const std::int64_t chroma_row = y >> planes.shift_y;
  const uint8_t* luma = planes.luma.samples + planes.luma.stride * y;
  const uint8_t* cb = planes.cb.samples + planes.cb.stride * chroma_row;
  const uint8_t* cr = planes.cr.samples + planes.cr.stride * chroma_row;
  const bool deep = planes.luma.bits > 8;
  if (planes.kind == ColourPlanes::Kind::kYCbCr) {
    if (deep) {
      planes.converter.ConvertRow(reinterpret_cast<const uint16_t*>(luma), reinterpret_cast<const uint16_t*>(cb),
                                  reinterpret_cast<const uint16_t*>(cr), width, planes.shift_x, rgb);
    } else {
      planes.converter.ConvertRow(luma, cb, cr, width, planes.shift_x, rgb);
    }
    return;
  }
  if (deep) {
    // Red lies in cr, green in luma and blue in cb, hence this argument order.
    InterleaveRow(reinterpret_cast<const uint16_t*>(cr), reinterpret_cast<const uint16_t*>(luma),
                  reinterpret_cast<const uint16_t*>(cb), planes.to_byte, width, rgb);
  } else {
    InterleaveRow(cr, luma, cb, planes.to_byte, width, rgb);
  }
}

std::vector<std::uint8_t> AlphaBytes(int bits) {
  if (bits <= 8) return {};
  return ByteTable(bits, [bits](std::uint32_t value) { return ScaleBits(value, bits); });
}

// `x` counts samples, not bytes. Above 8 bits, `to_byte` must be built for this plane's depth,
// since its size gives the mask.
int AlphaAt(const Plane& alpha, const std::vector<std::uint8_t>& to_byte, const uint8_t* row, int x) {
  if (alpha.bits <= 8) return row[x];
  return to_byte[reinterpret_cast<const uint16_t*>(row)[x] & (to_byte.size() - 1)];
}

}  // namespace skyloom::picture
