#include "picture/formats/png/png_streamed_decoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "picture/decode_contract.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/formats/png/png_row_filters.h"

// Inflating is most of a PNG's load, and ISA-L streams it fastest (libdeflate only inflates whole buffers);
// with the inflater alone on a second thread, the load takes about as long as the inflating, half of
// libpng's row by row (the README's performance section has the figures). Faster unfiltering (SIMD) would
// only shorten the side that already waits.
namespace skyloom::picture {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkFrame = 12;  // length and type before the contents, the CRC after
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;
// Blocks of rows between the two threads: enough for the inflating side to run ahead while the other
// resamples, few and small enough to stay far below the memory of the picture.
constexpr int kBlocks = 4;
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr int kMostRowsInBlock = 32;
// Deflate codes at most 258 bytes, a match, in two bits.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

enum ColorType { kGrey = 0, kRgb = 2, kGreyAlpha = 4, kRgba = 6 };

std::uint32_t Be32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

struct Chunk {
  char type[4];
  std::span<const unsigned char> contents;
  [[nodiscard]] bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
  // A lower-case first letter marks a chunk a decoder may skip without understanding it.
  [[nodiscard]] bool IsCritical() const { return (type[0] & 0x20) == 0; }
};

// The chunks of a PNG file one after the other, each whole and with the CRC it was written with.
class ChunkReader {
 public:
  explicit ChunkReader(std::span<const unsigned char> data) : data_(data), position_(kSignatureBytes) {}

  // The next chunk, or nothing where the data ends inside it or its length, type or CRC is wrong.
  [[nodiscard]] std::optional<Chunk> Next() {
    if (data_.size() - position_ < kChunkFrame) return std::nullopt;
    const unsigned char* frame = data_.data() + position_;
    const std::uint32_t length = Be32(frame);
    if (length > kLargestChunk || length > data_.size() - position_ - kChunkFrame) return std::nullopt;
    Chunk chunk{};
    for (int at = 0; at < 4; ++at) {
      const unsigned char letter = frame[4 + at];
      if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
      chunk.type[at] = static_cast<char>(letter);
    }
    // The CRC covers the type and the contents.
    if (crc32_gzip_refl(0, frame + 4, std::uint64_t{length} + 4) != Be32(frame + 8 + length)) return std::nullopt;
    chunk.contents = data_.subspan(position_ + 8, length);
    position_ += kChunkFrame + length;
    return chunk;
  }

  // The contents' bytes of the run of whole chunks of `type` that comes next, without reading them.
  [[nodiscard]] std::uint64_t RunBytes(const char* type) const {
    std::uint64_t bytes = 0;
    for (std::size_t at = position_; data_.size() - at >= kChunkFrame;) {
      const std::uint32_t length = Be32(data_.data() + at);
      if (length > data_.size() - at - kChunkFrame || std::memcmp(data_.data() + at + 4, type, 4) != 0) break;
      bytes += length;
      at += kChunkFrame + length;
    }
    return bytes;
  }

 private:
  std::span<const unsigned char> data_;
  std::size_t position_;
};

struct Header {
  std::uint32_t width;
  std::uint32_t height;
  int bit_depth;
  int color_type;
  [[nodiscard]] int Channels() const {
    switch (color_type) {
      case kGrey: return 1;
      case kGreyAlpha: return 2;
      case kRgb: return 3;
      default: return 4;
    }
  }
  [[nodiscard]] bool HasAlpha() const { return color_type == kGreyAlpha || color_type == kRgba; }
  [[nodiscard]] int PixelBytes() const { return Channels() * bit_depth / 8; }
  [[nodiscard]] std::size_t RowBytes() const { return std::size_t{width} * std::size_t(PixelBytes()); }
  [[nodiscard]] int ResampledChannels() const { return HasAlpha() ? Channels() - 1 : Channels(); }
};

// The header of a picture this decoder takes: a valid IHDR in every field libpng checks, of one of its
// layouts, compressed, filtered and not interlaced the one standard way.
std::optional<Header> ReadHeader(const Chunk& chunk) {
  if (!chunk.Is("IHDR") || chunk.contents.size() != 13) return std::nullopt;
  const unsigned char* fields = chunk.contents.data();
  const Header header{Be32(fields), Be32(fields + 4), fields[8], fields[9]};
  const bool compressed = fields[10] == 0;
  const bool filtered = fields[11] == 0;
  const bool not_interlaced = fields[12] == 0;
  const bool layout = (header.bit_depth == 8 || header.bit_depth == 16) &&
                      (header.color_type == kGrey || header.color_type == kRgb || header.color_type == kGreyAlpha ||
                       header.color_type == kRgba);
  if (header.width == 0 || header.height == 0 || header.width > kLargestChunk || header.height > kLargestChunk ||
      !compressed || !filtered || !not_interlaced || !layout) {
    return std::nullopt;
  }
  return header;
}

// The image data of consecutive IDAT chunks, as one zlib stream, inflated by ISA-L.
class IdatInflater {
 public:
  IdatInflater(ChunkReader* chunks, std::span<const unsigned char> first_contents) : chunks_(chunks) {
    isal_inflate_init(&state_);
    Feed(first_contents);
  }

