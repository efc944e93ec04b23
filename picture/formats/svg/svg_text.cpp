/*
 * Recognises gzip data by its first two bytes and unpacks it with zlib into a byte array that
 * grows up to a caller's limit.
 */
#include "picture/formats/svg/svg_text.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace skyloom::picture {

bool IsGzip(std::span<const unsigned char> data) { return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B; }

Unpacked Gunzip(std::span<const unsigned char> data, qsizetype limit, QByteArray* text) {
  z_stream stream{};
  // 16 above the window size asks zlib for a gzip wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Unpacked::kDamaged;
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT_MAX));
  int status = Z_OK;
  while (status == Z_OK && text->size() < limit) {
    const qsizetype done = text->size();
    // The buffer doubles, 4096 bytes, then 8192, so output is bounded by `limit` whatever the data
    // expands to.
    text->resize(std::min(limit, std::max<qsizetype>(4096, done * 2)));
    stream.next_out = reinterpret_cast<Bytef*>(text->data() + done);
    stream.avail_out = static_cast<uInt>(text->size() - done);
    status = inflate(&stream, Z_NO_FLUSH);
    text->resize(text->size() - qsizetype(stream.avail_out));
  }
  inflateEnd(&stream);
  if (status == Z_STREAM_END) return Unpacked::kWhole;
  // Z_OK here means the limit was reached before the stream's end; Z_BUF_ERROR means inflate could
  // go no further, as when input runs out.
  return status == Z_OK || status == Z_BUF_ERROR ? Unpacked::kCut : Unpacked::kDamaged;
}

}  // namespace skyloom::picture
