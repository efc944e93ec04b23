#include "picture/formats/heif/hevc_decoder.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "picture/formats/heif/hevc_sequence_size.h"
#include "picture/libraries/de265_library.h"
#include "picture/libraries/heif_library.h"

namespace skyloom::picture {
namespace {

// libde265's worker threads, as for the other decoders that spread their work: x265 codes the rows of a
// picture so that they decode in parallel. With one core a worker only hands the work over, so the picture
// is decoded on the calling thread (the README's table of the code's choices has the figures).
constexpr int kMostThreads = 4;
// Encoders pad a picture to whole coding blocks, 64 samples at most, and crop the padding off again.
constexpr std::uint64_t kMostPadding = 64;

// Whether a picture of `coded` samples, `shown` once its padding is cropped, is one the file states: no more
// than `most_pixels` shown (0: any number) and padded by less than a coding block.
bool IsStatedSize(std::uint64_t coded_width, std::uint64_t coded_height, std::uint64_t shown_width,
                  std::uint64_t shown_height, std::uint64_t most_pixels) {
  if (shown_width == 0 || shown_height == 0) return false;
  if (most_pixels > 0 && shown_width > most_pixels / shown_height) return false;
  return coded_width < shown_width + kMostPadding && coded_height < shown_height + kMostPadding;
}

const De265Library& De265() { return *LoadDe265Library(); }

heif_error Success() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error DecoderError() {
  return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "libde265 cannot decode it"};
}
heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }
heif_error EndOfData() {
  return {heif_error_Decoder_plugin_error, heif_suberror_End_of_data, "the data ends in a unit"};
}

// A picture libde265 decodes into: a libheif image of the coded size, and the part of it that is shown.
struct Buffer {
  heif_image* image = nullptr;
  int crop_left = 0;
  int crop_top = 0;
  int visible_width = 0;
  int visible_height = 0;
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;
  bool grey = false;
  int bits = 8;
  bool freed_by_libde265 = false;
};

}  // namespace

// One picture's coded data, pushed to libde265 as it is handed over and decoded at once.
struct HevcDecoder::State {
  ~State();

  de265_decoder_context* context = nullptr;
  bool strict = false;
  // Taken on the thread that starts the decode, since libde265's own threads ask for buffers too.
  std::uint64_t most_pixels = 0;
  bool unequal_depths = false;
  bool refused = false;  // a sequence announced pictures larger than the file states

  std::mutex mutex;  // over the buffers, which libde265's threads also ask for and give back
  std::vector<std::unique_ptr<Buffer>> buffers;
  Buffer* output = nullptr;    // the picture libde265 put out last, when it decoded into one of the buffers
  heif_image* copy = nullptr;  // or the picture libde265 put out last in memory of its own, copied
  const de265_image* kept = nullptr;  // or that picture kept where libde265 put it, with the decoder
};

HevcDecoder::State::~State() {
  if (context != nullptr) (void)De265().de265_free_decoder(context);
  for (const auto& buffer : buffers) Heif().heif_image_release(buffer->image);
  Heif().heif_image_release(copy);
}

