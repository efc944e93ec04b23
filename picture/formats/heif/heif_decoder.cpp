#include "picture/formats/heif/heif_decoder.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "picture/limits/memory_budget.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/formats/heif/av1_decoder_plugin.h"
#include "picture/limits/decode_limit.h"
#include "picture/formats/heif/heif_coded_chroma.h"
#include "picture/formats/heif/heif_grid_decoder.h"
#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/libraries/heif_library.h"
#include "picture/formats/heif/heif_planes.h"
#include "picture/formats/heif/hevc_decoder_plugin.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/pipeline/ycbcr_to_rgb.h"

namespace skyloom::picture {
namespace {

// libheif reads every item of the file before it can be asked anything, in time that grows with the product
// of the item count and the length of each list it looks them up in (libheif 1.15: under a second for
// 4096 items, four seconds for 8192). Phones write a few hundred items at most: a grid's tiles, a
// thumbnail, a gain map and metadata. The largest picture the memory limit allows, some 120 megapixels,
// is 1820 tiles of 256 x 256, the smallest tiles writers use, so twice that is allowed.
constexpr std::uint64_t kMostListed = 4096;

// The name the user knows the file by: AVIF for AV1 pictures, HEIF for the rest.
QString FormatName(std::span<const unsigned char> data) {
  const int length = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
  const heif_brand brand = Heif().heif_main_brand(data.data(), length);
  return brand == heif_avif || brand == heif_avis ? QStringLiteral("AVIF") : QStringLiteral("HEIF");
}

// Whether the major brand of the file type box is one of HEIF's, HEIC's or AVIF's.
bool HasHeifBrand(std::span<const unsigned char> data) {
  constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                     "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  return std::any_of(std::begin(kBrands), std::end(kBrands),
                     [&](const char* brand) { return std::memcmp(data.data() + 8, brand, 4) == 0; });
}

LoadError Failure(const heif_error& error, const QString& format) {
  if (error.subcode == heif_suberror_Security_limit_exceeded) {
    return {LoadFailure::kTooLarge,
            QStringLiteral("The picture is too large: libheif refuses it (%1)").arg(QString::fromUtf8(error.message).trimmed())};
  }
  if (error.code == heif_error_Memory_allocation_error) return OutOfMemory();
  if (error.subcode == heif_suberror_End_of_data) {
    return {LoadFailure::kTruncated,
            QStringLiteral("The file is truncated: the %1 data ends before the picture does").arg(format)};
  }
  // The decoders' own messages say no more than that they failed.
  const QString detail = error.code == heif_error_Decoder_plugin_error
                             ? QStringLiteral("its coded picture cannot be decoded")
                             : QString::fromUtf8(error.message);
  return {LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (%2)").arg(format, detail)};
}

// libheif decodes the coded picture into planes of its own bit depth (4:4:4 at most) and turns those into
// a new image when the file says so. Read from its planes, the picture is then converted and shrunk a row
// at a time, so the full-size pixels are never made.
std::int64_t PlaneBytes(int width, int height, int luma_bits, bool has_alpha) {
  // Every pixel takes a byte at least, so counting more pixels than the limit changes no answer and keeps
  // the products below from overflowing.
  const std::int64_t pixels = std::min(std::int64_t{width} * height, kDecodeMemoryLimit + 1);
  const std::int64_t sample_bytes = luma_bits > 8 ? 2 : 1;
  return pixels * sample_bytes * (has_alpha ? 4 : 3);
}

// What libheif's own conversion to interleaved 8-bit pixels takes besides the planes: the pixels, and their
// turned copy when the file says so.
std::int64_t InterleavedBytes(int width, int height, bool has_alpha) {
  const std::int64_t pixels = std::min(std::int64_t{width} * height, kDecodeMemoryLimit + 1);
  return 2 * pixels * (has_alpha ? 4 : 3);
}

// The picture fitted to the area from its planes; null without memory. Straight alpha is put over black
// by OverBlack; premultiplied colours are already what shows.
Raster ShrinkPlanes(const ColourPlanes& planes, const std::optional<Plane>& alpha, bool premultiplied, PixelSize size,
                    const AreaRequest& area) {
  const int width = size.width();
  // libheif gives the picture upright.
  AreaResampler resampler(size, Transformation::kNone, area, AreaResampler::kRgb);
  if (!resampler.IsValid()) return {};
  std::vector<uint8_t> rgb(std::size_t(width) * 3);
  const std::vector<uint8_t> alpha_bytes = alpha ? AlphaBytes(alpha->bits) : std::vector<uint8_t>();
  for (int y = 0; y < size.height(); ++y) {
    ConvertRow(planes, y, width, rgb.data());
    if (alpha && !premultiplied) {
      const uint8_t* alpha_row = alpha->samples + alpha->stride * y;
      for (int x = 0; x < width; ++x) {
        const auto opacity = static_cast<uint8_t>(AlphaAt(*alpha, alpha_bytes, alpha_row, x));
        uint8_t* colour = &rgb[std::size_t(x) * 3];
        for (int channel = 0; channel < 3; ++channel) colour[channel] = OverBlack(colour[channel], opacity);
      }
    }
    resampler.AddRow(rgb.data());
  }
  return resampler.TakePicture();
}

// The picture fitted to the area from libheif's interleaved 8-bit pixels, for the colour matrices and
// layouts that the planes are not read in.
std::variant<Raster, LoadError> ShrinkInterleaved(heif_image* image, bool has_alpha, PixelSize size, const AreaRequest& area,
                                                  const QString& format) {
  const int width = size.width();
  int stride = 0;
  const uint8_t* pixels = Heif().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  if (pixels == nullptr || Heif().heif_image_get_width(image, heif_channel_interleaved) != width ||
      Heif().heif_image_get_height(image, heif_channel_interleaved) != size.height()) {
    return LoadError{LoadFailure::kDamaged,
                     QStringLiteral("The %1 data is damaged (the decoded picture is not the size stated)").arg(format)};
  }
  AreaResampler resampler(size, Transformation::kNone, area, AreaResampler::kRgb);
  if (!resampler.IsValid()) return OutOfMemory();
  std::vector<uint8_t> row;
  if (has_alpha) row.resize(std::size_t(width) * 3);
  const bool premultiplied = Heif().heif_image_is_premultiplied_alpha(image) != 0;
  for (int y = 0; y < size.height(); ++y) {
    const uint8_t* line = pixels + std::int64_t{stride} * y;
    if (!has_alpha) {
      resampler.AddRow(line);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* rgba = line + 4 * x;
      for (int channel = 0; channel < 3; ++channel) {
        row[std::size_t(x) * 3 + std::size_t(channel)] = premultiplied ? rgba[channel] : OverBlack(rgba[channel], rgba[3]);
      }
    }
    resampler.AddRow(row.data());
  }
  return resampler.TakePicture();
}

}  // namespace

bool LooksLikeHeif(std::span<const unsigned char> data) {
  // Every HEIF file starts with a file type box; no other file is worth loading libheif for.
  if (data.size() < 12 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) return false;
  // Without libheif the brand decides, so that such a picture is told the library is missing.
  if (LoadHeifLibrary() == nullptr) return HasHeifBrand(data);
  const int length = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
  const heif_filetype_result result = Heif().heif_check_filetype(data.data(), length);
  return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}

DecodeOutcome DecodeHeif(const DecodeRequest& request, HeifGrids grids) {
  const std::span<const unsigned char> data = request.data;
  const std::int64_t held_bytes = request.held_bytes;
  if (LoadHeifLibrary() == nullptr) return MissingHeifLibrary();
  const QString format = FormatName(data);
  if (const HeifLongestList longest = LongestHeifList(data); longest.length > kMostListed) {
    return LoadError{LoadFailure::kTooLarge, QStringLiteral("The picture is too large: its %1 data lists %2 %3, more "
                                                            "than the %4 allowed")
                                                 .arg(format)
                                                 .arg(longest.length)
                                                 .arg(QLatin1String(longest.name))
                                                 .arg(kMostListed)};
  }
  // A grid states its size in its own data; the least its decoding takes, with 8-bit planes and no alpha,
  // is checked before libheif reads the tiles.
  if (const std::optional<HeifMeta> meta = ReadHeifMeta(data)) {
    if (const std::optional<PixelSize> grid_size = PrimaryGridSize(*meta)) {
      const std::int64_t least = held_bytes + PlaneBytes(grid_size->width(), grid_size->height(), 8, false) +
                           InterleavedBytes(grid_size->width(), grid_size->height(), false);
      if (least > DecodeMemoryLimit()) return *CheckDecodeMemory(*grid_size, least);
    }
  }
  const HeifOwned<heif_context> context(Heif().heif_context_alloc());
  if (!context) return OutOfMemory();
  // libheif's own limit on either side, which it checks as it reads, set to the widest picture the memory
  // limit could allow: one row of 8-bit planes and libheif's RGB.
  Heif().heif_context_set_maximum_image_size_limit(
      context.get(), int(std::min<std::int64_t>(
                         DecodeMemoryLimit() / (PlaneBytes(1, 1, 8, false) + InterleavedBytes(1, 1, false)), INT_MAX)));
  heif_error error =
      Heif().heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  if (error.code != heif_error_Ok) return Failure(error, format);
  heif_image_handle* primary = nullptr;
  error = Heif().heif_context_get_primary_image_handle(context.get(), &primary);
  if (error.code != heif_error_Ok) return Failure(error, format);
  const HeifOwned<heif_image_handle> handle(primary);

  // The size once turned upright, which is the size libheif decodes to.
  const int width = Heif().heif_image_handle_get_width(handle.get());
  const int height = Heif().heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (it states no size)").arg(format)};
  }
  const bool has_alpha = Heif().heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const PixelSize size(width, height);
  const PixelSize area(kAreaWidth, kAreaHeight);
  const AreaResampler::PixelLayout layout = AreaResampler::kRgb;
  // Read from the planes, the picture needs less than libheif's RGB would, but the decoders' own working
  // memory is most of the peak: a 12 MP HEIC at 4:4:4 took 98 MiB in libde265 and libheif either way,
  // so the estimate stays the one for libheif's RGB, which covers both paths.
  const std::int64_t planes =
      PlaneBytes(width, height, Heif().heif_image_handle_get_luma_bits_per_pixel(handle.get()), has_alpha);
  const std::int64_t decoding = held_bytes + planes + InterleavedBytes(width, height, has_alpha) + std::int64_t{width} * 7;
  const std::int64_t resampling = AreaResampler::BytesNeeded(size, area, layout);

