/*
 * Decodes the primary picture of a HEIF file by calling the codecs directly. ReadCodedPicture
 * gathers the coded data and refuses what this path does not handle; CodedPictureShrinkBytes can
 * then give the memory for the shrinking before anything is decoded. DecodeCodedPicture decodes
 * colour and alpha, checks their planes against the stored size, feeds them row by row to
 * PlanesToArea and turns the result upright.
 */
#include "picture/formats/heif/heif_coded_picture.h"

#include "picture/formats/heif/av1_decoder.h"
#include "picture/formats/heif/hevc_decoder.h"
#include "picture/libraries/dav1d_library.h"
#include "picture/libraries/de265_library.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/planes_to_area.h"

namespace skyloom::picture {
namespace {

heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }
// Returned when a codec library is absent, a plane is too small or PlanesToArea does not take the
// format; its code differs from that of a failed decode.
heif_error NotConverted() {
  return {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
          "the planes are not converted here"};
}

bool HasDecoder(const HeifCodedItem& item) {
  return item.codec == HeifCodedItem::Codec::kHevc ? LoadDe265Library() != nullptr : LoadDav1dLibrary() != nullptr;
}

std::variant<DecodedPlanes, heif_error> DecodePlanes(const HeifCodedItem& item, std::uint64_t most_pixels) {
  if (item.codec == HeifCodedItem::Codec::kAv1) {
    std::vector<std::span<const std::uint8_t>> chunks = item.configuration;
    chunks.push_back(item.data);
    return DecodeAv1Planes(chunks, Av1Settings{most_pixels, true});
  }
  HevcSettings settings;
  settings.most_pixels = most_pixels;
  const std::shared_ptr<HevcDecoder> decoder(new (std::nothrow) HevcDecoder(settings));
  if (!decoder || !decoder->IsValid()) return NoMemory();
  for (const std::span<const std::uint8_t> unit : item.configuration) {
    const heif_error error = decoder->PushUnit(unit);
    if (error.code != heif_error_Ok) return error;
  }
  const heif_error error = decoder->PushSizedUnits(item.data);
  if (error.code != heif_error_Ok) return error;
  // The decoder is handed its own shared pointer, since the planes are read after this function
  // returns and the local pointer is gone.
  return decoder->DecodePlanes(decoder);
}

// The size of an item's coded picture: its ispe size, turned back by a quarter turn listed before it.
PixelSize CodedSize(const HeifItemProperties& properties) {
  const PixelSize size(properties.width, properties.height);
  // An ispe of 3000 by 4000 with a quarter turn before it gives a coded size of 4000 by 3000.
  return Has(properties.upright_before_size, Transformation::kRotate90) ? size.transposed() : size;
}

// Whether `plane` holds the samples of a picture of `size` pixels, one for each 1 << shift of them.
bool Covers(const DecodedPlanes::Plane& plane, PixelSize size, int shift_x, int shift_y, int bits) {
  // Rounds up: 5 pixels at a shift of 1 need (5 + 1) >> 1 = 3 samples.
  const int width = (size.width() + (1 << shift_x) - 1) >> shift_x;
  const int height = (size.height() + (1 << shift_y) - 1) >> shift_y;
  // Larger planes pass and their surplus goes unread; smaller ones would have rows read past their
  // end. The stride is in bytes, so 3 samples of 10 bits need 6.
  return plane.samples != nullptr && plane.width >= width && plane.height >= height &&
         plane.stride >= std::ptrdiff_t{width} * (bits > 8 ? 2 : 1);
}

}  // namespace

std::optional<HeifCodedPicture> ReadCodedPicture(const HeifMeta& meta) {
  const HeifItem* item = meta.Item(meta.primary);
  if (item == nullptr) return std::nullopt;
  const HeifItemProperties& properties = item->properties;
  if (properties.width <= 0 || properties.cropped || properties.unknown_essential) return std::nullopt;
  std::optional<HeifCodedItem> colour = CodedItemOf(*item);
  if (!colour) return std::nullopt;
  // Moved, not copied: for an item in several extents `data` points into `joined`, and a moved
  // vector keeps its buffer, while a copy's span would still point into the source's.
  HeifCodedPicture picture{std::move(*colour), std::nullopt, CodedSize(properties), properties.upright,
                           NclxEncodingOf(properties.colour)};
  if (const HeifItem* alpha = AlphaItemOf(meta, item->id)) {
    const HeifItemProperties& alpha_properties = alpha->properties;
    // Colour and alpha rows are shrunk in pairs and turned together, so both need the same size
    // and the same turn.
    if (alpha->type != item->type || CodedSize(alpha_properties) != picture.stored || alpha_properties.cropped ||
        alpha_properties.unknown_essential || alpha_properties.upright != properties.upright) {
      return std::nullopt;
    }
    picture.alpha = CodedItemOf(*alpha);
    // Alpha that cannot be read refuses the whole picture, rather than showing it as opaque.
    if (!picture.alpha) return std::nullopt;
  }
  return picture;
}

