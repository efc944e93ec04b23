#include "picture/formats/jpeg/jpeg_layout.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/pipeline/exif_orientation.h"
#include "picture/formats/jpeg/jpeg_coefficient_arrays.h"

namespace skyloom::picture {
namespace {

constexpr unsigned char kMarkerPrefix = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kExifSegment = 0xE1;
constexpr unsigned char kTemporary = 0x01;
constexpr std::size_t kBlockSide = 8;

bool IsRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(unsigned char marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

std::size_t U16(std::span<const unsigned char> data, std::size_t offset) {
  return (std::size_t{data[offset]} << 8) | data[offset + 1];
}

// The most components a scan may carry.
constexpr std::size_t kMostScanComponents = 4;

// Notes the first structure the decoding does not expect; later ones are of no account.
void Unexpected(JpegLayout& layout, const char* what) {
  if (layout.unexpected == nullptr) layout.unexpected = what;
}

void ReadFrame(std::span<const unsigned char> segment, unsigned char marker, JpegLayout& layout) {
  // Scans already read name components of the first frame: a second one would make their indices stale.
  if (layout.has_frame) return Unexpected(layout, "it has a second frame header");
  if (segment.size() < 6 || segment[5] == 0 || segment.size() != 6 + 3 * std::size_t{segment[5]}) {
    return Unexpected(layout, "its frame header is malformed");
  }
  const std::size_t count = segment[5];
  layout.has_frame = true;
  layout.height = static_cast<int>(U16(segment, 1));
  layout.width = static_cast<int>(U16(segment, 3));
  layout.whole_image_coefficients = IsProgressive(marker);
  layout.progressive = IsProgressive(marker);
  layout.arithmetic = marker >= 0xC9;
  for (std::size_t index = 0; index < count; ++index) {
    const int id = segment[6 + 3 * index];
    const unsigned char sampling = segment[6 + 3 * index + 1];
    layout.repeated_component_ids =
        layout.repeated_component_ids ||
        std::any_of(layout.components.begin(), layout.components.end(),
                    [id](const JpegLayout::Component& component) { return component.id == id; });
    layout.components.push_back({id, std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
  }
}

// A scan header: the count of components, a selector and tables for each, then Ss, Se and Ah/Al. Its
// components are indices into the frame's, so a scan before the frame, one naming a component the frame
// lacks or one naming a component twice is unexpected.
void ReadScan(std::span<const unsigned char> segment, std::size_t begin, JpegLayout& layout) {
  JpegLayout::Scan scan;
  scan.begin = begin;
  if (!layout.has_frame) Unexpected(layout, "a scan comes before the frame header");
  if (segment.empty() || segment[0] == 0 || segment[0] > kMostScanComponents ||
      segment.size() != 1 + 2 * std::size_t{segment[0]} + 3) {
    Unexpected(layout, "a scan header is malformed");
    scan.components.push_back(-1);
  } else {
    const std::size_t count = segment[0];
    for (std::size_t index = 0; index < count; ++index) {
      const int id = segment[1 + 2 * index];
      const auto found = std::find_if(layout.components.begin(), layout.components.end(),
                                      [id](const JpegLayout::Component& component) { return component.id == id; });
      const int component = found == layout.components.end() ? -1 : int(found - layout.components.begin());
      if (component < 0) {
        Unexpected(layout, "a scan names a component the frame does not have");
      } else if (std::find(scan.components.begin(), scan.components.end(), component) != scan.components.end() &&
                 !layout.repeated_component_ids) {
        Unexpected(layout, "a scan names a component twice");
      }
      scan.components.push_back(component);
    }
    const std::size_t parameters = 1 + 2 * count;
    scan.spectral_start = segment[parameters];
    scan.spectral_end = segment[parameters + 1];
    scan.high_bit = segment[parameters + 2] >> 4;
    scan.low_bit = segment[parameters + 2] & 0x0F;
  }
  layout.scans.push_back(std::move(scan));
}

// The first 0xFF at or after `position` that is not the first byte of a stuffed 0xFF 0x00 pair, or
// data.size(). Entropy-coded data holds a stuffed pair about every 256 bytes, so a search for the
// prefix alone stops that often (a millisecond of a large photo's load); sixteen pairs at a time, both
// bytes of each are looked at and the stuffed ones passed over.
std::size_t NextUnstuffedPrefix(std::span<const unsigned char> data, std::size_t position) {
#if defined(__SSE2__)
  const __m128i prefix_bytes = _mm_set1_epi8(static_cast<char>(kMarkerPrefix));
  const __m128i zero = _mm_setzero_si128();
  while (data.size() - position >= 17) {
    const auto* at = data.data() + position;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const auto prefixes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, prefix_bytes)));
    const auto stuffed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, zero)));
    if (const unsigned unstuffed = prefixes & ~stuffed; unstuffed != 0) return position + std::countr_zero(unstuffed);
    position += 16;
  }
