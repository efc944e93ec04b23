#include "picture/jxl_decoder.h"

#include <QString>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <QThread>

#include <algorithm>

#include "picture/area_resampler.h"
#include "picture/decode_limit.h"
#include "picture/fit_to_area.h"
#include "picture/orientation.h"
#include "picture/source_size.h"

namespace skyloom::picture {
namespace {

// A full decode is spread over a few threads: it is the slowest of the decoders by far, about 18 million
// pixels a second on one core, and the pixels of a JPEG XL picture have no smaller scale to decode instead
// until the 1:8 DC image covers the area.
constexpr int kMostThreads = 4;

// libjxl keeps the picture being decoded as floating-point planes, one per channel, beside the output.
constexpr qint64 kWorkingBytesPerSample = 4;

LoadError Damaged() {
  return {LoadFailure::kDamaged, QStringLiteral("The JPEG XL data is damaged: libjxl cannot decode it")};
}

LoadError Truncated() {
  return {LoadFailure::kTruncated, QStringLiteral("The file is truncated: the JPEG XL data ends before the picture does")};
}

// Whether a step of progressive decoding `ratio` times smaller than the picture still covers `target`.
bool Covers(const JxlBasicInfo& info, std::size_t ratio, QSize target) {
  return qint64{info.xsize} >= qint64{target.width()} * qint64(ratio) &&
         qint64{info.ysize} >= qint64{target.height()} * qint64(ratio);
}

}  // namespace

bool LooksLikeJxl(std::span<const unsigned char> data) {
  const JxlSignature signature = JxlSignatureCheck(data.data(), data.size());
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

std::variant<QImage, LoadError> DecodeJxl(std::span<const unsigned char> data, qint64 held_bytes) {
  const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder) return OutOfMemory();
  const JxlThreadParallelRunnerPtr runner =
      JxlThreadParallelRunnerMake(nullptr, std::size_t(std::clamp(QThread::idealThreadCount(), 1, kMostThreads)));
  if (!runner) return OutOfMemory();
  if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME_PROGRESSION | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetProgressiveDetail(decoder.get(), kPasses) != JXL_DEC_SUCCESS ||
      JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
      // The picture is turned upright after it is stretched, when it is small.
      JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder.get(), data.data(), data.size()) != JXL_DEC_SUCCESS) {
    return Damaged();
  }
  // The input is left open, so that data that ends early asks for more instead of failing.
  JxlBasicInfo info{};
  QImage::Format format = QImage::Format_RGB888;
  QImageIOHandler::Transformations upright = QImageIOHandler::TransformationNone;
  QImage image;
  for (;;) {
    switch (JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return Damaged();
        const QSize size(static_cast<int>(qMin<quint32>(info.xsize, INT_MAX)),
                         static_cast<int>(qMin<quint32>(info.ysize, INT_MAX)));
        const bool alpha = info.alpha_bits > 0;
        format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        upright = ExifTransformation(info.orientation);
        ReportSourceSize(size, upright);
        // Every pixel takes a byte at least, so counting more pixels than the limit changes no answer and
        // keeps the products below from overflowing.
        const qint64 pixels = std::min(qint64{info.xsize} * info.ysize, kDecodeMemoryLimit + 1);
        const qint64 channels = qint64{info.num_color_channels} + qMin<quint32>(info.num_extra_channels, 256);
        const qint64 decoding = held_bytes + pixels * channels * kWorkingBytesPerSample + pixels * (alpha ? 4 : 3) +
                                qint64{size.width()} * 4 + kUprightBytes;
        // The decoding alone is checked first: the resampler's estimate lays out its tables for every row.
        if (auto error = CheckDecodeMemory(size, decoding)) return *error;
        if (auto error = CheckDecodeMemory(size, decoding + AreaResampler::BytesNeeded(size, StoredAreaSize(upright)))) {
          return *error;
        }
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        image = QImage(static_cast<int>(info.xsize), static_cast<int>(info.ysize), format);
        if (image.isNull()) return OutOfMemory();
        // QImage rows start on four-byte boundaries.
        const JxlPixelFormat pixel_format{info.alpha_bits > 0 ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
        std::size_t needed = 0;
        if (JxlDecoderImageOutBufferSize(decoder.get(), &pixel_format, &needed) != JXL_DEC_SUCCESS ||
            needed > std::size_t(image.sizeInBytes()) ||
            JxlDecoderSetImageOutBuffer(decoder.get(), &pixel_format, image.bits(), std::size_t(image.sizeInBytes())) !=
                JXL_DEC_SUCCESS) {
          return Damaged();
        }
        break;
      }
      case JXL_DEC_FRAME_PROGRESSION: {
        const std::size_t ratio = JxlDecoderGetIntendedDownsamplingRatio(decoder.get());
        if (ratio > 1 && Covers(info, ratio, StoredAreaSize(upright)) &&
            JxlDecoderFlushImage(decoder.get()) == JXL_DEC_SUCCESS) {
          QImage picture = FitToArea(image, upright);
          if (picture.isNull()) return OutOfMemory();
          return picture;
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE: {
        // The first frame is the one shown; any later ones are left undecoded.
        QImage picture = FitToArea(image, upright);
        if (picture.isNull()) return OutOfMemory();
        return picture;
      }
      case JXL_DEC_NEED_MORE_INPUT:
        return Truncated();
      case JXL_DEC_SUCCESS:
        // The stream ended without a frame to show.
        return Damaged();
      default:
        return Damaged();
    }
  }
}

}  // namespace skyloom::picture
