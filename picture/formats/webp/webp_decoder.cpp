#include "picture/formats/webp/webp_decoder.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/formats/webp/released_rows.h"
#include "picture/formats/webp/webp_orientation.h"
#include "picture/formats/whole_picture.h"
#include "picture/libraries/webp_library.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

constexpr char kFormat[] = "WEBP";

// libwebp's pixels in the order of a Pixel in memory, so that a row goes to the resampler as it is written.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr WEBP_CSP_MODE kPixelMode = kLittleEndian ? MODE_BGRA : MODE_ARGB;
constexpr int kAlphaByte = kLittleEndian ? 3 : 0;

// A still picture, and an animation's frame, has at most 16383 pixels each way (14 bits).
constexpr std::int64_t kLargestSide = 16383;

// What libwebp holds beside its output, measured on pictures of 4000 x 3000 and counted with room: a
// lossless picture is decoded whole as 32-bit pixels, with its transforms' and codes' sub-images (a
// quarter of that at most), 16 rows of cache and its Huffman tables; a lossy one holds a few rows of
// macroblocks, and with transparency its alpha plane and the lossless decoding of that.
constexpr std::int64_t kLosslessBytesPerPixel = 5;
constexpr std::int64_t kLosslessCacheRows = 17;
constexpr std::int64_t kHuffmanTableBytes = std::int64_t{8} << 20;
constexpr std::int64_t kLossyBytesPerColumn = 512;
constexpr std::int64_t kLossyFixedBytes = std::int64_t{64} << 10;

// The data goes to libwebp in pieces of about this many of its rows, so that the rows it writes before
// they are read stay few; a lossless picture resumes from the last rows it completed (every 8th row),
// so its pieces are larger.
constexpr std::int64_t kLossyRowsPerPiece = 64;
constexpr std::int64_t kLosslessRowsPerPiece = 256;
constexpr std::size_t kLeastPiece = std::size_t{16} << 10;

std::int64_t LibwebpBytes(PixelSize size, bool lossless, bool alpha) {
  const std::int64_t pixels = size.area();
  const std::int64_t whole = pixels * kLosslessBytesPerPixel + size.width() * kLosslessCacheRows * 4;
  if (lossless) return whole + kHuffmanTableBytes;
  return size.width() * kLossyBytesPerColumn + kLossyFixedBytes + (alpha ? whole + kHuffmanTableBytes : 0);
}

LoadError StatusError(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED:
      return TruncatedData(kFormat);
    case VP8_STATUS_OUT_OF_MEMORY:
      return OutOfMemory();
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return DamagedData(kFormat, QStringLiteral("it uses a feature libwebp does not support"));
    default:
      return DamagedData(kFormat, QStringLiteral("libwebp cannot decode it"));
  }
}

VP8StatusCode GetFeatures(std::span<const unsigned char> data, WebPBitstreamFeatures* features) {
  return Webp().WebPGetFeaturesInternal(data.data(), data.size(), features, WEBP_DECODER_ABI_VERSION);
}

// Whether the file says it has transparency: the flag of its extended header (VP8X), or a lossless
// picture's own flag. A picture without it is shown as stored, whatever alpha its pixels carry.
bool DeclaresAlpha(std::span<const unsigned char> data, const WebPBitstreamFeatures& features) {
  constexpr std::size_t kFlagsAt = 20;  // after the RIFF header and the VP8X chunk's name and size
  constexpr unsigned char kAlphaFlag = 0x10;
  if (data.size() > kFlagsAt && std::memcmp(data.data() + 12, "VP8X", 4) == 0) {
    return (data[kFlagsAt] & kAlphaFlag) != 0;
  }
  return features.has_alpha != 0;
}

struct IncrementalDeleter {
  void operator()(WebPIDecoder* decoder) const { Webp().WebPIDelete(decoder); }
};
struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { Webp().WebPDemuxDelete(demux); }
};

// The bitstream libwebp decodes, and where its picture lies on the canvas the area shows: the whole
// canvas for a still picture, for an animation its first frame's rectangle.
struct Frame {
  std::span<const unsigned char> data;
  PixelSize size;
  int left = 0;
  int top = 0;
  bool lossless = false;
};