namespace {

heif_channel ChannelOf(int plane) {
  constexpr heif_channel kChannels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  return kChannels[plane];
}

// The buffer of a picture, refused when the picture is larger than the file states or its planes differ
// in depth; filled with zeros, as libde265 fills its own, so that what a damaged picture leaves undecoded
// reads the same.
int GetBuffer(de265_decoder_context* /*context*/, de265_image_spec* layout, de265_image* picture, void* opaque) {
  auto* decoder = static_cast<HevcDecoder::State*>(opaque);
  const de265_chroma chroma = De265().de265_get_chroma_format(picture);
  auto buffer = std::make_unique<Buffer>();
  buffer->grey = chroma == de265_chroma_mono;
  buffer->bits = De265().de265_get_bits_per_pixel(picture, 0);
  if (!buffer->grey && De265().de265_get_bits_per_pixel(picture, 1) != buffer->bits) {
    decoder->unequal_depths = true;
    return 0;
  }
  if (layout->width <= 0 || layout->height <= 0 || layout->visible_width <= 0 || layout->visible_height <= 0 ||
      buffer->bits < 8 || buffer->bits > 16 ||
      !IsStatedSize(std::uint64_t(layout->width), std::uint64_t(layout->height), std::uint64_t(layout->visible_width),
                    std::uint64_t(layout->visible_height), decoder->most_pixels)) {
    return 0;
  }
  buffer->crop_left = layout->crop_left;
  buffer->crop_top = layout->crop_top;
  buffer->visible_width = layout->visible_width;
  buffer->visible_height = layout->visible_height;
  buffer->chroma_shift_x = chroma == de265_chroma_420 || chroma == de265_chroma_422 ? 1 : 0;
  buffer->chroma_shift_y = chroma == de265_chroma_420 ? 1 : 0;
  if (Heif()
          .heif_image_create(layout->width, layout->height,
                             buffer->grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                             static_cast<heif_chroma>(chroma), &buffer->image)
          .code != heif_error_Ok) {
    return 0;
  }
  const std::size_t sample_bytes = buffer->bits > 8 ? 2 : 1;
  const int planes = buffer->grey ? 1 : 3;
  std::uint8_t* samples[3] = {};
  int strides[3] = {};
  for (int plane = 0; plane < planes; ++plane) {
    const int width = plane == 0 ? layout->width : layout->width >> buffer->chroma_shift_x;
    const int height = plane == 0 ? layout->height : layout->height >> buffer->chroma_shift_y;
    if (Heif().heif_image_add_plane(buffer->image, ChannelOf(plane), width, height, buffer->bits).code ==
        heif_error_Ok) {
      samples[plane] = Heif().heif_image_get_plane(buffer->image, ChannelOf(plane), &strides[plane]);
    }
    // libde265 counts a plane's stride in whole samples.
    if (samples[plane] == nullptr || strides[plane] % sample_bytes != 0) {
      Heif().heif_image_release(buffer->image);
      return 0;
    }
    std::memset(samples[plane], 0, std::size_t(strides[plane]) * std::size_t(height));
  }
  for (int plane = 0; plane < 3; ++plane) {
    De265().de265_set_image_plane(picture, plane, samples[plane], strides[plane], buffer.get());
  }
  const std::lock_guard lock(decoder->mutex);
  decoder->buffers.push_back(std::move(buffer));
  return 1;
}

void ReleaseBuffer(de265_decoder_context* /*context*/, de265_image* picture, void* opaque) {
  auto* decoder = static_cast<HevcDecoder::State*>(opaque);
  auto* buffer = static_cast<Buffer*>(De265().de265_get_image_plane_user_data(picture, 0));
  const std::lock_guard lock(decoder->mutex);
  // The picture put out stays for libheif.
  if (buffer == decoder->output) {
    buffer->freed_by_libde265 = true;
    return;
  }
  const auto found = std::find_if(decoder->buffers.begin(), decoder->buffers.end(),
                                  [&](const auto& held) { return held.get() == buffer; });
  if (found == decoder->buffers.end()) return;
  Heif().heif_image_release(buffer->image);
  decoder->buffers.erase(found);
}

// Makes `buffer` the picture put out, giving back the one put out before it when libde265 has.
void TakeOutput(HevcDecoder::State& decoder, Buffer* buffer) {
  const std::lock_guard lock(decoder.mutex);
  Buffer* previous = decoder.output;
  decoder.output = buffer;
  if (previous == nullptr || previous == buffer || !previous->freed_by_libde265) return;
  const auto found = std::find_if(decoder.buffers.begin(), decoder.buffers.end(),
                                  [&](const auto& held) { return held.get() == previous; });
  if (found == decoder.buffers.end()) return;
  Heif().heif_image_release(previous->image);
  decoder.buffers.erase(found);
}

// The shown part of a picture whose coded size is cropped, copied into an image of its own.
heif_image* CopyVisible(const Buffer& buffer) {
  heif_image* visible = nullptr;
  if (Heif()
          .heif_image_create(buffer.visible_width, buffer.visible_height,
                             Heif().heif_image_get_colorspace(buffer.image),
                             Heif().heif_image_get_chroma_format(buffer.image), &visible)
          .code != heif_error_Ok) {
    return nullptr;
  }
  const std::size_t sample_bytes = buffer.bits > 8 ? 2 : 1;
  for (int plane = 0; plane < (buffer.grey ? 1 : 3); ++plane) {
    const int shift_x = plane == 0 ? 0 : buffer.chroma_shift_x;
    const int shift_y = plane == 0 ? 0 : buffer.chroma_shift_y;
    // The last chroma sample of an odd size stands for one pixel; the coded picture has it.
    const int width = (buffer.visible_width + (1 << shift_x) - 1) >> shift_x;
    const int height = (buffer.visible_height + (1 << shift_y) - 1) >> shift_y;
    int source_stride = 0;
    int target_stride = 0;
    const std::uint8_t* source = Heif().heif_image_get_plane_readonly(buffer.image, ChannelOf(plane), &source_stride);
    std::uint8_t* target = nullptr;
    if (Heif().heif_image_add_plane(visible, ChannelOf(plane), width, height, buffer.bits).code == heif_error_Ok) {
      target = Heif().heif_image_get_plane(visible, ChannelOf(plane), &target_stride);
    }
    if (source == nullptr || target == nullptr) {
      Heif().heif_image_release(visible);
      return nullptr;
    }
    source += std::ptrdiff_t{source_stride} * (buffer.crop_top >> shift_y) +
              std::ptrdiff_t(sample_bytes) * (buffer.crop_left >> shift_x);
    for (int y = 0; y < height; ++y) {
      std::memcpy(target + std::ptrdiff_t{target_stride} * y, source + std::ptrdiff_t{source_stride} * y,
                  std::size_t(width) * sample_bytes);
    }
  }
  return visible;
}

// A picture that libde265 decoded in memory of its own, copied into a new image as libheif's own HEVC
// decoder does; null without memory.
heif_image* CopyPicture(const de265_image* picture, int bits) {
  const de265_chroma chroma = De265().de265_get_chroma_format(picture);
  const bool grey = chroma == de265_chroma_mono;
  heif_image* image = nullptr;
  if (Heif()
          .heif_image_create(De265().de265_get_image_width(picture, 0), De265().de265_get_image_height(picture, 0),
                             grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                             static_cast<heif_chroma>(chroma), &image)
          .code != heif_error_Ok) {
    return nullptr;
  }
  const std::size_t sample_bytes = bits > 8 ? 2 : 1;
  for (int plane = 0; plane < (grey ? 1 : 3); ++plane) {
    const int width = De265().de265_get_image_width(picture, plane);
    const int height = De265().de265_get_image_height(picture, plane);
    int source_stride = 0;
    int target_stride = 0;
    const std::uint8_t* source = De265().de265_get_image_plane(picture, plane, &source_stride);
    std::uint8_t* target = nullptr;
    if (width > 0 && height > 0 &&
        Heif().heif_image_add_plane(image, ChannelOf(plane), width, height, bits).code == heif_error_Ok) {
      target = Heif().heif_image_get_plane(image, ChannelOf(plane), &target_stride);
    }
    if (source == nullptr || target == nullptr) {
      Heif().heif_image_release(image);
      return nullptr;
    }
    for (int y = 0; y < height; ++y) {
      std::memcpy(target + std::ptrdiff_t{target_stride} * y, source + std::ptrdiff_t{source_stride} * y,
                  std::size_t(width) * sample_bytes);
    }
  }
  return image;
}

// The colour description the coded sequence gives, as libheif's own HEVC decoder records it; a strict
// decode refuses values that have no meaning.
heif_error SetColourDescription(heif_image* image, const de265_image* picture, bool strict) {
  heif_color_profile_nclx* nclx = Heif().heif_nclx_color_profile_alloc();
  if (nclx == nullptr) return NoMemory();
  heif_error error = Heif().heif_nclx_color_profile_set_color_primaries(
      nclx, std::uint16_t(De265().de265_get_image_colour_primaries(picture)));
  if (error.code == heif_error_Ok || !strict) {
    error = Heif().heif_nclx_color_profile_set_transfer_characteristics(
        nclx, std::uint16_t(De265().de265_get_image_transfer_characteristics(picture)));
  }
  if (error.code == heif_error_Ok || !strict) {
    error = Heif().heif_nclx_color_profile_set_matrix_coefficients(
        nclx, std::uint16_t(De265().de265_get_image_matrix_coefficients(picture)));
  }
  if (error.code == heif_error_Ok || !strict) {
    nclx->full_range_flag = std::uint8_t(De265().de265_get_image_full_range_flag(picture) != 0);
    error = Heif().heif_image_set_nclx_color_profile(image, nclx);
  }
  Heif().heif_nclx_color_profile_free(nclx);
  return strict ? error : Success();
}

}  // namespace

