#include "picture/formats/heif/hevc_sequence_size.h"

#include <algorithm>
#include <vector>

namespace skyloom::picture {
namespace {

constexpr int kSequenceParameterSet = 33;
// The size comes within the first bytes, after seven sub-layers' profiles at most.
constexpr std::size_t kMostBytesRead = 256;

// The bits of a unit's payload, without the bytes that keep it from looking like a start code.
class PayloadBits {
 public:
  explicit PayloadBits(std::span<const std::uint8_t> payload) {
    int zeros = 0;
    for (const std::uint8_t byte : payload.first(std::min(payload.size(), kMostBytesRead))) {
      if (zeros >= 2 && byte == 3) {
        zeros = 0;
        continue;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      bytes_.push_back(byte);
    }
  }

  // Whether every read so far found its bits.
  [[nodiscard]] bool Complete() const { return complete_; }

  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) {
        complete_ = false;
        return 0;
      }
      value = value << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
      ++at_;
    }
    return value;
  }

  void Skip(int count) { (void)Bits(count); }

  // An unsigned Exp-Golomb number; one of more than 32 bits reads as incomplete.
  std::uint64_t Number() {
    int zeros = 0;
    while (complete_ && Bits(1) == 0) {
      if (++zeros > 32) complete_ = false;
    }
    if (!complete_) return 0;
    return (std::uint64_t{1} << zeros) - 1 + Bits(zeros);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool complete_ = true;
};

}  // namespace

bool IsBaseSequenceParameterSet(std::span<const std::uint8_t> unit) {
  if (unit.size() < 2) return false;
  const int type = (unit[0] >> 1) & 0x3F;
  const int layer = (unit[0] & 1) << 5 | unit[1] >> 3;
  return type == kSequenceParameterSet && layer == 0;
}

std::optional<HevcSequenceSize> HevcSequenceSizeOf(std::span<const std::uint8_t> unit) {
  if (!IsBaseSequenceParameterSet(unit)) return std::nullopt;
  PayloadBits bits(unit.subspan(2));
  bits.Skip(4);  // video parameter set
  const int sub_layers = int(bits.Bits(3));
  bits.Skip(1);
  // Profile, tier and level: the general ones, then those each sub-layer says it has.
  bits.Skip(88 + 8);
  bool profile_present[8] = {};
  bool level_present[8] = {};
  for (int i = 0; i < sub_layers; ++i) {
    profile_present[i] = bits.Bits(1) != 0;
    level_present[i] = bits.Bits(1) != 0;
  }
  if (sub_layers > 0) bits.Skip(2 * (8 - sub_layers));
  for (int i = 0; i < sub_layers; ++i) {
    if (profile_present[i]) bits.Skip(88);
    if (level_present[i]) bits.Skip(8);
  }
  (void)bits.Number();  // its own identifier
  const std::uint64_t chroma_format = bits.Number();
  const bool separate_planes = chroma_format == 3 && bits.Bits(1) != 0;
  const std::uint64_t width = bits.Number();
  const std::uint64_t height = bits.Number();
  std::uint64_t crop_x = 0;
  std::uint64_t crop_y = 0;
  if (bits.Bits(1) != 0) {
    // Offsets count chroma samples.
    const std::uint64_t unit_x = !separate_planes && (chroma_format == 1 || chroma_format == 2) ? 2 : 1;
    const std::uint64_t unit_y = !separate_planes && chroma_format == 1 ? 2 : 1;
    crop_x = (bits.Number() + bits.Number()) * unit_x;
    crop_y = (bits.Number() + bits.Number()) * unit_y;
  }
  if (!bits.Complete() || chroma_format > 3 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return std::nullopt;
  HevcSequenceSize size;
  size.coded_width = std::uint32_t(width);
  size.coded_height = std::uint32_t(height);
  size.shown_width = crop_x < width ? width - crop_x : 0;
  size.shown_height = crop_y < height ? height - crop_y : 0;
  return size;
}

}  // namespace skyloom::picture
