#include "picture/formats/jpeg/jpeg_to_area.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <numeric>
#include <vector>

#include "picture/area_size.h"
#include "picture/formats/jpeg/jpeg_coefficient_arrays.h"
#include "picture/formats/jpeg/jpeg_layout.h"
#include "picture/formats/jpeg/jpeg_scan_filter.h"
#include "picture/pipeline/allocation.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

// Bytes in memory order B, G, R, A (or A, R, G, B on a big-endian machine) are the 0xAARRGGBB words of a
// 32-bit Pixel; the decoder sets alpha to 0xFF.
constexpr J_COLOR_SPACE kPixelColorSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr std::int64_t kBytesPerPixel = 4;
// More scans than any encoder writes; a hostile file could otherwise repeat scans for minutes.
constexpr std::size_t kMostScans = 500;
constexpr int kEighths = 8;  // the decoder scales by n/8

// What libjpeg's callbacks leave behind; libjpeg leaves them by longjmp, so it holds plain data only. The
// error manager comes first, so that libjpeg's pointer to it is a pointer to the session.
struct JpegSession {
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void StopWithError(j_common_ptr info) {
  auto* session = reinterpret_cast<JpegSession*>(info->err);
  info->err->format_message(info, session->message);
  std::longjmp(session->jump, 1);
}

// Warnings after which every pixel is still the picture's own, wherever in the stream they come: stray
// bytes between segments (common after some editors, and before the end marker in camera files),
// revisions and colour transforms the decoder does not know, and colour profiles, which are not used.
bool IsHarmless(int message_code) {
  return message_code == JWRN_EXTRANEOUS_DATA || message_code == JWRN_JFIF_MAJOR ||
         message_code == JWRN_ADOBE_XFORM || message_code == JWRN_BOGUS_ICC;
}

// Any other warning means damaged data that the decoder would paper over: the stream is refused at once.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && !IsHarmless(info->err->msg_code)) StopWithError(info);
}

struct Decompressor {
  const JpegFunctions& jpeg;
  JpegCoefficientArrays coefficients;  // outlives the decompressor, which releases them
  jpeg_decompress_struct info{};
  JpegSession session{};
  explicit Decompressor(const JpegFunctions& functions) : jpeg(functions) {
    info.err = jpeg.jpeg_std_error(&session.errors);
    session.errors.error_exit = StopWithError;
    session.errors.emit_message = OnMessage;
  }
  ~Decompressor() { jpeg.jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Reads the header of `data` and sets up decoding at `scale` to `color_space`: the sizes of the output
// and of each component's scaled blocks are known afterwards. `created` says whether the decompressor
// was made.
bool Prepare(Decompressor* decompressor, bool created, const unsigned char* data, std::size_t size, int numerator,
             bool smoothing) {
  const JpegFunctions& jpeg = decompressor->jpeg;
  jpeg_decompress_struct* info = &decompressor->info;
  if (setjmp(decompressor->session.jump)) return false;
  if (!created) {
    jpeg.jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    decompressor->coefficients.Install(info);
  }
  jpeg.jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg.jpeg_read_header(info, TRUE);
  info->scale_num = static_cast<unsigned int>(numerator);
  info->scale_denom = kEighths;
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : kPixelColorSpace;
  info->do_block_smoothing = smoothing ? TRUE : FALSE;
  jpeg.jpeg_calc_output_dimensions(info);
  return true;
}

// Decodes every row into `rows`, 4 bytes a pixel. All rows are offered at once, so that the decoder
// writes each batch of rows straight into them rather than through a buffer of its own.
bool DecodeRows(const JpegFunctions& jpeg, jpeg_decompress_struct* info, JpegSession* session, JSAMPARRAY rows) {
  if (setjmp(session->jump)) return false;
  jpeg.jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    jpeg.jpeg_read_scanlines(info, rows + info->output_scanline, info->output_height - info->output_scanline);
  }
  jpeg.jpeg_finish_decompress(info);
  return true;
}

// The rows of output a call of the decoder gives at most: those of one row of MCUs, and never fewer than
// it needs to be offered.
int StripRows(const jpeg_decompress_struct& info) {
  return std::max(info.rec_outbuf_height, info.max_v_samp_factor * info.min_DCT_scaled_size);
}

// Decodes the rows a strip of `strip_rows` rows at a time into `strip`, each strip handed on to `take`
// (which must not leave by longjmp) before the next is decoded. Before each strip, `rows_to_skip` is
// given the most rows it may skip and says how many of those that come next are not wanted, taking them
// as skipped: the decoder still reads their data, and so finds any damage in it as a whole decode does,
// but makes no pixels of them. The last row is always decoded, so that the data is read to its end.
template <typename TakeRows, typename SkipRows>
bool DecodeStrips(const JpegFunctions& jpeg, jpeg_decompress_struct* info, JpegSession* session, JSAMPARRAY strip,
                  int strip_rows, TakeRows& take, SkipRows& rows_to_skip) {
  if (setjmp(session->jump)) return false;
  jpeg.jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    const int skip = rows_to_skip(static_cast<int>(info->output_height - info->output_scanline) - 1);
    if (skip > 0) {
      jpeg.jpeg_skip_scanlines(info, static_cast<JDIMENSION>(skip));
      continue;
    }
    const auto rows = static_cast<int>(jpeg.jpeg_read_scanlines(info, strip, static_cast<JDIMENSION>(strip_rows)));
    take(strip, rows);
  }
  jpeg.jpeg_finish_decompress(info);
  return true;
}