// What the picture is fitted as, and the memory already counted for it (an animation's demuxer).
struct Fitting {
  const DecodeRequest& request;
  PixelSize canvas;
  bool alpha;
  Transformation upright;
  std::int64_t counted_bytes;
};

// Each colour of a row of Pixels over black by its alpha, in place.
void PutOverBlack(unsigned char* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    const unsigned char alpha = row[kAlphaByte];
    for (int channel = 0; channel < 4; ++channel) {
      if (channel != kAlphaByte) row[channel] = OverBlack(row[channel], alpha);
    }
  }
}

// The frame's rows as libwebp writes them, into the resampler of the canvas: the data is handed over a
// piece at a time, and after each piece the rows libwebp has finished are put over black, given to the
// resampler and their memory given back.
DecodeOutcome DecodeRows(const Fitting& fitting, const Frame& frame) {
  const PixelSize canvas = fitting.canvas;
  const int bytes_per_pixel = fitting.alpha ? 4 : 3;
  const AreaResampler::PixelLayout layout = fitting.alpha ? AreaResampler::kPixel : AreaResampler::kRgb;
  const bool on_canvas = frame.size != canvas;
  const std::int64_t row_bytes = std::int64_t{frame.size.width()} * bytes_per_pixel;
  const std::int64_t canvas_row_bytes = on_canvas ? std::int64_t{canvas.width()} * bytes_per_pixel : 0;
  // Every row libwebp writes is counted, since data that codes many rows in few bytes can have it write
  // them all before one is read.
  const std::int64_t decoding = fitting.counted_bytes + LibwebpBytes(frame.size, frame.lossless, fitting.alpha) +
                                row_bytes * frame.size.height() + canvas_row_bytes + kUprightBytes;
  if (auto error = CheckDecodeMemory(canvas, decoding)) return *error;
  if (auto error = CheckDecodeMemory(canvas, decoding + AreaResampler::BytesNeeded(canvas, fitting.upright, layout))) {
    return *error;
  }
  ReleasedRows rows(row_bytes, frame.size.height());
  if (rows.Data() == nullptr) return OutOfMemory();
  AreaResampler resampler(canvas, fitting.upright, fitting.request.area, layout);
  if (!resampler.IsValid()) return OutOfMemory();
  // The canvas around the frame is black.
  std::vector<unsigned char> canvas_row;
  try {
    canvas_row.assign(std::size_t(canvas_row_bytes), 0);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }

  // On one thread: libwebp's second, which filters a lossy picture while the first decodes, waits for it at
  // every piece, and a load took as long with it.
  WebPDecoderConfig config;
  (void)Webp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION);
  config.output.colorspace = fitting.alpha ? kPixelMode : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rows.Data();
  config.output.u.RGBA.stride = static_cast<int>(row_bytes);
  config.output.u.RGBA.size = rows.Bytes();
  const std::unique_ptr<WebPIDecoder, IncrementalDeleter> decoder(Webp().WebPIDecode(nullptr, 0, &config));
  if (!decoder) return OutOfMemory();

  resampler.AddBlackRows(frame.top);
  const std::size_t size = frame.data.size();
  const std::int64_t rows_per_piece = frame.lossless ? kLosslessRowsPerPiece : kLossyRowsPerPiece;
  std::size_t piece =
      std::max(kLeastPiece, std::size_t(std::int64_t(size / std::size_t(frame.size.height())) * rows_per_piece));
  int given = 0;
  for (std::size_t fed = 0;;) {
    fed = std::min(size, fed + piece);
    // The data stays where it is and grows by a piece each time: libwebp reads it in place.
    const VP8StatusCode status = Webp().WebPIUpdate(decoder.get(), frame.data.data(), fed);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) return StatusError(status);
    // The rows libwebp names are complete once the call is back.
    int written = 0;
    (void)Webp().WebPIDecGetRGB(decoder.get(), &written, nullptr, nullptr, nullptr);
    for (; given < std::min(written, frame.size.height()); ++given) {
      if (!resampler.NeedsNextRow()) {
        resampler.SkipRow();
        continue;
      }
      unsigned char* row = rows.Row(given);
      if (fitting.alpha) PutOverBlack(row, frame.size.width());
      if (on_canvas) {
        std::memcpy(canvas_row.data() + std::size_t(frame.left) * std::size_t(bytes_per_pixel), row,
                    std::size_t(row_bytes));
        resampler.AddRow(canvas_row.data());
      } else {
        resampler.AddRow(row);
      }
    }
    rows.ReleaseAbove(given);
    if (status == VP8_STATUS_OK) break;
    // libwebp reads a lossless picture's header (its transforms and codes) again from the start while it is
    // incomplete: until the first row comes, each piece is twice the last, so that reading it costs twice
    // its length at most.
    if (written == 0) piece = std::min(piece * 2, size);
    if (fed == size) return TruncatedData(kFormat);
  }
  if (given < frame.size.height()) return DamagedData(kFormat, QStringLiteral("libwebp cannot decode it"));
  resampler.AddBlackRows(canvas.height() - frame.top - frame.size.height());
  return Decoded(ApplyTransformation(resampler.TakePicture(), fitting.upright),
                 UprightSize(canvas, fitting.upright));
}

