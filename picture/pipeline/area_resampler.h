#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// Stretches a picture that arrives row by row, top to bottom, to a fixed size without keeping proportions.
// Along a direction that shrinks, every target pixel is the average of the source area it covers; along
// one that grows, it is interpolated between the two nearest source pixels. The source is read one row at
// a time, so a picture never has to be in memory whole.
class AreaResampler {
 public:
  // Where the colours sit in the bytes of a source pixel.
  struct PixelLayout {
    int bytes_per_pixel;
    int red;
    int green;
    int blue;
  };
  // A Pixel in memory on this machine: premultiplied 0xAARRGGBB.
  static const PixelLayout kPixel;
  // Three bytes red, green, blue.
  static constexpr PixelLayout kRgb{3, 0, 1, 2};
  // One byte of grey.
  static constexpr PixelLayout kGrey{1, 0, 0, 0};

  // The samples of one plane of a picture, as a decoder keeps its luma, chroma or alpha: 8 bits in a byte,
  // 9 to 16 bits in two, or a float the caller made of them (a sample times its pixel's opacity).
  enum class SampleType { kByte, kWord, kFloat };
  // One plane, and how many pixels a sample stands for: 1 << shift_x across and 1 << shift_y down, as a
  // chroma plane at 4:2:0 has one sample for 2 x 2 pixels (shifts 1 and 1), its last column and row
  // standing for what is left of an odd size.
  struct PlaneLayout {
    SampleType samples = SampleType::kByte;
    int shift_x = 0;
    int shift_y = 0;
  };

  // The memory a resampler from `source` to `target` takes at most, the target picture included; worked
  // out from the sizes in constant time, so that a hostile size costs nothing to refuse.
  [[nodiscard]] static std::int64_t BytesNeeded(PixelSize source, PixelSize target, PixelLayout layout = kPixel);
  // The same for a resampler into the area for a source turned upright by `transformation`.
  [[nodiscard]] static std::int64_t BytesNeeded(PixelSize source, Transformation transformation, PixelLayout layout);
  // The memory a plane resampler from `source` pixels to `target` takes at most, its target included.
  [[nodiscard]] static std::int64_t BytesNeeded(PixelSize source, PixelSize target, PlaneLayout plane);

  // Both sizes must be at least 1 x 1. Check IsValid: the memory may not be there.
  AreaResampler(PixelSize source, PixelSize target, PixelLayout layout = kPixel);
  // The same, making only the target rows in `made`: source rows are summed into those rows alone, and
  // the other rows of the target picture are never written, nor their memory touched; they read as zero.
  AreaResampler(PixelSize source, PixelSize target, PixelLayout layout, const TargetRows& made);
  // A source picture of `source` pixels as stored, turned upright by `transformation`, into the area as
  // `area` asks: fitted by PlaceInArea, and only the rows that hold its samples made (StoredRowsToMake).
  // Every decoder's picture reaches the area through here; ApplyTransformation then turns the picture.
  AreaResampler(PixelSize source, Transformation transformation, const AreaRequest& area, PixelLayout layout);
  // The same, stretching only the part of the source that `placement` names over its rectangle of the
  // target; the rest of the target is black. Both rectangles must lie inside their pictures and hold a
  // pixel at least. BytesNeeded(source, target, layout) covers it.
  AreaResampler(PixelSize source, PixelSize target, const Placement& placement, PixelLayout layout,
                const TargetRows& made);
  // A plane of a picture `source` pixels in size: a row is (source.width() + (1 << shift_x) - 1) >> shift_x
  // samples, and (source.height() + (1 << shift_y) - 1) >> shift_y rows make the plane. Each target sample
  // is what the resampler gives a picture whose every pixel holds the sample standing for it, kept as a
  // float, unrounded: so a chroma plane shrinks as the picture's chroma repeated over its pixels would.
  // `placement` is in pixels, as for a picture; the target outside it is 0. Take the result with TakePlane.
  AreaResampler(PixelSize source, PixelSize target, const Placement& placement, PlaneLayout plane,
                const TargetRows& made);
  // The same for the whole source over the whole target.
  AreaResampler(PixelSize source, PixelSize target, PlaneLayout plane, const TargetRows& made = TargetRows());

  [[nodiscard]] bool IsValid() const { return !picture_.IsNull() || !plane_.empty(); }

  // The next source row: source.width() pixels in the layout given, colours premultiplied by their
  // alpha if they have one, or a row of the plane's samples. Rows beyond the source's are ignored, and
  // so are the pixels and rows outside the part of the source that is shown.
  void AddRow(const void* row);
  // The next `count` source rows, every byte of them zero: what AddRow of such rows makes, without the
  // work of adding them (a canvas around a picture, say).
  void AddBlackRows(int count);