// CMYK as Adobe applications store it in JPEG files, every ink inverted, YCCK converted to it by the
// decoder: each of red, green and blue is the stored value of its ink times the stored black over 255,
// rounded to nearest: round(C x K / 255), the product OverBlack forms.
void ConvertInvertedCmykToRgb(JSAMPARRAY rows, int row_count, int width) {
  for (int y = 0; y < row_count; ++y) {
    auto* pixel = rows[y];
    auto* out = reinterpret_cast<Pixel*>(pixel);
    for (int x = 0; x < width; ++x, pixel += 4) {
      const std::uint8_t key = pixel[3];
      out[x] = OpaquePixel(OverBlack(pixel[0], key), OverBlack(pixel[1], key), OverBlack(pixel[2], key));
    }
  }
}

// Components whose blocks the scale turns into single pixels, which only their DC coefficient sets.
std::vector<bool> DcOnlyComponents(const jpeg_decompress_struct& info) {
  std::vector<bool> dc_only(std::size_t(info.num_components));
  for (int index = 0; index < info.num_components; ++index)
    dc_only[std::size_t(index)] = info.comp_info[index].DCT_scaled_size == 1;
  return dc_only;
}

JpegFailure Damaged(std::string detail) { return {JpegFailure::Kind::kDamaged, std::move(detail)}; }
JpegFailure OutOfMemory() { return {JpegFailure::Kind::kOutOfMemory, {}}; }

// What stopped the decoder.
JpegFailure DecoderError(const Decompressor& decompressor) {
  if (decompressor.session.errors.msg_code == JERR_OUT_OF_MEMORY) return OutOfMemory();
  return Damaged(decompressor.session.message);
}

}  // namespace

PixelSize ScaleTarget(PixelSize size, Transformation upright, Fit fit) {
  // The part shown must still cover the part of the area it fills once decoded at the scale.
  const Placement placed = PlaceInArea(size, upright, fit);
  const auto covering = [](int filled, int whole, int shown) {
    return int((std::int64_t{filled} * whole + shown - 1) / shown);
  };
  return {covering(placed.target.size.width(), size.width(), placed.source.size.width()),
          covering(placed.target.size.height(), size.height(), placed.source.size.height())};
}

