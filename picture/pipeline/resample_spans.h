#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace skyloom::picture {

// Along one direction of a picture resized from `source` to `target` pixels, calls
// `add(first, overlaps, scale)` for each target position in order: the first source position it draws
// on, and how much of each source position from there it covers. Shrinking, a target pixel covers
// [p, p + 1) x scale of the source, so its overlaps add up to `scale`; growing, it samples the source
// between two centres and its overlaps add up to 1, which is then `scale`.
template <typename AddSpan>
void ForEachResampleSpan(int source, int target, AddSpan&& add) {
  std::vector<double> overlaps;
  for (int position = 0; position < target; ++position) {
    overlaps.clear();
    int first = position;
    double scale = 1.0;
    if (source > target) {
      scale = double(source) / target;
      const double left = position * scale;
      const double right = std::min(double(source), (position + 1) * scale);
      first = int(std::floor(left));
      const int end = std::min(source, int(std::ceil(right)));
      for (int index = first; index < end; ++index) {
        overlaps.push_back(std::min(right, index + 1.0) - std::max(left, double(index)));
      }
      // An overlap that rounding made vanish at the far end is dropped.
      while (overlaps.size() > 1 && overlaps.back() <= 0.0) overlaps.pop_back();
    } else if (source < target) {
      // Centres aligned: target pixel p samples the source at (p + 0.5) * source / target - 0.5.
      const double at = std::max(0.0, (position + 0.5) * source / target - 0.5);
      first = std::min(int(at), source - 1);
      const double fraction = at - first;
      if (first + 1 < source && fraction > 0.0) {
        overlaps = {1.0 - fraction, fraction};
      } else {
        overlaps = {1.0};
      }
    } else {
      overlaps = {1.0};
    }
    add(first, std::span<const double>(overlaps), scale);
  }
}

}  // namespace skyloom::picture