// An animation's first frame, found by libwebp's demuxer, on its canvas, which is otherwise transparent
// and so shows black. The canvas's rows above and below the frame cost nothing; its rows beside it are
// shrunk whole.
DecodeOutcome DecodeFirstFrame(Fitting fitting) {
  const std::span<const unsigned char> data = fitting.request.data;
  const PixelSize canvas = fitting.canvas;
  // The canvas's width goes through the resampler for every row of the frame.
  if (canvas.area() > kLargestSide * kLargestSide) {
    return LoadError{LoadFailure::kTooLarge,
                     QStringLiteral("The picture is too large: its animation's canvas of %1 x %2 pixels is larger "
                                    "than a WebP picture may be (%3 x %3)")
                         .arg(canvas.width())
                         .arg(canvas.height())
                         .arg(kLargestSide)};
  }
  // The demuxer lists every frame and chunk, each in less memory than the smallest one takes in the file.
  fitting.counted_bytes += std::int64_t(data.size()) * 4;
  if (auto error = CheckDecodeMemory(canvas, fitting.counted_bytes)) return *error;
  const WebPData whole{data.data(), data.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(
      Webp().WebPDemuxInternal(&whole, 1, &state, WEBP_DEMUX_ABI_VERSION));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) {
    return DamagedData(kFormat, QStringLiteral("libwebp cannot read its frames"));
  }
  if (state != WEBP_DEMUX_DONE) return TruncatedData(kFormat);
  WebPIterator iterator{};
  if (Webp().WebPDemuxGetFrame(demux.get(), 1, &iterator) == 0) {
    return DamagedData(kFormat, QStringLiteral("its animation has no frame"));
  }
  Frame frame{{iterator.fragment.bytes, iterator.fragment.size},
              PixelSize(iterator.width, iterator.height),
              iterator.x_offset,
              iterator.y_offset};
  Webp().WebPDemuxReleaseIterator(&iterator);
  WebPBitstreamFeatures features{};
  if (const VP8StatusCode status = GetFeatures(frame.data, &features); status != VP8_STATUS_OK) {
    return StatusError(status);
  }
  // The demuxer has checked that the frame lies on the canvas, and that its picture is the frame's size.
  frame.lossless = features.format == 2;
  return DecodeRows(fitting, frame);
}

}  // namespace

bool LooksLikeWebp(std::span<const unsigned char> data) {
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

DecodeOutcome DecodeWebp(const DecodeRequest& request) {
  if (LoadWebpLibrary() == nullptr) return MissingWebpLibrary();
  const std::span<const unsigned char> data = request.data;
  WebPBitstreamFeatures features{};
  if (const VP8StatusCode status = GetFeatures(data, &features); status != VP8_STATUS_OK) return StatusError(status);
  const PixelSize size(features.width, features.height);
  if (size.empty()) return DamagedData(kFormat, QStringLiteral("it states no size"));
  // The picture is turned upright after it is stretched, when it is small.
  const Fitting fitting{request, size, DeclaresAlpha(data, features), ExifTransformation(WebpOrientation(data)),
                        request.held_bytes};
  if (features.has_animation != 0) return DecodeFirstFrame(fitting);
  return DecodeRows(fitting, Frame{data, size, 0, 0, features.format == 2});
}

}  // namespace skyloom::picture