#endif
  while (position < data.size()) {
    const void* found = std::memchr(data.data() + position, kMarkerPrefix, data.size() - position);
    if (found == nullptr) return data.size();
    const std::size_t prefix = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data.data());
    if (prefix + 1 == data.size() || data[prefix + 1] != 0x00) return prefix;
    position = prefix + 2;
  }
  return data.size();
}

// From just after a scan header to the marker that ends its entropy-coded data, which may be preceded by
// fill bytes. Returns data.size() when the data runs out first.
std::size_t SkipEntropyCodedData(std::span<const unsigned char> data, std::size_t position) {
  while (position < data.size()) {
    const std::size_t prefix = NextUnstuffedPrefix(data, position);
    if (prefix == data.size()) return data.size();
    std::size_t next = prefix + 1;
    while (next < data.size() && data[next] == kMarkerPrefix) ++next;
    if (next == data.size()) return data.size();
    // A zero after the prefix is a stuffed data byte; restart markers sit inside the data.
    if (data[next] != 0x00 && !IsRestart(data[next])) return prefix;
    position = next + 1;
  }
  return data.size();
}

}  // namespace

bool LooksLikeJpeg(std::span<const unsigned char> data) {
  return data.size() >= 3 && data[0] == kMarkerPrefix && data[1] == kStartOfImage && data[2] == kMarkerPrefix;
}

JpegLayout ReadJpegLayout(std::span<const unsigned char> data) {
  JpegLayout layout;
  if (!LooksLikeJpeg(data)) return layout;
  bool orientation_read = false;
  bool scan_seen = false;
  std::size_t position = 2;
  while (position < data.size()) {
    // Bytes that are not a marker where one is due are skipped, as the decoder does.
    if (data[position] != kMarkerPrefix) {
      ++position;
      continue;
    }
    while (position < data.size() && data[position] == kMarkerPrefix) ++position;
    if (position == data.size()) break;
    const unsigned char marker = data[position++];
    if (marker == kEndOfImage) {
      layout.complete = scan_seen;
      return layout;
    }
    if (marker == kStartOfImage || marker == kTemporary || IsRestart(marker)) continue;
    if (data.size() - position < 2) break;
    const std::size_t length = U16(data, position);
    if (length < 2 || length > data.size() - position) {
      layout.broken_segment_length = length < 2 || (data[data.size() - 2] == kMarkerPrefix && data.back() == kEndOfImage);
      break;
    }
    const std::span<const unsigned char> segment = data.subspan(position + 2, length - 2);
    position += length;
    if (IsStartOfFrame(marker)) {
      ReadFrame(segment, marker, layout);
    } else if (marker == kExifSegment && !orientation_read && segment.size() >= 6 &&
               std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      layout.orientation = ExifOrientation(segment.subspan(6));
      orientation_read = true;
    } else if (marker == kStartOfScan) {
      if (!scan_seen && !segment.empty() && segment[0] < layout.components.size()) {
        layout.whole_image_coefficients = true;
      }
      scan_seen = true;
      ReadScan(segment, position - length - 2, layout);
      layout.scans.back().data_begin = position;
      position = SkipEntropyCodedData(data, position);
      layout.scans.back().end = position;
    }
  }
  return layout;
}