HevcDecoder::HevcDecoder(const HevcSettings& settings) : state_(new (std::nothrow) State) {
  if (!state_) return;
  state_->most_pixels = settings.most_pixels;
  state_->strict = settings.strict;
  state_->context = De265().de265_new_decoder();
  if (state_->context == nullptr) {
    state_.reset();
    return;
  }
  static de265_image_allocation allocation{GetBuffer, ReleaseBuffer};
  De265().de265_set_image_allocation_functions(state_->context, &allocation, state_.get());
  const int cores = QThread::idealThreadCount();
  const int threads = settings.worker_threads != HevcSettings::kProgramsChoice ? settings.worker_threads
                      : cores > 1                                              ? std::min(cores, kMostThreads)
                                                                               : 0;
  if (threads > 0) (void)De265().de265_start_worker_threads(state_->context, threads);
}

HevcDecoder::~HevcDecoder() = default;

bool HevcDecoder::IsValid() const { return state_ != nullptr; }

void HevcDecoder::SetStrict(bool strict) {
  if (state_) state_->strict = strict;
}

heif_error HevcDecoder::PushSizedUnits(std::span<const std::uint8_t> units) {
  std::size_t at = 0;
  while (at < units.size()) {
    if (units.size() - at < 4) return EndOfData();
    const std::uint32_t unit_size = std::uint32_t(units[at]) << 24 | std::uint32_t(units[at + 1]) << 16 |
                                    std::uint32_t(units[at + 2]) << 8 | std::uint32_t(units[at + 3]);
    at += 4;
    if (unit_size > units.size() - at) return EndOfData();
    const heif_error error = PushUnit(units.subspan(at, unit_size));
    if (error.code != heif_error_Ok) return error;
    at += unit_size;
  }
  return Success();
}

