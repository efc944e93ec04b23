#pragma once

#include <QString>

#include "cli/options.h"

namespace skyloom::cli {

// The share, 1 to `count`, that a picture whose share key is `key` falls in: the first four bytes of
// the SHA-256 of the key's UTF-8 text, read as a big-endian number, modulo `count`, plus one. It
// depends on the text alone, not on the order of a list, the machine or the run, so workers that
// are given the same pictures in any order take shares that cover them exactly once. The same
// number comes from a shell:  printf '%s' KEY | sha256sum | cut -c1-8, then $((16#DIGITS % N + 1)).
[[nodiscard]] int ShareOf(const QString& key, int count);

[[nodiscard]] inline bool InShard(const QString& key, const Shard& shard) {
  return ShareOf(key, shard.count) == shard.index;
}

}  // namespace skyloom::cli
