/*
 * Hashes a key to pick its share number.
 */
#include "cli/shard.h"

#include <QCryptographicHash>

#include <cstdint>

namespace skyloom::cli {

int ShareOf(const QString& key, int count) {
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  std::uint32_t number = 0;
  // Uncast, a signed char 0x80 would sign-extend over earlier bytes.
  for (int k = 0; k < 4; ++k) number = number << 8 | static_cast<unsigned char>(digest[k]);
  // Requires count above zero.
  return static_cast<int>(number % static_cast<std::uint32_t>(count)) + 1;
}

}  // namespace skyloom::cli