heif_error HevcDecoder::PushUnit(std::span<const std::uint8_t> unit) {
  if (!state_ || state_->context == nullptr) return NoMemory();
  if (unit.size() > 0x7FFFFFFFu) return EndOfData();
  // libde265 makes room for the pictures a sequence announces with no bound of its own: one larger than
  // the file states is refused here.
  if (IsBaseSequenceParameterSet(unit)) {
    const std::optional<HevcSequenceSize> announced = HevcSequenceSizeOf(unit);
    if (!announced || !IsStatedSize(announced->coded_width, announced->coded_height, announced->shown_width,
                                    announced->shown_height, state_->most_pixels)) {
      state_->refused = true;
      return DecoderError();
    }
  }
  (void)De265().de265_push_NAL(state_->context, unit.data(), int(unit.size()), 0, nullptr);
  return Success();
}

heif_error HevcDecoder::DecodeAll(bool keep_own_picture) {
  if (!state_ || state_->context == nullptr) return NoMemory();
  State* decoder = state_.get();
  if (decoder->refused) return DecoderError();
  (void)De265().de265_flush_data(decoder->context);
  // As libheif's own decoder: every picture the data holds, the last one kept, until libde265 fails.
  heif_error error = Success();
  int more = 0;
  do {
    more = 0;
    if (De265().de265_decode(decoder->context, &more) != DE265_OK) break;
    const de265_image* picture = De265().de265_get_next_picture(decoder->context);
    if (picture == nullptr) continue;
    auto* buffer = static_cast<Buffer*>(De265().de265_get_image_plane_user_data(picture, 0));
    TakeOutput(*decoder, buffer);
    Heif().heif_image_release(decoder->copy);
    decoder->copy = nullptr;
    heif_image* image = buffer != nullptr ? buffer->image : nullptr;
    // libde265 puts a picture filtered on the calling thread out in memory of its own.
    if (buffer == nullptr) {
      const int bits = De265().de265_get_bits_per_pixel(picture, 0);
      if (De265().de265_get_chroma_format(picture) != de265_chroma_mono &&
          De265().de265_get_bits_per_pixel(picture, 1) != bits) {
        decoder->unequal_depths = true;
        break;
      }
      // The last picture can stay where it is, the decoder kept with it, rather than be copied.
      if (keep_own_picture && more == 0) {
        decoder->kept = picture;
        return Success();
      }
      image = decoder->copy = CopyPicture(picture, bits);
      if (image == nullptr) {
        error = NoMemory();
        break;
      }
    }
    error = SetColourDescription(image, picture, decoder->strict);
    De265().de265_release_next_picture(decoder->context);
  } while (more != 0 && error.code == heif_error_Ok);
  // libde265's working memory goes before the picture is taken on.
  (void)De265().de265_free_decoder(decoder->context);
  decoder->context = nullptr;
  return error;
}