  // Reads the two bytes of the zlib header and sets the inflater up for the stream they describe: deflate
  // with no preset dictionary, its window at most 32 KiB and never reached past, its Adler-32 checked.
  [[nodiscard]] bool StartStream() {
    unsigned char header[2];
    for (unsigned char& byte : header) {
      while (state_.avail_in == 0) {
        if (!FeedNextChunk()) return false;
      }
      byte = *state_.next_in++;
      --state_.avail_in;
    }
    const int method = header[0] & 0x0F;
    const int window_bits = (header[0] >> 4) + 8;
    const bool preset_dictionary = (header[1] & 0x20) != 0;
    if (method != 8 || window_bits > 15 || preset_dictionary || ((header[0] << 8) | header[1]) % 31 != 0) return false;
    state_.crc_flag = ISAL_ZLIB_NO_HDR_VER;
    state_.hist_bits = static_cast<std::uint32_t>(window_bits);
    return true;
  }

  // Exactly `bytes` bytes of the stream into `out`; false where the stream is damaged or ends early.
  [[nodiscard]] bool Inflate(unsigned char* out, std::size_t bytes) {
    state_.next_out = out;
    state_.avail_out = static_cast<std::uint32_t>(bytes);
    while (state_.avail_out > 0) {
      if (state_.block_state == ISAL_BLOCK_FINISH) return false;
      if (!Step()) return false;
    }
    return true;
  }

  // Whether the stream ends here, its Adler-32 matching, with no further byte to inflate.
  [[nodiscard]] bool Finish() {
    unsigned char excess = 0;
    while (state_.block_state != ISAL_BLOCK_FINISH) {
      state_.next_out = &excess;
      state_.avail_out = 1;
      if (!Step() || state_.avail_out == 0) return false;
    }
    return true;
  }

  [[nodiscard]] static constexpr std::int64_t Bytes() { return std::int64_t{sizeof(IdatInflater)}; }

 private:
  void Feed(std::span<const unsigned char> contents) {
    state_.next_in = const_cast<unsigned char*>(contents.data());
    state_.avail_in = static_cast<std::uint32_t>(contents.size());
  }

  // The stream goes on only in the IDAT chunk right after this one.
  [[nodiscard]] bool FeedNextChunk() {
    const std::optional<Chunk> chunk = chunks_->Next();
    if (!chunk || !chunk->Is("IDAT")) return false;
    Feed(chunk->contents);
    return true;
  }

  // One call of the inflater, then input from the next chunk if it made no progress without more: it may
  // hold output of input it has already taken.
  [[nodiscard]] bool Step() {
    const std::uint32_t in_before = state_.avail_in;
    const std::uint32_t out_before = state_.avail_out;
    if (isal_inflate(&state_) != ISAL_DECOMP_OK) return false;
    if (state_.avail_in != in_before || state_.avail_out != out_before || state_.block_state == ISAL_BLOCK_FINISH) {
      return true;
    }
    return state_.avail_in == 0 && FeedNextChunk();
  }

  ChunkReader* chunks_;
  inflate_state state_{};
};

// Blocks of inflated rows handed from the inflating thread to the resampling one and back.
class BlockQueue {
 public:
  explicit BlockQueue(int blocks) : blocks_(blocks) {}