  // A grid decoded a tile row at a time needs only a row's tiles. It is taken up to the size the whole
  // decode would be allowed, so that its time stays within the same bound; past that, the whole decode's
  // check below refuses it.
  std::optional<HeifGrid> grid;
  if (grids == HeifGrids::kTileRows && !has_alpha && decoding + resampling <= DecodeMemoryLimit()) {
    grid = ReadHeifGrid(data);
    // libheif's view of the picture must agree with the reader's, or the reader has missed something.
    if (grid && UprightSize(*grid) != size) grid.reset();
  }
  if (grid) {
    if (auto too_large = CheckDecodeMemory(size, held_bytes + HeifGridBytes(*grid))) return *too_large;
  } else {
    // The decoding alone is checked first: the resampler's estimate lays out its tables for every row.
    if (auto too_large = CheckDecodeMemory(size, decoding)) return *too_large;
    if (auto too_large = CheckDecodeMemory(size, decoding + resampling)) return *too_large;
  }

  // AV1 frames go through dav1d without frame threading, HEVC pictures through libde265 straight into
  // libheif's image; a coded picture larger than the picture is refused by either.
  const auto most_pixels = std::uint64_t(std::max(std::int64_t{Heif().heif_image_handle_get_ispe_width(handle.get())} *
                                                      Heif().heif_image_handle_get_ispe_height(handle.get()),
                                                  std::int64_t{width} * height));
  const OwnAv1DecoderScope av1_decoder(most_pixels);
  const OwnHevcDecoderScope hevc_decoder(most_pixels);

