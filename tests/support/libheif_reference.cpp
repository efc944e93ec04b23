/*
 * Decodes a HEIF held in memory through libheif and turns its planes into one 8-bit RGB image,
 * which FitToArea then fits. The coded chroma is read first, because it decides whether libheif is
 * asked for a single grey plane or for three colour planes. Samples keep their coded depth until
 * the pixel loop, where the picture pipeline's own rules reduce them. A failed decoding step
 * leaves the image null, and the libheif objects are released on that path too.
 */
#include "tests/support/libheif_reference.h"

#include <libheif/heif.h>

#include <cstdint>
#include <span>

#include "picture/formats/heif/heif_coded_chroma.h"
#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::testing {
namespace {

// The stride counts bytes, so the row is found before the cast to 16-bit samples. The test uses
// the storage size: a 10-bit sample occupies 16 bits here, while the range query used for scaling
// gives 10.
int SampleAt(const heif_image* image, heif_channel channel, int x, int y) {
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
  const std::uint8_t* row = plane + std::ptrdiff_t{stride} * y;
  return heif_image_get_bits_per_pixel(image, channel) > 8 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
}

// A picture without an nclx profile counts as full range.
bool FullRange(const heif_image* image) {
  heif_color_profile_nclx* nclx = nullptr;
  bool full = true;
  if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx != nullptr) {
    full = nclx->full_range_flag != 0;
  }
  heif_nclx_color_profile_free(nclx);
  return full;
}

}  // namespace

QImage LibheifAreaPicture(const QByteArray& file, picture::Fit fit) {
  const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(file.constData()),
                                            std::size_t(file.size()));
  const bool grey = picture::CodedChromaOf(data) == picture::CodedChroma::kMonochrome;
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_decoding_options* options = heif_decoding_options_alloc();
  options->convert_hdr_to_8bit = 0;
  QImage pixels;
  // Each step needs what the one before it filled in, so the chain stops at the first failure. The
  // context reads `file`'s bytes in place, so they must outlive it.
  if (heif_context_read_from_memory_without_copy(context, data.data(), data.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                        grey ? heif_chroma_monochrome : heif_chroma_444, options)
              .code == heif_error_Ok) {
    const int width = heif_image_get_primary_width(image);
    const int height = heif_image_get_primary_height(image);
    const bool alpha = heif_image_has_channel(image, heif_channel_Alpha) != 0;
    const bool premultiplied = heif_image_is_premultiplied_alpha(image) != 0;
    const heif_channel first = grey ? heif_channel_Y : heif_channel_R;
    const int bits = heif_image_get_bits_per_pixel_range(image, first);
    const int alpha_bits = alpha ? heif_image_get_bits_per_pixel_range(image, heif_channel_Alpha) : 8;
    // Only grey samples arrive as coded luma; RGB has already been through libheif's colour
    // conversion.
    const bool full_range = !grey || FullRange(image);
    pixels = QImage(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
      // QImage pads rows to four bytes: at width 5, 15 bytes are used of 16, so each row starts
      // afresh from scanLine.
      std::uint8_t* out = pixels.scanLine(y);
      for (int x = 0; x < width; ++x, out += 3) {
        const heif_channel channels[] = {grey ? heif_channel_Y : heif_channel_R, grey ? heif_channel_Y : heif_channel_G,
                                         grey ? heif_channel_Y : heif_channel_B};
        // Premultiplied colour already contains its alpha, and applying it again would darken the
        // pixel twice.
        const std::uint8_t opacity =
            alpha && !premultiplied
                ? picture::ScaleBits(std::uint32_t(SampleAt(image, heif_channel_Alpha, x, y)), alpha_bits)
                : 255;
        for (int channel = 0; channel < 3; ++channel) {
          const auto value = std::uint32_t(SampleAt(image, channels[channel], x, y));
          const std::uint8_t byte =
              full_range ? picture::ScaleBits(value, bits) : picture::LimitedLumaToFull(value, bits);
          out[channel] = picture::OverBlack(byte, opacity);
        }
      }
    }
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_decoding_options_free(options);
  heif_context_free(context);
  if (pixels.isNull()) return {};
  return picture::ImageOf(picture::FitToArea(pixels, picture::Transformation::kNone, {nullptr, fit}));
}

}  // namespace skyloom::testing