  // Waits for a free block to inflate into; false once the other side has stopped.
  [[nodiscard]] bool WaitForFreeBlock(int block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || block - freed_ < blocks_; });
    return !stopped_;
  }
  void MarkFilled() {
    const std::lock_guard lock(mutex_);
    ++filled_;
    changed_.notify_all();
  }
  // Waits for the block to be inflated; false once the other side has stopped.
  [[nodiscard]] bool WaitForFilledBlock(int block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || filled_ > block; });
    return filled_ > block && !stopped_;
  }
  void MarkFreed() {
    const std::lock_guard lock(mutex_);
    ++freed_;
    changed_.notify_all();
  }
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  const int blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int filled_ = 0;
  int freed_ = 0;
  bool stopped_ = false;
};

// The unfiltered `row` in the resampler's layout: 8-bit grey or RGB, scaled to 8 bits and put over black
// by the rules every decoder follows.
const unsigned char* ResampledPixels(const Header& header, const unsigned char* row, unsigned char* out) {
  const int channels = header.ResampledChannels();
  if (header.bit_depth == 8) {
    if (!header.HasAlpha()) return row;
    const unsigned char* from = row;
    unsigned char* to = out;
    for (std::uint32_t x = 0; x < header.width; ++x, from += channels + 1, to += channels) {
      for (int channel = 0; channel < channels; ++channel) to[channel] = OverBlack(from[channel], from[channels]);
    }
    return out;
  }
  const int samples = header.Channels();
  const unsigned char* from = row;
  unsigned char* to = out;
  for (std::uint32_t x = 0; x < header.width; ++x, from += 2 * samples, to += channels) {
    for (int channel = 0; channel < channels; ++channel) {
      to[channel] = ScaleBits((std::uint32_t{from[2 * channel]} << 8) | from[2 * channel + 1], 16);
    }
    if (header.HasAlpha()) {
      const std::uint8_t alpha = ScaleBits((std::uint32_t{from[2 * channels]} << 8) | from[2 * channels + 1], 16);
      for (int channel = 0; channel < channels; ++channel) to[channel] = OverBlack(to[channel], alpha);
    }
  }
  return out;
}

