#include "picture/formats/heif/heif_planes.h"

#include "picture/libraries/heif_library.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

// Whether the picture's profile states full range; a picture without one is.
bool FullRangeOf(const heif_image* image) {
  heif_color_profile_nclx* nclx = nullptr;
  bool full_range = true;
  if (Heif().heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx != nullptr) {
    full_range = nclx->full_range_flag != 0;
  }
  Heif().heif_nclx_color_profile_free(nclx);
  return full_range;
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
  if (plane.bits < 1 || plane.bits > 16 || storage != (plane.bits > 8 ? 16 : 8)) return std::nullopt;
  int stride = 0;
  plane.samples = Heif().heif_image_get_plane_readonly(image, channel, &stride);
  plane.stride = stride;
  if (plane.samples == nullptr || plane.stride < std::int64_t{width} * (plane.bits > 8 ? 2 : 1)) return std::nullopt;
  return plane;
}


std::optional<ColourPlanes> ReadColourPlanes(const heif_image* image, int width, int height) {
  const heif_colorspace colorspace = Heif().heif_image_get_colorspace(image);
  const heif_chroma chroma = Heif().heif_image_get_chroma_format(image);
  ColourPlanes planes;
  bool full_range = true;
  std::optional<Plane> green;
  std::optional<Plane> blue;
  std::optional<Plane> red;
  if (colorspace == heif_colorspace_RGB && chroma == heif_chroma_444) {
    planes.kind = ColourPlanes::Kind::kRgb;
    green = ReadPlane(image, heif_channel_G, width, height);
    blue = ReadPlane(image, heif_channel_B, width, height);
    red = ReadPlane(image, heif_channel_R, width, height);
  } else if (colorspace == heif_colorspace_monochrome && chroma == heif_chroma_monochrome) {
    planes.kind = ColourPlanes::Kind::kGrey;
    green = ReadPlane(image, heif_channel_Y, width, height);
    blue = green;
    red = green;
    // libheif passes grey on as decoded, in the range its profile states.
    full_range = FullRangeOf(image);
  }
  if (!green || !blue || !red || green->bits != blue->bits || green->bits != red->bits || green->bits < 8) {
    return std::nullopt;
  }
  planes.green = *green;
  planes.blue = *blue;
  planes.red = *red;
  const int bits = green->bits;
  if (!full_range) {
    planes.to_byte = ByteTable(bits, [bits](std::uint32_t value) { return LimitedLumaToFull(value, bits); });
  } else if (bits > 8) {
    planes.to_byte = ByteTable(bits, [bits](std::uint32_t value) { return ScaleBits(value, bits); });
  }
  return planes;
}

void ConvertRow(const ColourPlanes& planes, int y, int width, uint8_t* rgb) {
  const uint8_t* green = planes.green.samples + planes.green.stride * y;
  const uint8_t* blue = planes.blue.samples + planes.blue.stride * y;
  const uint8_t* red = planes.red.samples + planes.red.stride * y;
  if (planes.green.bits > 8) {
    InterleaveRow(reinterpret_cast<const uint16_t*>(red), reinterpret_cast<const uint16_t*>(green),
                  reinterpret_cast<const uint16_t*>(blue), planes.to_byte, width, rgb);
  } else {
    InterleaveRow(red, green, blue, planes.to_byte, width, rgb);
  }
}

std::vector<std::uint8_t> AlphaBytes(int bits) {
  if (bits <= 8) return {};
  return ByteTable(bits, [bits](std::uint32_t value) { return ScaleBits(value, bits); });
}

int AlphaAt(const Plane& alpha, const std::vector<std::uint8_t>& to_byte, const uint8_t* row, int x) {
  if (alpha.bits <= 8) return row[x];
  return to_byte[reinterpret_cast<const uint16_t*>(row)[x] & (to_byte.size() - 1)];
}

}  // namespace skyloom::picture