  const HeifOwned<heif_decoding_options> options(Heif().heif_decoding_options_alloc());
  if (!options) return OutOfMemory();
  // Deeper samples come as they are decoded, to be rounded to 8 bits rather than cut as libheif would.
  options->convert_hdr_to_8bit = 0;
  // Coded data that the decoder finds damaged is refused rather than shown as it comes out.
  options->strict_decoding = 1;
  if (grid) {
    // Each tile is a picture of its own to the HEVC decoder, refused when its coded picture is larger.
    const auto tile_pixels = std::uint64_t(grid->tile_width) * std::uint64_t(grid->tile_height);
    std::variant<Raster, HeifTileFailure> decoded =
        DecodeHeifGrid(
            *grid, *options,
            [tile_pixels](const std::function<void()>& decode_tiles) {
              const OwnHevcDecoderScope tile_decoder(tile_pixels);
              decode_tiles();
            },
            request.area);
    if (auto* failure = std::get_if<HeifTileFailure>(&decoded)) {
      return Failure(heif_error{failure->code, failure->subcode, failure->message.c_str()}, format);
    }
    return Decoded(std::get<Raster>(std::move(decoded)), size);
  }
  heif_image* decoded_image = nullptr;
  HeifOwned<heif_image> image;
  // Read from planes: grey pictures as their luma, which libheif passes on as decoded, and colour ones as
  // planar RGB, libheif's own conversion of the decoded planes. Asked for luma and chroma, libheif makes
  // them again from that RGB after clipping it to 0-255, which changes every colour of a 2 x 2 block that
  // held one outside the range (by up to 33 levels in a saturated picture). A picture whose coding is not
  // read is taken as colour: libheif's RGB of a grey picture is its grey, its range converted.
  {
    const std::optional<CodedChroma> coded = CodedChromaOf(data);
    const bool grey = coded == CodedChroma::kMonochrome;
    error = Heif().heif_decode_image(handle.get(), &decoded_image,
                                     grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                                     grey ? heif_chroma_monochrome : heif_chroma_444, options.get());
    if (error.code != heif_error_Ok) return Failure(error, format);
    image.reset(decoded_image);
    const std::optional<ColourPlanes> colour = ReadColourPlanes(image.get(), width, height);
    std::optional<Plane> alpha;
    if (has_alpha) alpha = ReadPlane(image.get(), heif_channel_Alpha, width, height);
    if (colour && (!has_alpha || alpha)) {
      return Decoded(ShrinkPlanes(*colour, alpha, Heif().heif_image_is_premultiplied_alpha(image.get()) != 0, size, request.area),
                     size);
    }
    image.reset();
  }

  // Planes stored in a way they are not read in: libheif's interleaved 8-bit RGB, which cuts deeper
  // samples to 8 bits.
  options->convert_hdr_to_8bit = 1;
  error =
      Heif().heif_decode_image(handle.get(), &decoded_image, heif_colorspace_RGB,
                               has_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  if (error.code != heif_error_Ok) return Failure(error, format);
  image.reset(decoded_image);
  std::variant<Raster, LoadError> shrunk = ShrinkInterleaved(image.get(), has_alpha, size, request.area, format);
  if (auto* failure = std::get_if<LoadError>(&shrunk)) return std::move(*failure);
  return Decoded(std::get<Raster>(std::move(shrunk)), size);
}

}  // namespace skyloom::picture
