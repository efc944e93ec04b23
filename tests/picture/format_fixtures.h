#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace skyloom::testing {

// Encoders of small fixtures in the formats the program reads with its own readers, and in layouts
// Qt's writers do not make, written from the formats' definitions.

// How a TGA fixture is stored.
struct TgaLayout {
  int image_type = 2;        // 1 colour-mapped, 2 true colour, 3 grey; 8 more when run-length coded
  int pixel_bits = 24;       // 16 (A1R5G5B5), 24 or 32 for true colour; 8 for the others
  int alpha_bits = 0;        // the descriptor's count of alpha bits
  bool top_to_bottom = false;
  bool right_to_left = false;
  QByteArray id = {};        // the image ID
  bool footer = false;       // the TGA 2.0 footer, with an extension area when attributes_type >= 0
  int attributes_type = -1;
};

// `image` (at most 256 colours when colour-mapped; grey stored from the red channel) as a TGA file.
[[nodiscard]] QByteArray EncodeTga(const QImage& image, const TgaLayout& layout);

// A BMP of `bits` (16 or 32) per pixel holding `pixels` (width x height values, top row first) with the
// channel masks given: `masks` empty for none (compression 0), three or four of them after a 40-byte
// header (compression 3 or 6), or four in a 108-byte header (compression 3).
enum class BmpMasks { kNone, kAfterHeader, kInHeader };
[[nodiscard]] QByteArray EncodeBitFieldsBmp(int width, int height, int bits, const std::vector<std::uint32_t>& pixels,
                                            BmpMasks where, const std::vector<std::uint32_t>& masks,
                                            bool top_down = false);

// A little-endian uncompressed TIFF of `image` with 3 or 4 `samples` of 8 or 16 `bits` each (an 8-bit
// value v stored as v x 257 in 16 bits), `extra_sample` its ExtraSamples value (1 premultiplied alpha,
// 2 straight alpha; ignored for 3 samples) and `orientation` its Orientation tag (0 for none).
[[nodiscard]] QByteArray EncodeTiff(const QImage& image, int samples, int bits, int extra_sample, int orientation);

// `image` as a lossless WebP in the extended layout, with an EXIF chunk recording `orientation` after the
// image data; with `exif_prefix` the chunk begins "Exif\0\0" as a JPEG's block does.
[[nodiscard]] QByteArray WebpWithExifOrientation(const QImage& image, int orientation, bool exif_prefix);

// One frame of an animated WebP: `image` placed at `left`, `top` (even numbers) on the canvas, coded as
// lossless when `quality` is 100 and lossy below; blended over the canvas or put in its place.
struct WebpFrame {
  QImage image;
  int left = 0;
  int top = 0;
  int quality = 100;
  bool blend = true;
};

// An animated WebP of a `width` x `height` canvas, with the alpha flag `alpha`, showing `frames` in turn.
[[nodiscard]] QByteArray AnimatedWebp(int width, int height, bool alpha, const std::vector<WebpFrame>& frames);

// A GIF of `image` in which the colour `transparent` is the transparent one.
[[nodiscard]] QByteArray EncodeGifWithTransparency(const QImage& image, QRgb transparent);

// An ICO (`type` 1) or CUR (`type` 2) file of one icon: `image` as an 8-bit bitmap with at most 256
// colours whose mask makes the pixels of colour `masked` transparent, or with `png` the PNG of `image`.
[[nodiscard]] QByteArray EncodeIcon(const QImage& image, int type, QRgb masked, bool png);

// A picture of four translucent quadrants whose colours Qt's premultiplication puts one too low:
// the same colours and alphas as kTranslucent... below.
[[nodiscard]] QImage TranslucentQuadrants(int width, int height);
// The straight colours of TranslucentQuadrants, and what each shows over black, worked out by hand as
// round(c x a / 255).
inline constexpr QRgb kTranslucentTopLeft = 0x98E500FF;      // (229, 0, 255) at alpha 152
inline constexpr QRgb kTranslucentTopRight = 0xA9D46400;     // (212, 100, 0) at alpha 169
inline constexpr QRgb kTranslucentBottomLeft = 0xADF10A14;   // (241, 10, 20) at alpha 173
inline constexpr QRgb kTranslucentBottomRight = 0xBCC4FD1E;  // (196, 253, 30) at alpha 188
inline constexpr QRgb kShownTopLeft = 0xFF890098;            // (137, 0, 152)
inline constexpr QRgb kShownTopRight = 0xFF8D4200;           // (141, 66, 0)
inline constexpr QRgb kShownBottomLeft = 0xFFA4070E;         // (164, 7, 14)
inline constexpr QRgb kShownBottomRight = 0xFF91BB16;        // (145, 187, 22)

}  // namespace skyloom::testing
