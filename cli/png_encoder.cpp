#include "cli/png_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace skyloom::cli {
namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kColourTypeRgb = 2;
constexpr unsigned char kFilterUp = 2;
// The filtered rows go to the compressor this many bytes at a time, or a row when one is longer.
constexpr std::size_t kChunkBytes = 64 * 1024;

void AppendBigEndian(QByteArray& out, std::uint32_t value) {
  const std::array<char, 4> bytes = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                     static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes.data(), 4);
}

// A chunk is its length, its type, its data and the CRC-32 of type and data.
void AppendChunk(QByteArray& out, const char (&type)[5], QByteArrayView data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const qsizetype typed = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* covered = reinterpret_cast<const unsigned char*>(out.constData() + typed);
  AppendBigEndian(out, crc32_gzip_refl(0, covered, static_cast<std::uint64_t>(out.size() - typed)));
}

// The zlib stream of the filtered rows, deflated as they are made.
class RowDeflater {
 public:
  RowDeflater() : stream_(std::make_unique<isal_zstream>()) {
    isal_deflate_init(stream_.get());
    // Level 0, ISA-L's fastest, needs no buffer of its own.
    stream_->level = 0;
    stream_->gzip_flag = IGZIP_ZLIB;
  }

  // Deflates `bytes`, the last of the stream when `last`; false when ISA-L fails.
  [[nodiscard]] bool Add(const unsigned char* bytes, std::size_t size, bool last) {
    stream_->next_in = const_cast<unsigned char*>(bytes);
    stream_->avail_in = static_cast<std::uint32_t>(size);
    stream_->end_of_stream = last ? 1 : 0;
    stream_->flush = NO_FLUSH;
    do {
      // Room for what the input can grow to, so that each call takes it all.
      const qsizetype written = deflated_.size();
      const qsizetype room = static_cast<qsizetype>(size) + 1024;
      deflated_.resize(written + room);
      stream_->next_out = reinterpret_cast<unsigned char*>(deflated_.data() + written);
      stream_->avail_out = static_cast<std::uint32_t>(room);
      if (isal_deflate(stream_.get()) != COMP_OK) return false;
      deflated_.resize(written + room - static_cast<qsizetype>(stream_->avail_out));
    } while (stream_->avail_in > 0 || (last && stream_->internal_state.state != ZSTATE_END));
    return true;
  }

  [[nodiscard]] const QByteArray& Deflated() const { return deflated_; }

 private:
  std::unique_ptr<isal_zstream> stream_;
  QByteArray deflated_;
};

}  // namespace

std::optional<QByteArray> EncodePng(PixelRows pixels) {
  try {
    QByteArray header;
    AppendBigEndian(header, static_cast<std::uint32_t>(pixels.width));
    AppendBigEndian(header, static_cast<std::uint32_t>(pixels.height));
    // Depth 8, RGB, deflate, adaptive filters (the only method), no interlacing.
    header.append(static_cast<char>(8));
    header.append(static_cast<char>(kColourTypeRgb));
    header.append(3, '\0');

    const std::size_t row_bytes = 1 + 3 * static_cast<std::size_t>(pixels.width);
    const std::size_t rows_a_chunk = std::max<std::size_t>(1, kChunkBytes / row_bytes);
    std::vector<unsigned char> chunk(rows_a_chunk * row_bytes);
    RowDeflater deflater;
    const std::uint32_t* above = nullptr;
    for (int first = 0; first < pixels.height; first += static_cast<int>(rows_a_chunk)) {
      const int rows = std::min(static_cast<int>(rows_a_chunk), pixels.height - first);
      unsigned char* out = chunk.data();
      for (int y = first; y < first + rows; ++y) {
        const std::uint32_t* row = pixels.Row(y);
        *out++ = kFilterUp;
        // Each byte less the one above it, wrapping; the first row's are as they are.
        for (int x = 0; x < pixels.width; ++x) {
          const std::uint32_t pixel = row[x];
          const std::uint32_t up = above != nullptr ? above[x] : 0;
          out[0] = static_cast<unsigned char>((pixel >> 16) - (up >> 16));
          out[1] = static_cast<unsigned char>((pixel >> 8) - (up >> 8));
          out[2] = static_cast<unsigned char>(pixel - up);
          out += 3;
        }
        above = row;
      }
      const bool last = first + rows == pixels.height;
      if (!deflater.Add(chunk.data(), static_cast<std::size_t>(out - chunk.data()), last)) return std::nullopt;
    }

    QByteArray png;
    png.reserve(deflater.Deflated().size() + 64);
    png.append(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", deflater.Deflated());
    AppendChunk(png, "IEND", {});
    return png;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace skyloom::cli