std::int64_t ScanBlocks(const JpegLayout& layout, const JpegLayout::Scan& scan) {
  int max_horizontal = 1;
  int max_vertical = 1;
  for (const JpegLayout::Component& component : layout.components) {
    max_horizontal = std::max(max_horizontal, component.horizontal_sampling);
    max_vertical = std::max(max_vertical, component.vertical_sampling);
  }
  const auto ceiling = [](std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; };
  std::int64_t blocks = 0;
  if (scan.components.size() == 1) {
    // A scan of one component covers that component's own blocks, without padding to whole MCUs.
    if (scan.components[0] < 0 || std::size_t(scan.components[0]) >= layout.components.size()) return 0;
    const JpegLayout::Component& component = layout.components[std::size_t(scan.components[0])];
    const std::int64_t columns =
        ceiling(ceiling(std::int64_t{layout.width} * component.horizontal_sampling, max_horizontal), kBlockSide);
    const std::int64_t rows =
        ceiling(ceiling(std::int64_t{layout.height} * component.vertical_sampling, max_vertical), kBlockSide);
    return columns * rows;
  }
  const std::int64_t units = ceiling(layout.width, std::int64_t{kBlockSide} * max_horizontal) *
                             ceiling(layout.height, std::int64_t{kBlockSide} * max_vertical);
  for (const int index : scan.components) {
    if (index < 0 || std::size_t(index) >= layout.components.size()) continue;
    const JpegLayout::Component& component = layout.components[std::size_t(index)];
    blocks += units * component.horizontal_sampling * component.vertical_sampling;
  }
  return blocks;
}

int FirstStarvedScan(const JpegLayout& layout) {
  if (!layout.has_frame || layout.arithmetic) return -1;
  constexpr std::int64_t kLongestEmptyRun = 32767;
  constexpr std::int64_t kBitsOfLongestRun = 15;  // a code of one bit at least, and 14 bits of run length
  for (std::size_t index = 0; index < layout.scans.size(); ++index) {
    const JpegLayout::Scan& scan = layout.scans[index];
    const std::int64_t blocks = ScanBlocks(layout, scan);
    // No run code covers more blocks for each of its bits than the longest.
    const std::int64_t least_bits =
        scan.spectral_start == 0 ? blocks : (blocks * kBitsOfLongestRun + kLongestEmptyRun - 1) / kLongestEmptyRun;
    if (std::int64_t(scan.end - scan.data_begin) * 8 < least_bits) return int(index);
  }
  return -1;
}

std::optional<ScanTotals> StarvedArithmeticScans(const JpegLayout& layout) {
  if (!layout.has_frame || !layout.arithmetic) return std::nullopt;
  // A scan covers at most 2^32 blocks; the sum is held below 2^62, and the bytes, which are in memory,
  // times 1024 stay below 2^63.
  constexpr std::int64_t kMostCounted = std::int64_t{1} << 62;
  ScanTotals totals;
  for (const JpegLayout::Scan& scan : layout.scans) {
    totals.bytes += std::int64_t(scan.end - scan.data_begin);
    totals.blocks = std::min(kMostCounted, totals.blocks + ScanBlocks(layout, scan));
  }
  if (totals.blocks <= kFreeArithmeticBlocks + totals.bytes * kArithmeticBlocksPerByte) return std::nullopt;
  return totals;
}

std::int64_t WholeImageCoefficientBytes(const JpegLayout& layout, const std::vector<bool>& dc_only) {
  if (!layout.has_frame || !layout.whole_image_coefficients) return 0;
  int max_horizontal = 1;
  int max_vertical = 1;
  for (const JpegLayout::Component& component : layout.components) {
    max_horizontal = std::max(max_horizontal, component.horizontal_sampling);
    max_vertical = std::max(max_vertical, component.vertical_sampling);
  }
  const auto blocks_along = [](std::int64_t pixels, int sampling, int max_sampling) {
    const std::int64_t samples = (pixels * sampling + max_sampling - 1) / max_sampling;
    const std::int64_t blocks = (samples + kBlockSide - 1) / static_cast<std::int64_t>(kBlockSide);
    // The decoder pads every component to whole MCUs.
    return (blocks + sampling - 1) / sampling * sampling;
  };
  std::int64_t block_bytes = 0;
  std::int64_t block_rows = 0;
  for (std::size_t index = 0; index < layout.components.size(); ++index) {
    const JpegLayout::Component& component = layout.components[index];
    const std::int64_t rows = blocks_along(layout.height, component.vertical_sampling, max_vertical);
    block_bytes += CoefficientBlockBytes(blocks_along(layout.width, component.horizontal_sampling, max_horizontal),
                                         rows, index < dc_only.size() && dc_only[index]);
    block_rows += rows;
  }
  return CoefficientMappingBytes(block_bytes, block_rows);
}

}  // namespace skyloom::picture
