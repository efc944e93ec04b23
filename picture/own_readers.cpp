#include "picture/own_readers.h"

#include "picture/bmp_decoder.h"
#include "picture/ico_decoder.h"
#include "picture/netpbm_decoder.h"
#include "picture/tga_decoder.h"
#include "picture/xbm_decoder.h"

namespace skyloom::picture {

bool HasOwnReader(std::span<const unsigned char> data) {
  return LooksLikeNetpbm(data) || LooksLikeXbm(data) || IsBitFieldsBmp(data) || LooksLikeTga(data) ||
         LooksLikeIco(data);
}

std::variant<QImage, LoadError> DecodeWithOwnReader(std::span<const unsigned char> data, qint64 held_bytes) {
  Q_ASSERT(HasOwnReader(data));
  // The formats with a signature first; TGA has none at its start, and is told from ICO before it.
  if (LooksLikeNetpbm(data)) return DecodeNetpbm(data, held_bytes);
  if (LooksLikeXbm(data)) return DecodeXbm(data, held_bytes);
  if (IsBitFieldsBmp(data)) return DecodeBitFieldsBmp(data, held_bytes);
  if (LooksLikeTga(data)) return DecodeTga(data, held_bytes);
  return DecodeIco(data, held_bytes);
}

}  // namespace skyloom::picture
