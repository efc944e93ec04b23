#include "picture/formats/svg/svg_draw_count.h"

#include <algorithm>
#include <utility>

namespace skyloom::picture {

void SvgDrawCount::StartElement(QStringView id, QStringView use_of, qint64 own_bytes, qint64 drawing_units,
                                double scale, double own_scale) {
  if (IsPastMost()) return;
  const int around = open_.empty() ? 0 : open_.back();
  if (id.isEmpty() && use_of.isEmpty()) {
    open_.push_back(around);
    Add(Units(own_bytes, drawing_units));
    return;
  }
  const int index = static_cast<int>(named_.size());
  named_.push_back(Named{around, 0, use_of.toString(), -1, use_of.isEmpty() ? scale : scale * own_scale});
  open_.push_back(index);
  Add(Units(own_bytes, drawing_units));
  if (id.isEmpty()) return;
  const QString key = id.toString();
  const auto first = first_with_id_.find(key);
  if (first == first_with_id_.end()) {
    first_with_id_.insert(key, index);
  } else {
    named_.back().same_id = std::exchange(named_[std::size_t(*first)].same_id, index);
  }
}

void SvgDrawCount::AddText(qint64 bytes) {
  if (IsPastMost() || bytes <= 0) return;
  Add(bytes / kBytesPerUnit);
}

void SvgDrawCount::AddDrawing(qint64 units) {
  if (IsPastMost() || units <= 0) return;
  Add(Capped(units));
}

void SvgDrawCount::AddCopies(QStringView of, qint64 copies) {
  if (IsPastMost() || of.isEmpty() || copies <= 0) return;
  const int around = open_.empty() ? 0 : open_.back();
  named_.push_back(Named{around, 0, of.toString(), -1, named_[std::size_t(around)].scale, double(copies)});
}

void SvgDrawCount::EndElement() {
  if (IsPastMost() || open_.empty()) return;
  open_.pop_back();
}

void SvgDrawCount::Add(qint64 units) {
  flat_units_ += units;
  named_[std::size_t(open_.empty() ? 0 : open_.back())].units += units;
}

qint64 SvgDrawCount::Total() {
  if (IsPastMost()) return flat_units_;
  const int count = static_cast<int>(named_.size());
  // The named elements directly inside each, in one array.
  std::vector<int> first_inside(std::size_t(count) + 1, 0);
  for (int index = 1; index < count; ++index) ++first_inside[std::size_t(named_[std::size_t(index)].parent) + 1];
  for (int index = 0; index < count; ++index) first_inside[std::size_t(index) + 1] += first_inside[std::size_t(index)];
  std::vector<int> inside(std::size_t(std::max(count - 1, 0)));
  {
    std::vector<int> next = first_inside;
    for (int index = 1; index < count; ++index) {
      inside[std::size_t(next[std::size_t(named_[std::size_t(index)].parent)]++)] = index;
    }
  }
  // Worked out depth first without recursion, so that deep nesting costs no stack. A named element in
  // progress is one the walk came through: reaching it again closes a cycle.
  enum State : char { kNew, kInProgress, kDone };
  std::vector<State> state(std::size_t(count), kNew);
  std::vector<qint64> total(std::size_t(count), 0);
  struct Step {
    int index;
    int next_inside;   // the next element inside to add, then the copy
    bool was_inside;   // reached as an element inside the one below it, rather than for a copy
  };
  std::vector<Step> walk;
  const auto begin = [&](int index, bool was_inside) {
    state[std::size_t(index)] = kInProgress;
    total[std::size_t(index)] = named_[std::size_t(index)].units;
    walk.push_back({index, first_inside[std::size_t(index)], was_inside});
  };
  begin(0, false);
  while (!walk.empty()) {
    Step& step = walk.back();
    const int index = step.index;
    if (step.next_inside < first_inside[std::size_t(index) + 1]) {
      const int child = inside[std::size_t(step.next_inside++)];
      if (state[std::size_t(child)] == kDone) {
        total[std::size_t(index)] = Capped(total[std::size_t(index)] + total[std::size_t(child)]);
      } else if (state[std::size_t(child)] == kNew) {
        begin(child, true);
      }
      continue;
    }
    // The copy is of the costliest element with the name, since which of several librsvg picks is its own
    // affair; those not worked out yet are walked first.
    const QString& use_of = named_[std::size_t(index)].use_of;
    if (!use_of.isEmpty()) {
      const auto found = first_with_id_.constFind(use_of);
      const int first = found == first_with_id_.cend() ? -1 : *found;
      int unknown = -1;
      for (int named = first; named >= 0 && unknown < 0; named = named_[std::size_t(named)].same_id) {
        if (state[std::size_t(named)] == kNew) unknown = named;
      }
      if (unknown >= 0) {
        begin(unknown, false);
        continue;
      }
      qint64 copy = 0;
      for (int named = first; named >= 0; named = named_[std::size_t(named)].same_id) {
        if (state[std::size_t(named)] != kDone) continue;
        // Drawn larger, its outlines are as much longer.
        const double larger = named_[std::size_t(index)].scale / named_[std::size_t(named)].scale;
        const double units =
            double(total[std::size_t(named)]) * std::clamp(larger, 1.0, 1e9) * named_[std::size_t(index)].copies;
        copy = std::max(copy, Capped(static_cast<qint64>(std::min(units, 9e18))));
      }
      total[std::size_t(index)] = Capped(total[std::size_t(index)] + copy);
    }
    state[std::size_t(index)] = kDone;
    const bool was_inside = step.was_inside;
    walk.pop_back();
    if (was_inside) {
      const int around = walk.back().index;
      total[std::size_t(around)] = Capped(total[std::size_t(around)] + total[std::size_t(index)]);
    }
  }
  return total[0];
}

qint64 SvgDrawCount::BytesNeeded(qint64 text_bytes, qint64 most) {
  // The shortest element with an id, <g id='a'/>, is 11 bytes, and there are no more records than
  // units. A record with its hash entry takes less than 160 bytes, and the names two bytes a character.
  constexpr qint64 kShortestNamed = 11;
  constexpr qint64 kRecordBytes = 160;
  const qint64 records = std::min(text_bytes / kShortestNamed, most) + 2;
  return records * (kRecordBytes + qint64{sizeof(int)}) + 2 * text_bytes;
}

}  // namespace skyloom::picture