  // Whether the next source row counts towards a target row that is made; when it does not, SkipRow
  // stands for it, and the work of getting its pixels can be left out. Always true while all rows are made
  // and source rows remain.
  [[nodiscard]] bool NeedsNextRow() const;
  // The next source row, which NeedsNextRow says is not needed, without its pixels.
  void SkipRow();
  // How many source rows from the next one on are not needed, one after another: rows that a decoder can
  // pass over without making their pixels. 0 while all rows are made.
  [[nodiscard]] int UnneededRowsAhead() const;
  // The next `count` source rows, which UnneededRowsAhead says are not needed, without their pixels.
  void SkipRows(int count);

  // The target picture, each pixel the premultiplied average made opaque: the source as it looks over
  // black. Complete once every source row has been added; rows not made are 0.
  [[nodiscard]] Raster TakePicture() { return std::move(picture_); }
  // The target plane of a plane resampler, target.width() samples a row, top to bottom; rows not made are 0.
  [[nodiscard]] std::vector<float> TakePlane() { return std::move(plane_); }

 private:
  // The tests compare the row loops, which give the same bytes.
  friend class AreaResamplerLoops;

  // For each target position, the run of source positions it draws on and their weights.
  struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weight
    std::vector<float> weight;
  };
  // One target pixel of columns that do not shrink: the offsets in the sums of the two source pixels it
  // draws on and their weights; when one is enough, the second is the same pixel with weight 0.
  struct PairTap {
    int first;
    int second;
    float first_weight;
    float second_weight;
  };
  using PairStretch = void (*)(const float* sums, const PairTap* taps, int count, Pixel* out);

  [[nodiscard]] static Taps MakeTaps(int source, int target);
  // `pixels` taps of pixels from `offset` on, for samples that each stand for 1 << shift pixels: taps of
  // the `count` samples from sample `first` on.
  [[nodiscard]] static Taps FoldTaps(const Taps& pixels, int offset, int shift, int first, int count);
  [[nodiscard]] static std::vector<PairTap> MakePairTaps(const Taps& columns, int bytes_per_pixel);
  [[nodiscard]] static PairStretch PairStretchFor(PixelLayout layout);
  [[nodiscard]] bool SameRowTaps(int target_row, int other_row) const;
  [[nodiscard]] static int MostOpenRows(const Taps& rows, int source_rows);
  // At least MostOpenRows, without building the taps.
  [[nodiscard]] static std::int64_t OpenRowsBound(int source_rows, int target_rows);
  // At least the bytes of the taps along one direction, without building them.
  [[nodiscard]] static std::int64_t TapBytes(int source, int target);

  // Whether source row `row`, counted from the top of the whole source, is needed.
  [[nodiscard]] bool IsNeeded(int row) const;
  // AddRow, with null for a row no target row that is made needs, or for a black one, for a row of the
  // part shown.
  void Advance(const unsigned char* row, bool black = false);
  // Black over what the placement leaves of each made row of the target.
  void FillBesideThePlacement();
  void FinishRow(int target_row);
  void StretchRow(const float* sums, Pixel* out) const;
  void StretchPlaneRow(const float* sums, float* out) const;
  // The sums and which source rows are needed, once the taps are made; throws without the memory.
  void SetUpRows();

  PixelSize source_;   // the part of the source shown, which the taps are made for
  PixelSize target_;   // the rectangle of the target it is stretched over
  PixelRect source_part_;
  PixelRect target_part_;
  int source_rows_;    // of the whole source
  PixelLayout layout_;
  std::optional<PlaneLayout> plane_layout_;  // set for a plane, whose sizes and parts are in samples
  std::size_t left_bytes_ = 0;               // the bytes of a row before the part shown
  Taps columns_;
  Taps rows_;
  std::vector<PairTap> pair_columns_;  // filled when pair_stretch_ is set
  PairStretch pair_stretch_ = nullptr;
  bool copies_same_rows_ = true;  // a row that draws on the same source rows as the one above is copied
  TargetRows made_;        // rows of target_part_
  TargetRows made_whole_;  // rows of the whole target
  std::vector<bool> needed_source_rows_;  // empty while all rows are made
  int open_rows_ = 0;        // target rows accumulated at the same time, at most
  std::vector<float> sums_;  // open_rows_ rows of sums for every byte of a source row
  int rows_seen_ = 0;   // rows of the whole source
  int rows_added_ = 0;  // rows of the part shown
  int first_open_row_ = 0;  // the lowest target row not finished yet
  int next_row_to_open_ = 0;
  Raster picture_;
  std::vector<float> plane_;
  int plane_width_ = 0;
};

}  // namespace skyloom::picture
