/*
 * Turns the tags of an open TIFF's current directory into a TiffDirectory, or into the LoadError
 * that refuses the picture. Size, block shape and sample format are settled first; the colour
 * space then decides whether the samples can go through TiffShownRows. A layout that fails this
 * test falls through to libtiff's RGBA interface, which is asked whether it can convert it.
 * Nothing is decoded here, but the handle is changed for YCbCr in JPEG, and a palette's spans
 * point into libtiff's memory, so the result must not outlive the handle.
 */
#include "picture/formats/tiff/tiff_directory.h"

#include <QString>

#include <algorithm>

#include "picture/formats/tiff/tiff_reasons.h"
#include "picture/libraries/tiff_library.h"

namespace skyloom::picture {
namespace {

using Colour = TiffSamples::Colour;
using Alpha = TiffSamples::Alpha;

// libtiff writes through an untyped variadic pointer, so Value must have exactly the width it uses
// for the tag: 16 bits for most tags here, 32 for rows per strip. A tag that is absent and has no
// default leaves the zero.
template <typename Value>
Value Defaulted(TIFF* tiff, std::uint32_t tag) {
  Value value{};
  Tiff().TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

// The alpha sample the first extra sample is. An extra sample of unstated meaning is taken for straight
// alpha, as the program took it before libtiff read its TIFF files.
Alpha AlphaOf(TIFF* tiff, int colour_samples, int samples_per_pixel) {
  if (samples_per_pixel <= colour_samples) return Alpha::kNone;
  std::uint16_t count = 0;
  const std::uint16_t* kinds = nullptr;
  if (Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0) {
    return Alpha::kStraight;
  }
  // Only the first extra sample counts; the array belongs to libtiff and is not freed here.
  return kinds[0] == EXTRASAMPLE_ASSOCALPHA ? Alpha::kPremultiplied : Alpha::kStraight;
}

}  // namespace

std::variant<TiffDirectory, LoadError> ReadTiffDirectory(TIFF* tiff) {
  const TiffLibrary& library = Tiff();
  TiffDirectory directory;
  if (library.TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &directory.width) != 1 ||
      library.TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &directory.height) != 1 || directory.width == 0 ||
      directory.height == 0) {
    return TiffDamaged(QStringLiteral("it states no size"));
  }
  directory.compression = Defaulted<std::uint16_t>(tiff, TIFFTAG_COMPRESSION);
  directory.bits = Defaulted<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE);
  directory.samples_per_pixel = Defaulted<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL);
  directory.tiled = library.TIFFIsTiled(tiff) != 0;
  if (directory.tiled) {
    // The results go unchecked because a missing tag leaves the field at its initial 0, which the
    // test below refuses. Later code divides by the tile width and steps by the height.
    library.TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &directory.tile_width);
    library.TIFFGetField(tiff, TIFFTAG_TILELENGTH, &directory.tile_height);
    if (directory.tile_width == 0 || directory.tile_height == 0) {
      return TiffDamaged(QStringLiteral("its tiles state no size"));
    }
  } else {
    // An absent tag defaults to 2^32 - 1, meaning one strip for the whole picture: with a height
    // of 600 it becomes 600. A stated 0 becomes 1, so that dividing by it is defined.
    directory.rows_per_strip =
        std::clamp<std::uint32_t>(Defaulted<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP), 1, directory.height);
  }
  directory.reversed_bits = Defaulted<std::uint16_t>(tiff, TIFFTAG_FILLORDER) == FILLORDER_LSB2MSB;
  directory.upright = ExifTransformation(Defaulted<std::uint16_t>(tiff, TIFFTAG_ORIENTATION));

  std::uint16_t photometric = 0;
  // Photometric has no default to fall back on, hence the plain getter and the refusal.
  if (library.TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
    return TiffDamaged(QStringLiteral("it states no colour space"));
  }
  const auto format = Defaulted<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT);
  const auto planar = Defaulted<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG);
  if (format == SAMPLEFORMAT_INT || format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP) {
    return TiffCannotShow(QStringLiteral("its samples are signed or complex numbers"));
  }
  TiffSamples& samples = directory.samples;
  samples.kind = format == SAMPLEFORMAT_IEEEFP ? TiffSamples::Kind::kFloat : TiffSamples::Kind::kUnsigned;
  samples.bits = directory.bits;
  samples.samples_per_pixel = directory.samples_per_pixel;
  // With a single sample per pixel, separate planes and interleaved samples are the same bytes, so
  // the planar tag does not matter.
  bool shown_rows = planar == PLANARCONFIG_CONTIG || directory.samples_per_pixel == 1;
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
      samples.colour = Colour::kGrey;
      break;
    case PHOTOMETRIC_MINISWHITE:
      samples.colour = Colour::kInvertedGrey;
      break;
    case PHOTOMETRIC_RGB:
      samples.colour = Colour::kRgb;
      break;
    case PHOTOMETRIC_PALETTE: {
      samples.colour = Colour::kPalette;
      std::uint16_t* red = nullptr;
      std::uint16_t* green = nullptr;
      std::uint16_t* blue = nullptr;
      // The bit count is bounded before the shift below: 8 bits give 256 entries in each channel,
      // 16 give 65536.
      if (library.TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || directory.bits > 16) {
        return TiffDamaged(QStringLiteral("its palette has no colour map"));
      }
      const std::size_t entries = std::size_t{1} << directory.bits;
      directory.red = {red, entries};
      directory.green = {green, entries};
      directory.blue = {blue, entries};
      break;
    }
    case PHOTOMETRIC_YCBCR:
      // libjpeg upsamples and converts the pixels of a JPEG-compressed picture itself.
      if (directory.compression == COMPRESSION_JPEG && shown_rows &&
          library.TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1) {
        // The handle now delivers RGB, so scanline and block sizes must be asked for after this
        // point, as DecodeTiff does.
        samples.colour = Colour::kRgb;
      } else {
        shown_rows = false;
      }
      break;
    default:
      shown_rows = false;
      break;
  }
  if (shown_rows) {
    // Needs samples.colour from the switch, since samples beyond the colour ones are what may hold
    // alpha.
    samples.alpha = AlphaOf(tiff, samples.ColourSamples(), samples.samples_per_pixel);
    shown_rows = IsShownLayout(samples);
  }
  if (shown_rows) {
    directory.reader = TiffDirectory::Reader::kShownRows;
    return directory;
  }
  if (samples.kind == TiffSamples::Kind::kFloat) {
    return TiffCannotShow(
        QStringLiteral("its samples are %1-bit floating-point numbers in a layout not read").arg(directory.bits));
  }
  // libtiff's interface expects room for 1024 characters here.
  char message[1024] = {};
  if (library.TIFFRGBAImageOK(tiff, message) != 1) return TiffCannotShow(QString::fromUtf8(message));
  directory.reader = TiffDirectory::Reader::kRgba;
  return directory;
}

}  // namespace skyloom::picture
