#include "picture/formats/jpeg/jpeg_scan_filter.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace skyloom::picture {
namespace {

constexpr int kCoefficients = 64;
constexpr int kLastCoefficient = kCoefficients - 1;
constexpr int kDeepestBit = 13;

// Whether the scans, in order, take every coefficient of every component to its last bit the way the
// decoder expects: DC before AC, each refinement one bit below the scan before it.
bool RefinesEveryCoefficient(const JpegLayout& layout) {
  // The bit position each coefficient is known to, -1 before any scan has carried it.
  std::vector<std::array<int, kCoefficients>> known(layout.components.size());
  for (auto& component : known) component.fill(-1);
  for (const JpegLayout::Scan& scan : layout.scans) {
    const bool dc = scan.spectral_start == 0;
    if (dc ? scan.spectral_end != 0 : scan.components.size() != 1 || scan.spectral_end < scan.spectral_start ||
                                          scan.spectral_end > kLastCoefficient) {
      return false;
    }
    if (scan.low_bit > kDeepestBit || (scan.high_bit != 0 && scan.low_bit != scan.high_bit - 1)) return false;
    for (const int index : scan.components) {
      // The layout refuses a scan of another frame's components; this walk never trusts it to.
      if (index < 0 || std::size_t(index) >= known.size()) return false;
      std::array<int, kCoefficients>& bits = known[std::size_t(index)];
      if (!dc && bits[0] < 0) return false;
      for (int coefficient = scan.spectral_start; coefficient <= scan.spectral_end; ++coefficient) {
        if (scan.high_bit != std::max(bits[std::size_t(coefficient)], 0)) return false;
        bits[std::size_t(coefficient)] = scan.low_bit;
      }
    }
  }
  return std::all_of(known.begin(), known.end(), [](const std::array<int, kCoefficients>& bits) {
    return std::all_of(bits.begin(), bits.end(), [](int bit) { return bit == 0; });
  });
}

// An AC scan of a marked component; RefinesEveryCoefficient has made sure that it covers one component.
bool LeftOut(const JpegLayout::Scan& scan, const std::vector<bool>& dc_only) {
  return scan.spectral_start > 0 && dc_only[std::size_t(scan.components[0])];
}

}  // namespace

bool LeavesOutAcScans(const JpegLayout& layout, const std::vector<bool>& dc_only) {
  return layout.progressive && layout.complete && layout.unexpected == nullptr && !layout.repeated_component_ids &&
         dc_only.size() == layout.components.size() &&
         RefinesEveryCoefficient(layout) &&
         std::any_of(layout.scans.begin(), layout.scans.end(),
                     [&dc_only](const JpegLayout::Scan& scan) { return LeftOut(scan, dc_only); });
}

std::vector<unsigned char> WithoutAcScansOf(std::span<const unsigned char> data, const JpegLayout& layout,
                                            const std::vector<bool>& dc_only) {
  if (!LeavesOutAcScans(layout, dc_only)) return {};
  const auto dropped = [&dc_only](const JpegLayout::Scan& scan) { return LeftOut(scan, dc_only); };
  std::vector<unsigned char> kept;
  kept.reserve(data.size());
  std::size_t from = 0;
  for (const JpegLayout::Scan& scan : layout.scans) {
    if (!dropped(scan)) continue;
    kept.insert(kept.end(), data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(scan.begin));
    from = scan.end;
  }
  kept.insert(kept.end(), data.begin() + std::ptrdiff_t(from), data.end());
  return kept;
}

}  // namespace skyloom::picture