heif_error HevcDecoder::Decode(heif_image** out) {
  *out = nullptr;
  const heif_error error = DecodeAll(false);
  if (error.code != heif_error_Ok) return error;
  return TakeImage(out);
}

heif_error HevcDecoder::TakeImage(heif_image** out) {
  *out = nullptr;
  State* decoder = state_.get();
  if (decoder->copy != nullptr) {
    *out = std::exchange(decoder->copy, nullptr);
    return Success();
  }
  if (decoder->output == nullptr) {
    if (decoder->unequal_depths) {
      return {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
              "the picture's planes differ in depth"};
    }
    return DecoderError();
  }
  const Buffer& output = *decoder->output;
  heif_image* image = output.image;
  const bool cropped = output.crop_left != 0 || output.crop_top != 0 ||
                       output.visible_width != Heif().heif_image_get_width(image, heif_channel_Y) ||
                       output.visible_height != Heif().heif_image_get_height(image, heif_channel_Y);
  if (cropped) {
    image = CopyVisible(output);
    if (image == nullptr) return NoMemory();
    heif_color_profile_nclx* nclx = nullptr;
    if (Heif().heif_image_get_nclx_color_profile(output.image, &nclx).code == heif_error_Ok && nclx != nullptr) {
      (void)Heif().heif_image_set_nclx_color_profile(image, nclx);
    }
    Heif().heif_nclx_color_profile_free(nclx);
  } else {
    // Handed over as it is: whoever takes it releases it from now on.
    std::erase_if(decoder->buffers, [&](const auto& held) { return held.get() == &output; });
    decoder->output = nullptr;
  }
  *out = image;
  return Success();
}

