/*
 * Checks the planes of a decoded libheif image once, then turns them into 8-bit RGB row by row.
 * ReadColourPlanes maps each accepted layout onto three planes through ReadPlane and picks a
 * converter, and ConvertRow relies on those checks and makes none of its own. The planes point
 * into the image's memory, so the image must outlive them.
 */
#include "picture/heif_planes.h"

#include "picture/heif_library.h"

namespace skyloom::picture {
namespace {

// Without a colour profile in the image, the defaults of YCbCrEncoding stand.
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

}  // namespace

std::optional<Plane> ReadPlane(const heif_image* image, heif_channel channel, int width, int height) {
  if (Heif().heif_image_has_channel(image, channel) == 0) return std::nullopt;
  if (Heif().heif_image_get_width(image, channel) < width || Heif().heif_image_get_height(image, channel) < height) {
    return std::nullopt;
  }
  Plane plane;
  plane.bits = Heif().heif_image_get_bits_per_pixel_range(image, channel);
  const int storage = Heif().heif_image_get_bits_per_pixel(image, channel);
  // Samples above 8 bits must be stored in 16, others in 8, because the row code reads them as
  // uint16_t or uint8_t.
  if (plane.bits < 1 || plane.bits > 16 || storage != (plane.bits > 8 ? 16 : 8)) return std::nullopt;
  int stride = 0;
  plane.samples = Heif().heif_image_get_plane_readonly(image, channel, &stride);
  plane.stride = stride;
  // The stride counts bytes: a 10-bit row 4000 samples wide needs at least 8000.
  if (plane.samples == nullptr || plane.stride < qint64{width} * (plane.bits > 8 ? 2 : 1)) return std::nullopt;
  return plane;
}


std::optional<ColourPlanes> ReadColourPlanes(const heif_image* image, int width, int height) {
  const heif_colorspace colorspace = Heif().heif_image_get_colorspace(image);
  const heif_chroma chroma = Heif().heif_image_get_chroma_format(image);
  ColourPlanes planes;
  // Stays in force for RGB and monochrome; the YCbCr branch replaces it.
  YCbCrEncoding encoding{0, true};
  std::optional<Plane> luma;
  std::optional<Plane> cb;
  std::optional<Plane> cr;
  if (colorspace == heif_colorspace_YCbCr &&
      (chroma == heif_chroma_420 || chroma == heif_chroma_422 || chroma == heif_chroma_444)) {
    planes.shift_x = chroma == heif_chroma_444 ? 0 : 1;
    planes.shift_y = chroma == heif_chroma_420 ? 1 : 0;
    // Rounds up, so an odd last column keeps its chroma: width 5 gives (5 + 1) >> 1 = 3 samples
    // when halved.
    const int chroma_width = (width + planes.shift_x) >> planes.shift_x;
    const int chroma_height = (height + planes.shift_y) >> planes.shift_y;
    luma = ReadPlane(image, heif_channel_Y, width, height);
    cb = ReadPlane(image, heif_channel_Cb, chroma_width, chroma_height);
    cr = ReadPlane(image, heif_channel_Cr, chroma_width, chroma_height);
    encoding = EncodingOf(image);
  } else if (colorspace == heif_colorspace_RGB && chroma == heif_chroma_444) {
    luma = ReadPlane(image, heif_channel_G, width, height);
    cb = ReadPlane(image, heif_channel_B, width, height);
    cr = ReadPlane(image, heif_channel_R, width, height);
  } else if (colorspace == heif_colorspace_monochrome && chroma == heif_chroma_monochrome) {
    luma = ReadPlane(image, heif_channel_Y, width, height);
    // Grey shares one plane three times, and the shifts stay 0 so that all three are read at the
    // same position.
    cb = luma;
    cr = luma;
  }
  // ConvertRow picks the sample type from luma's depth alone, so the three depths must agree.
  if (!luma || !cb || !cr || luma->bits != cb->bits || luma->bits != cr->bits || luma->bits < 8) return std::nullopt;
  const std::optional<YCbCrToRgb> converter = YCbCrToRgb::For(encoding, luma->bits);
  if (!converter) return std::nullopt;
  planes.luma = *luma;
  planes.cb = *cb;
  planes.cr = *cr;
  planes.converter = *converter;
  return planes;
}

void ConvertRow(const ColourPlanes& planes, int y, int width, uint8_t* rgb) {
  // With shift_y 1, rows 4 and 5 both read chroma row 2.
  const qint64 chroma_row = y >> planes.shift_y;
  const uint8_t* luma = planes.luma.samples + planes.luma.stride * y;
  const uint8_t* cb = planes.cb.samples + planes.cb.stride * chroma_row;
  const uint8_t* cr = planes.cr.samples + planes.cr.stride * chroma_row;
  if (planes.luma.bits > 8) {
    planes.converter.ConvertRow(reinterpret_cast<const uint16_t*>(luma), reinterpret_cast<const uint16_t*>(cb),
                                reinterpret_cast<const uint16_t*>(cr), width, planes.shift_x, rgb);
  } else {
    planes.converter.ConvertRow(luma, cb, cr, width, planes.shift_x, rgb);
  }
}

int AlphaAt(const Plane& alpha, const uint8_t* row, int x) {
  if (alpha.bits <= 8) return row[x];
  // Drops the low bits: at 10 bits, 1023 >> 2 gives 255.
  return reinterpret_cast<const uint16_t*>(row)[x] >> (alpha.bits - 8);
}

}  // namespace skyloom::picture