std::int64_t CodedPictureShrinkBytes(const HeifCodedPicture& picture) {
  // The largest layout: straight alpha, every plane of floats.
  PlaneFormat format;
  // The real depth is not known before decoding, so the highest is assumed; 0 means no alpha.
  format.alpha_bits = picture.alpha ? 16 : 0;
  format.bits = 16;
  return PlanesToArea::BytesNeeded(picture.stored, StoredAreaSize(picture.upright), format) + kUprightBytes;
}

std::variant<Raster, heif_error> DecodeCodedPicture(const HeifCodedPicture& picture, bool premultiplied,
                                                    const AreaRequest& area, std::uint64_t most_pixels) {
  // Both codecs are looked for first, so that the colour is not decoded in vain when the alpha's
  // is absent.
  if (!HasDecoder(picture.colour) || (picture.alpha && !HasDecoder(*picture.alpha))) return NotConverted();
  std::variant<DecodedPlanes, heif_error> colour = DecodePlanes(picture.colour, most_pixels);
  if (auto* error = std::get_if<heif_error>(&colour)) return *error;
  std::optional<DecodedPlanes> alpha;
  if (picture.alpha) {
    std::variant<DecodedPlanes, heif_error> decoded = DecodePlanes(*picture.alpha, most_pixels);
    if (auto* error = std::get_if<heif_error>(&decoded)) return *error;
    alpha = std::move(std::get<DecodedPlanes>(decoded));
  }

  const DecodedPlanes& planes = std::get<DecodedPlanes>(colour);
  PlaneFormat format;
  format.colour = planes.grey ? PlaneFormat::Colour::kGrey : PlaneFormat::Colour::kYCbCr;
  format.bits = planes.bits;
  format.chroma_shift_x = planes.chroma_shift_x;
  format.chroma_shift_y = planes.chroma_shift_y;
  // The file's colour profile before the coded sequence's, as libheif reads them.
  format.encoding = picture.file_encoding.value_or(planes.stream_encoding.value_or(YCbCrEncoding{}));
  format.alpha_bits = alpha ? alpha->bits : 0;
  format.premultiplied = premultiplied;
  const PixelSize stored = picture.stored;
  bool covered = Covers(planes.planes[0], stored, 0, 0, planes.bits);
  for (int plane = 1; plane < (planes.grey ? 1 : 3); ++plane) {
    covered =
        covered && Covers(planes.planes[plane], stored, planes.chroma_shift_x, planes.chroma_shift_y, planes.bits);
  }
  // Alpha is checked at its own bit depth, which may differ from the colour's, and only its first
  // plane is used.
  if (alpha) covered = covered && Covers(alpha->planes[0], stored, 0, 0, alpha->bits);
  if (!covered || !PlanesToArea::Converts(format)) return NotConverted();

  PlanesToArea shrink(stored, picture.upright, area, format);
  if (!shrink.IsValid()) return NoMemory();
  const auto row_of = [](const DecodedPlanes::Plane& plane, int y) {
    return static_cast<const void*>(plane.samples + plane.stride * y);
  };
  for (int y = 0; y < stored.height(); ++y) {
    // At 4:2:0, rows 6 and 7 both read chroma row 3.
    const int chroma_y = y >> planes.chroma_shift_y;
    shrink.AddRow(y, row_of(planes.planes[0], y), planes.grey ? nullptr : row_of(planes.planes[1], chroma_y),
                  planes.grey ? nullptr : row_of(planes.planes[2], chroma_y),
                  alpha ? row_of(alpha->planes[0], y) : nullptr);
  }
  // Turned only after the last row, so the rows above go in as stored and the turn works on the
  // shrunken picture.
  Raster upright = ApplyTransformation(shrink.TakePicture(), picture.upright);
  if (upright.IsNull()) return NoMemory();
  return upright;
}

}  // namespace skyloom::picture