std::optional<DecodedPlanes> PlanesOfHevcImage(heif_image* image) {
  std::shared_ptr<void> owner(image, [](void* held) { Heif().heif_image_release(static_cast<heif_image*>(held)); });
  const heif_colorspace colorspace = Heif().heif_image_get_colorspace(image);
  const heif_chroma chroma = Heif().heif_image_get_chroma_format(image);
  DecodedPlanes planes;
  planes.grey = colorspace == heif_colorspace_monochrome;
  if (planes.grey ? chroma != heif_chroma_monochrome
                  : colorspace != heif_colorspace_YCbCr ||
                        (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444)) {
    return std::nullopt;
  }
  planes.chroma_shift_x = chroma == heif_chroma_420 || chroma == heif_chroma_422 ? 1 : 0;
  planes.chroma_shift_y = chroma == heif_chroma_420 ? 1 : 0;
  planes.width = Heif().heif_image_get_width(image, heif_channel_Y);
  planes.height = Heif().heif_image_get_height(image, heif_channel_Y);
  planes.bits = Heif().heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
  for (int plane = 0; plane < (planes.grey ? 1 : 3); ++plane) {
    const heif_channel channel = ChannelOf(plane);
    if (Heif().heif_image_get_bits_per_pixel_range(image, channel) != planes.bits) return std::nullopt;
    int stride = 0;
    DecodedPlanes::Plane& samples = planes.planes[plane];
    samples.samples = Heif().heif_image_get_plane_readonly(image, channel, &stride);
    samples.stride = stride;
    samples.width = Heif().heif_image_get_width(image, channel);
    samples.height = Heif().heif_image_get_height(image, channel);
    if (samples.samples == nullptr) return std::nullopt;
  }
  heif_color_profile_nclx* nclx = nullptr;
  if (Heif().heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx != nullptr) {
    planes.stream_encoding = YCbCrEncoding{int(nclx->matrix_coefficients), nclx->full_range_flag != 0};
  }
  Heif().heif_nclx_color_profile_free(nclx);
  planes.owner = std::move(owner);
  return planes;
}

std::variant<DecodedPlanes, heif_error> DecodeHevcPlanes(const std::vector<std::span<const std::uint8_t>>& units,
                                                         const HevcSettings& settings) {
  std::shared_ptr<HevcDecoder> decoder(new (std::nothrow) HevcDecoder(settings));
  if (!decoder || !decoder->IsValid()) return NoMemory();
  for (const std::span<const std::uint8_t> unit : units) {
    const heif_error error = decoder->PushUnit(unit);
    if (error.code != heif_error_Ok) return error;
  }
  return decoder->DecodePlanes(decoder);
}

std::variant<DecodedPlanes, heif_error> HevcDecoder::DecodePlanes(const std::shared_ptr<HevcDecoder>& self) {
  const heif_error error = DecodeAll(true);
  if (error.code != heif_error_Ok) return error;
  const de265_image* picture = state_->kept;
  if (picture == nullptr) {
    heif_image* image = nullptr;
    const heif_error finished = TakeImage(&image);
    if (finished.code != heif_error_Ok) return finished;
    std::optional<DecodedPlanes> planes = PlanesOfHevcImage(image);
    if (!planes) return DecoderError();
    return std::move(*planes);
  }
  DecodedPlanes planes;
  const de265_chroma chroma = De265().de265_get_chroma_format(picture);
  planes.grey = chroma == de265_chroma_mono;
  planes.chroma_shift_x = chroma == de265_chroma_420 || chroma == de265_chroma_422 ? 1 : 0;
  planes.chroma_shift_y = chroma == de265_chroma_420 ? 1 : 0;
  planes.width = De265().de265_get_image_width(picture, 0);
  planes.height = De265().de265_get_image_height(picture, 0);
  planes.bits = De265().de265_get_bits_per_pixel(picture, 0);
  for (int plane = 0; plane < (planes.grey ? 1 : 3); ++plane) {
    int stride = 0;
    DecodedPlanes::Plane& samples = planes.planes[plane];
    samples.samples = De265().de265_get_image_plane(picture, plane, &stride);
    samples.stride = stride;
    samples.width = De265().de265_get_image_width(picture, plane);
    samples.height = De265().de265_get_image_height(picture, plane);
    if (samples.samples == nullptr) return DecoderError();
  }
  planes.stream_encoding = YCbCrEncoding{De265().de265_get_image_matrix_coefficients(picture),
                                         De265().de265_get_image_full_range_flag(picture) != 0};
  // The picture lives as long as the decoder that holds it.
  planes.owner = self;
  return planes;
}

}  // namespace skyloom::picture