JpegScale ChooseJpegScale(int width, int height, PixelSize target) {
  JpegScale best{1, 1, PixelSize(width, height)};
  for (int eighths = 1; eighths <= kEighths; ++eighths) {
    // The decoder's own rounding: the scaled size is rounded up.
    const PixelSize scaled(int((std::int64_t{width} * eighths + kEighths - 1) / kEighths),
                       int((std::int64_t{height} * eighths + kEighths - 1) / kEighths));
    if (scaled.width() >= target.width() && scaled.height() >= target.height() &&
        std::int64_t{scaled.width()} * scaled.height() < std::int64_t{best.size.width()} * best.size.height()) {
      const int common = std::gcd(eighths, kEighths);
      best = {eighths / common, kEighths / common, scaled};
    }
  }
  return best;
}

std::variant<JpegArea, JpegFailure> DecodeJpegToArea(std::span<const unsigned char> data, const AreaRequest& area,
                                                     std::optional<Transformation> upright_given,
                                                     const std::function<bool(const JpegCost&)>& accept_cost,
                                                     const JpegFunctions& jpeg) {
  const JpegLayout layout = ReadJpegLayout(data);
  if (layout.broken_segment_length) return Damaged("a marker segment states a length the file does not have");
  if (!layout.complete) return JpegFailure{JpegFailure::Kind::kTruncated, {}};
  if (layout.unexpected != nullptr) return Damaged(layout.unexpected);
  if (!layout.has_frame) return Damaged("it holds no picture frame");
  if (layout.scans.size() > kMostScans) return Damaged("it has more than " + std::to_string(kMostScans) + " scans");

  Decompressor decompressor(jpeg);
  const Transformation upright = upright_given.value_or(ExifTransformation(layout.orientation));
  const JpegScale scale = ChooseJpegScale(layout.width, layout.height,
                                          ScaleTarget(PixelSize(layout.width, layout.height), upright, area.fit));
  const int numerator = scale.numerator * kEighths / scale.denominator;
  if (!Prepare(&decompressor, false, data.data(), data.size(), numerator, true)) return DecoderError(decompressor);
  const int width = static_cast<int>(decompressor.info.image_width);
  const int height = static_cast<int>(decompressor.info.image_height);
  const PixelSize decoded_size(static_cast<int>(decompressor.info.output_width),
                               static_cast<int>(decompressor.info.output_height));
  const PixelSize stored = StoredAreaSize(upright);
  // A picture decoded at the stored area size is the area picture itself, pixel for pixel, whatever the
  // fit; any other is stretched to it a strip of rows at a time, as they come, and never held whole.
  const bool decoded_at_area_size = decoded_size == stored;
  const int strip_rows = decoded_at_area_size ? decoded_size.height() : StripRows(decompressor.info);
  const std::int64_t row_bytes = std::int64_t{decoded_size.width()} * kBytesPerPixel;
  const std::int64_t strip_bytes = std::int64_t{strip_rows} * (row_bytes + std::int64_t{sizeof(JSAMPROW)});
  // Without the AC scans the scale makes no use of, a progressive picture decodes to the same pixels in a
  // fraction of the time, and of the memory: the components it leaves them out of keep their DC
  // coefficients only. The stream without them is a copy.
  std::vector<bool> dc_only;
  if (!Allocated([&] { dc_only = DcOnlyComponents(decompressor.info); })) return OutOfMemory();
  const bool leave_out_ac_scans = LeavesOutAcScans(layout, dc_only);
  if (!leave_out_ac_scans) dc_only.assign(dc_only.size(), false);
  const std::int64_t coefficient_bytes = WholeImageCoefficientBytes(layout, dc_only);
  const std::int64_t filtered_bytes = leave_out_ac_scans ? std::int64_t(data.size()) : 0;
  if (!accept_cost({PixelSize(width, height), coefficient_bytes + filtered_bytes + strip_bytes,
                    decoded_at_area_size ? PixelSize() : decoded_size})) {
    return JpegFailure{JpegFailure::Kind::kRefused, {}};
  }
  // Checked before any scan is decoded, since the decoder would walk every block of a scan whatever its data.
  if (const int starved = FirstStarvedScan(layout); starved >= 0) {
    const JpegLayout::Scan& scan = layout.scans[std::size_t(starved)];
    return Damaged("scan " + std::to_string(starved + 1) + " holds " + std::to_string(scan.end - scan.data_begin) +
                   " bytes, too few for its " + std::to_string(ScanBlocks(layout, scan)) + " blocks");
  }
  if (const std::optional<ScanTotals> starved = StarvedArithmeticScans(layout)) {
    return Damaged("its arithmetic-coded scans hold " + std::to_string(starved->bytes) +
                   (starved->bytes == 1 ? " byte" : " bytes") + ", too few for their " +
                   std::to_string(starved->blocks) + " blocks");
  }

  std::vector<unsigned char> filtered;
  if (leave_out_ac_scans) {
    if (!Allocated([&] { filtered = WithoutAcScansOf(data, layout, dc_only); })) return OutOfMemory();
    jpeg.jpeg_abort_decompress(&decompressor.info);
    // Block smoothing would guess coefficients from the AC scans left out.
    if (!Prepare(&decompressor, true, filtered.data(), filtered.size(), numerator, false)) {
      return DecoderError(decompressor);
    }
  }
  decompressor.coefficients.Plan(coefficient_bytes, dc_only);

  const bool cmyk = decompressor.info.out_color_space == JCS_CMYK;
  Raster fitted;
  if (decoded_at_area_size) {
    fitted = Raster::Allocate(decoded_size);
    if (fitted.IsNull()) return OutOfMemory();
    std::vector<JSAMPROW> rows;
    if (!Allocated([&] { rows.resize(std::size_t(fitted.Height())); })) return OutOfMemory();
    for (int y = 0; y < fitted.Height(); ++y) rows[std::size_t(y)] = reinterpret_cast<JSAMPROW>(fitted.Row(y));
    if (!DecodeRows(jpeg, &decompressor.info, &decompressor.session, rows.data())) return DecoderError(decompressor);
    if (cmyk) ConvertInvertedCmykToRgb(rows.data(), fitted.Height(), fitted.Width());
  } else {
    AreaResampler resampler(decoded_size, upright, area, AreaResampler::kPixel);
    if (!resampler.IsValid()) return OutOfMemory();
    std::vector<JSAMPLE> strip;
    std::vector<JSAMPROW> strip_starts;
    if (!Allocated([&] {
          strip.resize(std::size_t(strip_rows) * std::size_t(row_bytes));
          strip_starts.resize(std::size_t(strip_rows));
        })) {
      return OutOfMemory();
    }
    for (int y = 0; y < strip_rows; ++y) {
      strip_starts[std::size_t(y)] = strip.data() + std::size_t(y) * std::size_t(row_bytes);
    }
    // Rows in a strip that no area row which is made draws on are neither converted nor resampled.
    auto resample = [&resampler, cmyk, decoded_size](JSAMPARRAY rows, int row_count) {
      for (int y = 0; y < row_count; ++y) {
        if (!resampler.NeedsNextRow()) {
          resampler.SkipRow();
          continue;
        }
        if (cmyk) ConvertInvertedCmykToRgb(rows + y, 1, decoded_size.width());
        resampler.AddRow(rows[y]);
      }
    };
    // Runs of them between strips are not made at all.
    auto skip = [&resampler](int most) {
      const int rows = std::min(resampler.UnneededRowsAhead(), most);
      resampler.SkipRows(rows);
      return rows;
    };
    if (!DecodeStrips(jpeg, &decompressor.info, &decompressor.session, strip_starts.data(), strip_rows, resample,
                      skip)) {
      return DecoderError(decompressor);
    }
    fitted = resampler.TakePicture();
  }
  Raster upright_area = ApplyTransformation(std::move(fitted), upright);
  if (upright_area.IsNull()) return OutOfMemory();
  return JpegArea{std::move(upright_area), PixelSize(width, height), upright};
}

}  // namespace skyloom::picture
