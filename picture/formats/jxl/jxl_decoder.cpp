#include "picture/formats/jxl/jxl_decoder.h"

#include <QString>

#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/limits/decode_limit.h"
#include "picture/limits/memory_budget.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/libraries/jxl_library.h"
#include "picture/libraries/library_diagnostics.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/ordered_rows.h"

namespace skyloom::picture {
namespace {

// A full decode is spread over a few threads: it is the slowest of the decoders by far, about 18 million
// pixels a second on one core, and the pixels of a JPEG XL picture have no smaller scale to decode instead
// until the 1:8 DC image covers the area.
constexpr int kMostThreads = 4;

// What libjxl may keep of the picture being decoded: floating-point planes, one per channel; more than it
// was measured to take while handing its pixels over as floats (the README's performance section).
constexpr std::int64_t kWorkingBytesPerSample = 4;

LoadError Damaged() {
  return {LoadFailure::kDamaged, QStringLiteral("The JPEG XL data is damaged: libjxl cannot decode it")};
}

LoadError Truncated() {
  return {LoadFailure::kTruncated, QStringLiteral("The file is truncated: the JPEG XL data ends before the picture does")};
}

// Whether a step of progressive decoding `ratio` times smaller than the picture still covers `target`.
bool Covers(const JxlBasicInfo& info, std::size_t ratio, PixelSize target) {
  return std::int64_t{info.xsize} >= std::int64_t{target.width()} * std::int64_t(ratio) &&
         std::int64_t{info.ysize} >= std::int64_t{target.height()} * std::int64_t(ratio);
}

// The pixels libjxl hands over as they are decoded, from libjxl's threads, put into rows and resampled as
// every other picture is, a row at a time once the rows above it are in.
struct PixelSink {
  OrderedRows* rows;
  int most_threads;  // the threads its memory was counted for
  int channels;
};

void* PrepareSink(void* opaque, std::size_t threads, std::size_t /*pixels_per_thread*/) {
  auto* sink = static_cast<PixelSink*>(opaque);
  if (threads < 1 || threads > std::size_t(sink->most_threads)) return nullptr;
  return sink;
}

void TakePixels(void* opaque, std::size_t /*thread*/, std::size_t x, std::size_t y, std::size_t count,
                const void* pixels) {
  auto* sink = static_cast<PixelSink*>(opaque);
  // A row without memory stays black; its picture is refused when the memory was counted, so this is
  // the system refusing what the limit allowed.
  (void)sink->rows->AddPiece(int(qMin<std::size_t>(x, INT_MAX)), int(qMin<std::size_t>(y, INT_MAX)),
                             int(qMin<std::size_t>(count, INT_MAX)), sink->channels,
                             static_cast<const float*>(pixels));
}

// libjxl wants a clean-up call; the sink's memory is the decoder's caller's.
void ReleaseSink(void* /*opaque*/) {}

// libjxl prints its trace of a failure from whichever thread meets it, its own workers included: each task
// of its runner is run quiet, as the decoding thread is.
struct QuietRun {
  void* jpegxl_opaque;
  JxlParallelRunInit init;
  JxlParallelRunFunction function;
};

int QuietInit(void* opaque, std::size_t threads) {
  const auto* run = static_cast<const QuietRun*>(opaque);
  const QuietDiagnostics quiet;
  return run->init(run->jpegxl_opaque, threads);
}

void QuietFunction(void* opaque, std::uint32_t value, std::size_t thread) {
  const auto* run = static_cast<const QuietRun*>(opaque);
  const QuietDiagnostics quiet;
  run->function(run->jpegxl_opaque, value, thread);
}

// libjxl's thread pool runs every task before it returns, so the run may live on the stack.
JxlParallelRetCode QuietRunner(void* runner, void* jpegxl_opaque, JxlParallelRunInit init,
                               JxlParallelRunFunction function, std::uint32_t start, std::uint32_t end) {
  QuietRun run{jpegxl_opaque, init, function};
  return Jxl().JxlThreadParallelRunner(runner, &run, QuietInit, QuietFunction, start, end);
}

struct DecoderDeleter {
  void operator()(JxlDecoder* decoder) const { Jxl().JxlDecoderDestroy(decoder); }
};
struct RunnerDeleter {
  void operator()(void* runner) const { Jxl().JxlThreadParallelRunnerDestroy(runner); }
};

}  // namespace

bool LooksLikeJxl(std::span<const unsigned char> data) {
  // A JPEG XL file starts with the codestream's two bytes or the container's twelve; no other file is worth
  // loading libjxl for, and without it they decide, so that such a picture is told the library is missing.
  constexpr unsigned char kCodestream[] = {0xFF, 0x0A};
  constexpr unsigned char kContainer[] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  const bool starts_as_jxl =
      (data.size() >= sizeof kCodestream && std::memcmp(data.data(), kCodestream, sizeof kCodestream) == 0) ||
      (data.size() >= sizeof kContainer && std::memcmp(data.data(), kContainer, sizeof kContainer) == 0);
  if (!starts_as_jxl) return false;
  if (LoadJxlLibrary() == nullptr) return true;
  const JxlSignature signature = Jxl().JxlSignatureCheck(data.data(), data.size());
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

DecodeOutcome DecodeJxl(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  if (LoadJxlLibrary() == nullptr) return MissingJxlLibrary();
  const QuietDiagnostics quiet;
  const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(Jxl().JxlDecoderCreate(nullptr));
  if (!decoder) return OutOfMemory();
  const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
  const std::unique_ptr<void, RunnerDeleter> runner(Jxl().JxlThreadParallelRunnerCreate(nullptr, std::size_t(threads)));
  if (!runner) return OutOfMemory();
  if (Jxl().JxlDecoderSubscribeEvents(
          decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME_PROGRESSION | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetProgressiveDetail(decoder.get(), kPasses) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetParallelRunner(decoder.get(), QuietRunner, runner.get()) != JXL_DEC_SUCCESS ||
      // The picture is turned upright after it is stretched, when it is small.
      Jxl().JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetInput(decoder.get(), data.data(), data.size()) != JXL_DEC_SUCCESS) {
    return Damaged();
  }
  // The input is left open, so that data that ends early asks for more instead of failing.
  JxlBasicInfo info{};
  Transformation upright = Transformation::kNone;
  std::unique_ptr<OrderedRows> resampler;
  PixelSink sink{nullptr, threads, 3};
  PixelSize upright_size;
  const auto finish = [&] { return Decoded(ApplyTransformation(resampler->TakePicture(), upright), upright_size); };
  for (;;) {
    switch (Jxl().JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        if (Jxl().JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return Damaged();
        const PixelSize size(static_cast<int>(qMin<quint32>(info.xsize, INT_MAX)),
                         static_cast<int>(qMin<quint32>(info.ysize, INT_MAX)));
        upright = ExifTransformation(info.orientation);
        upright_size = UprightSize(size, upright);
        // Every pixel takes a byte at least, so counting more pixels than the limit changes no answer and
        // keeps the products below from overflowing.
        const std::int64_t pixels = std::min(std::int64_t{info.xsize} * info.ysize, kDecodeMemoryLimit + 1);
        const std::int64_t channels = std::int64_t{info.num_color_channels} + qMin<quint32>(info.num_extra_channels, 256);
        const DecodeCost cost{size, pixels * channels * kWorkingBytesPerSample + OrderedRows::HeldBytes(size), size,
                              AreaResampler::kRgb};
        if (auto error = CheckDecodeCost(request, cost)) return *error;
        resampler = std::make_unique<OrderedRows>(size, upright, request.area);
        if (!resampler->IsValid()) return OutOfMemory();
        sink.rows = resampler.get();
        sink.channels = info.alpha_bits > 0 ? 4 : 3;
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        if (!resampler) return Damaged();
        // As floats: libjxl hands 8-bit pixels over only after making the whole picture in memory, but floats
        // as each group is done, a fraction of the peak.
        const JxlPixelFormat pixel_format{std::uint32_t(sink.channels), JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
        if (Jxl().JxlDecoderSetMultithreadedImageOutCallback(decoder.get(), &pixel_format, PrepareSink, TakePixels,
                                                             ReleaseSink, &sink) != JXL_DEC_SUCCESS) {
          return Damaged();
        }
        break;
      }
      case JXL_DEC_FRAME_PROGRESSION: {
        // A step is shown only while no pixel has come yet: pixels that came at full detail would otherwise
        // be added again by the flush.
        const std::size_t ratio = Jxl().JxlDecoderGetIntendedDownsamplingRatio(decoder.get());
        if (ratio > 1 && resampler && resampler->PixelsAdded() == 0 && Covers(info, ratio, StoredAreaSize(upright)) &&
            Jxl().JxlDecoderFlushImage(decoder.get()) == JXL_DEC_SUCCESS) {
          return finish();
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        // The first frame is the one shown; any later ones are left undecoded.
        if (!resampler) return Damaged();
        return finish();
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
