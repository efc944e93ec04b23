#include "picture/formats/heif/heif_coded_item.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace skyloom::picture {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The contents of a box given whole: after its size and type, or its 64-bit size.
std::optional<Bytes> ContentsOf(Bytes box) {
  if (box.size() < 8) return std::nullopt;
  const bool large = box[0] == 0 && box[1] == 0 && box[2] == 0 && box[3] == 1;
  const std::size_t header = large ? 16 : 8;
  if (box.size() < header) return std::nullopt;
  return box.subspan(header);
}

std::uint32_t BigEndian(Bytes bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int index = 0; index < count; ++index) value = value << 8 | bytes[at + std::size_t(index)];
  return value;
}

// hvcC: 22 bytes of profile, level and layout, the length size in the low two bits of byte 21, then the
// arrays: a type byte, a unit count in two bytes, and each unit after its length in two bytes.
std::optional<std::vector<Bytes>> HevcParameterSets(Bytes hvcc) {
  if (hvcc.size() < 23 || (hvcc[21] & 3) != 3) return std::nullopt;
  std::vector<Bytes> units;
  std::size_t at = 23;
  for (std::uint32_t array = 0; array < hvcc[22]; ++array) {
    if (hvcc.size() - at < 3) return std::nullopt;
    const std::uint32_t count = BigEndian(hvcc, at + 1, 2);
    at += 3;
    for (std::uint32_t unit = 0; unit < count; ++unit) {
      if (hvcc.size() - at < 2) return std::nullopt;
      const std::uint32_t length = BigEndian(hvcc, at, 2);
      at += 2;
      if (hvcc.size() - at < length) return std::nullopt;
      units.push_back(hvcc.subspan(at, length));
      at += length;
    }
  }
  return units;
}

}  // namespace

std::optional<HeifCodedItem> CodedItemOf(const HeifItem& item) {
  const bool hevc = item.type == Fourcc("hvc1");
  if ((!hevc && item.type != Fourcc("av01")) || !item.located || item.extents.empty()) return std::nullopt;
  const std::optional<Bytes> configuration = ContentsOf(item.properties.decoder_configuration);
  if (!configuration) return std::nullopt;
  HeifCodedItem coded;
  if (hevc) {
    coded.codec = HeifCodedItem::Codec::kHevc;
    std::optional<std::vector<Bytes>> units = HevcParameterSets(*configuration);
    if (!units) return std::nullopt;
    coded.configuration = std::move(*units);
  } else {
    // av1C: marker and version, profile and level, the layout flags, the presentation delay; then OBUs.
    if (configuration->size() < 4 || (*configuration)[0] != 0x81) return std::nullopt;
    coded.codec = HeifCodedItem::Codec::kAv1;
    if (configuration->size() > 4) coded.configuration.push_back(configuration->subspan(4));
  }
  if (item.extents.size() == 1) {
    coded.data = item.extents.front();
  } else {
    for (const Bytes extent : item.extents) coded.joined.insert(coded.joined.end(), extent.begin(), extent.end());
    coded.data = coded.joined;
  }
  return coded;
}

std::optional<YCbCrEncoding> NclxEncodingOf(const std::vector<std::span<const unsigned char>>& colour) {
  for (const std::span<const unsigned char> box : colour) {
    const std::optional<Bytes> contents = ContentsOf(box);
    // The colour type, then primaries, transfer and matrix in two bytes each, then the range flag on top.
    if (!contents || contents->size() < 11 || std::memcmp(contents->data(), "nclx", 4) != 0) continue;
    return YCbCrEncoding{int(BigEndian(*contents, 8, 2)), ((*contents)[10] & 0x80) != 0};
  }
  return std::nullopt;
}

const HeifItem* AlphaItemOf(const HeifMeta& meta, std::uint32_t id) {
  constexpr std::string_view kAlphaTypes[] = {"urn:mpeg:mpegB:cicp:systems:auxiliary:alpha",
                                              "urn:mpeg:hevc:2015:auxid:1"};
  for (const HeifItem& item : meta.items) {
    const std::span<const unsigned char> type = item.properties.auxiliary_type;
    const std::string_view name(reinterpret_cast<const char*>(type.data()), type.size());
    if (std::find(std::begin(kAlphaTypes), std::end(kAlphaTypes), name) == std::end(kAlphaTypes)) continue;
    const std::vector<std::uint32_t> masters = meta.ReferencesFrom(item.id, Fourcc("auxl"));
    if (std::find(masters.begin(), masters.end(), id) != masters.end()) return &item;
  }
  return nullptr;
}

}  // namespace skyloom::picture