// The picture, through the resampler that `make_resampler` makes for its size and pixel layout.
template <typename MakeResampler>
std::optional<Raster> DecodeStreamed(std::span<const unsigned char> data, std::int64_t held_bytes,
                                     const MakeResampler& make_resampler) {
  ChunkReader chunks(data);
  std::optional<Chunk> chunk = chunks.Next();
  if (!chunk) return std::nullopt;
  const std::optional<Header> header = ReadHeader(*chunk);
  if (!header) return std::nullopt;
  // Before the image data, only chunks that change nothing in libpng's pixels and that it never refuses;
  // a palette, a transparent colour or any other critical chunk is libpng's to read.
  for (chunk = chunks.Next(); chunk && !chunk->Is("IDAT"); chunk = chunks.Next()) {
    // libpng passes over the others unread, however long they say they are.
    if (chunk->IsCritical() || chunk->Is("tRNS")) return std::nullopt;
  }
  if (!chunk) return std::nullopt;

  const PixelSize size(static_cast<int>(header->width), static_cast<int>(header->height));
  const AreaResampler::PixelLayout resampled =
      header->ResampledChannels() == 1 ? AreaResampler::kGrey : AreaResampler::kRgb;
  const std::size_t row_bytes = header->RowBytes();
  const std::size_t stride = row_bytes + 1;  // the filter type byte first
  const int block_rows = int(std::clamp<std::size_t>(kBlockBytes / stride, 1, kMostRowsInBlock));
  const std::size_t block_bytes = stride * std::size_t(block_rows);
  const int block_count = int((header->height + std::uint32_t(block_rows) - 1) / std::uint32_t(block_rows));
  const std::int64_t own_bytes = std::int64_t(block_bytes) * kBlocks + std::int64_t(row_bytes) +
                           std::int64_t{header->width} * resampled.bytes_per_pixel + IdatInflater::Bytes();
  // Image data too short for its rows fails in libpng anyway: no need to size anything for it twice.
  const std::uint64_t image_data_bytes = chunk->contents.size() + chunks.RunBytes("IDAT");
  if ((image_data_bytes + 1) * kMostInflatedPerByte < std::uint64_t{stride} * header->height) return std::nullopt;
  const std::int64_t bytes_needed = DecodeCostBytes(held_bytes, {size, own_bytes, size, resampled});
  // Beyond the limit libpng, which needs less, decodes it; within, the memory is held before it is taken.
  if (bytes_needed > DecodeMemoryLimit() || CheckDecodeMemory(size, bytes_needed)) return std::nullopt;

  try {
    std::vector<unsigned char> blocks(block_bytes * kBlocks);
    std::vector<unsigned char> previous_row(row_bytes);
    std::vector<unsigned char> resampled_row(std::size_t{header->width} * std::size_t(resampled.bytes_per_pixel));
    auto inflater = std::make_unique<IdatInflater>(&chunks, chunk->contents);
    AreaResampler resampler = make_resampler(size, resampled);
    if (!resampler.IsValid()) return std::nullopt;

    BlockQueue queue(kBlocks);
    bool inflated = false;
    const auto block_at = [&](int block) { return blocks.data() + block_bytes * std::size_t(block % kBlocks); };
    const auto rows_in = [&](int block) {
      return int(std::min<std::uint32_t>(std::uint32_t(block_rows),
                                         header->height - std::uint32_t(block) * std::uint32_t(block_rows)));
    };
    bool unfiltered = true;
    {
      const auto inflate = [&] {
        bool good = inflater->StartStream();
        for (int block = 0; good && block < block_count; ++block) {
          good =
              queue.WaitForFreeBlock(block) && inflater->Inflate(block_at(block), stride * std::size_t(rows_in(block)));
          if (good) queue.MarkFilled();
        }
        inflated = good && inflater->Finish();
        if (!good) queue.Stop();
      };
      // Rows that all fit in the blocks at once are inflated here, before they are resampled: for a small
      // picture, starting the second thread costs more than the picture.
      std::jthread inflating;
      if (block_count <= kBlocks) {
        inflate();
      } else {
        inflating = std::jthread(inflate);
      }
      // Stops the inflating thread however this side leaves, before the thread is joined.
      struct StopOnExit {
        BlockQueue* queue;
        ~StopOnExit() { queue->Stop(); }
      } stop_on_exit{&queue};

      const unsigned char* previous = nullptr;
      for (int block = 0; unfiltered && block < block_count; ++block) {
        if (!queue.WaitForFilledBlock(block)) {
          unfiltered = false;
          break;
        }
        unsigned char* row = block_at(block);
        const int rows = rows_in(block);
        for (int at = 0; at < rows; ++at, row += stride) {
          if (!UnfilterRow(row, previous, row_bytes, header->PixelBytes())) {
            unfiltered = false;
            break;
          }
          // Every row is unfiltered, since the next is unfiltered against it; only the needed ones are resampled.
          if (resampler.NeedsNextRow()) {
            resampler.AddRow(ResampledPixels(*header, row + 1, resampled_row.data()));
          } else {
            resampler.SkipRow();
          }
          previous = row + 1;
        }
        if (!unfiltered) break;
        // The block goes back to be inflated into; the row above the next block stays here.
        std::memcpy(previous_row.data(), previous, row_bytes);
        previous = previous_row.data();
        queue.MarkFreed();
      }
    }
    if (!unfiltered || !inflated) return std::nullopt;
    Raster picture = resampler.TakePicture();
    if (picture.IsNull()) return std::nullopt;
    return picture;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::system_error&) {
    return std::nullopt;  // no second thread
  }
}

}  // namespace

std::optional<Raster> DecodePngStreamed(std::span<const unsigned char> data, PixelSize stored, std::int64_t held_bytes,
                                        const TargetRows& made) {
  return DecodeStreamed(data, held_bytes, [&](PixelSize size, AreaResampler::PixelLayout layout) {
    return AreaResampler(size, stored, layout, made);
  });
}

std::optional<Raster> DecodePngStreamed(std::span<const unsigned char> data, Transformation upright,
                                        const AreaRequest& area, std::int64_t held_bytes) {
  return DecodeStreamed(data, held_bytes, [&](PixelSize size, AreaResampler::PixelLayout layout) {
    return AreaResampler(size, upright, area, layout);
  });
}

}  // namespace skyloom::picture
