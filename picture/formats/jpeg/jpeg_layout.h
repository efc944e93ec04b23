#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skyloom::picture {

// What the marker structure of a JPEG stream tells before anything is decoded.
struct JpegLayout {
  struct Component {
    int id = 0;
    int horizontal_sampling = 1;
    int vertical_sampling = 1;
  };
  // A scan as its header states it, and where its bytes are.
  struct Scan {
    std::size_t begin = 0;  // at its start-of-scan marker
    std::size_t data_begin = 0;  // its first entropy-coded byte
    std::size_t end = 0;    // at the marker that ends its entropy-coded data
    std::vector<int> components;  // indices into `components`; -1 for an id the frame does not have
    int spectral_start = 0;
    int spectral_end = 63;
    int high_bit = 0;  // successive approximation: the bit position before this scan, 0 for a first scan
    int low_bit = 0;   // and after it
  };

  bool has_frame = false;  // a start-of-frame segment was read
  bool progressive = false;
  bool arithmetic = false;  // arithmetic rather than Huffman coding
  // The decoder must keep the DCT coefficients of the whole image: progressive coding, or a first scan
  // that does not carry every component.
  bool whole_image_coefficients = false;
  // The stream reaches its end-of-image marker after at least one scan. A stream that stops earlier has
  // lost its end; libjpeg would make up the rest of the picture.
  bool complete = false;
  // A marker segment states a length it cannot have: under 2, or past the end of a stream that ends
  // with its end-of-image marker, so the stream was damaged rather than cut short.
  bool broken_segment_length = false;
  // Structure the decoding does not expect, said as the part of a sentence that names it ("it has a
  // second frame header"); null when there is none. The layout is then not to be used beyond that, and
  // the stream is refused: its scans may name components of another frame, or none.
  const char* unexpected = nullptr;
  // Two components of the frame share an id, which the decoder tells apart in a way of its own, so
  // that a scan's components here need not be the ones the decoder takes.
  bool repeated_component_ids = false;
  int width = 0;
  int height = 0;
  std::vector<Component> components;
  std::vector<Scan> scans;  // in stream order
  int orientation = 1;  // from the first EXIF segment, see ExifOrientation
};

// Whether `data` starts like a JPEG stream: the start-of-image marker followed by another marker.
[[nodiscard]] bool LooksLikeJpeg(std::span<const unsigned char> data);

// Walks the segments and the entropy-coded data of `data` up to the end-of-image marker. Never reads
// outside `data`; what is malformed is left for the decoder to report.
[[nodiscard]] JpegLayout ReadJpegLayout(std::span<const unsigned char> data);

// The first scan whose entropy-coded data is shorter than the blocks it covers need at the least, so that
// decoding would run out of data and make up the rest: a Huffman-coded DC scan needs a bit for every
// block, an AC scan at least 15 bits for every 32767 blocks, since its longest code for a run of empty
// blocks is 15 bits long and covers 32767 of them. The decoder
// would walk every block of such a scan whatever its data, so a small file could cost minutes. Returns
// -1 when every scan holds enough, and for arithmetic coding, which has no such floor (see
// StarvedArithmeticScans).
[[nodiscard]] int FirstStarvedScan(const JpegLayout& layout);

// The entropy-coded bytes of all the scans of a stream, and the blocks the decoder walks for them.
struct ScanTotals {
  std::int64_t bytes = 0;
  std::int64_t blocks = 0;
};

// An arithmetic coder spends next to nothing on a block it can predict: a flat picture codes to the same
// few bytes at any size, and the decoder fills in whatever data is missing as such blocks, taking its
// time over every one. So the scans together may walk kFreeArithmeticBlocks blocks over any data, and
// beyond that need a byte for every kArithmeticBlocksPerByte blocks: real pictures other than flat ones
// spend one on every 36 to 53 blocks at the least (a smooth sky, progressive and sequential). 2^24
// blocks take the decoder under a second. The totals when they do not hold enough, else nothing; nothing
// for Huffman coding, which FirstStarvedScan bounds.
inline constexpr std::int64_t kFreeArithmeticBlocks = std::int64_t{1} << 24;
inline constexpr std::int64_t kArithmeticBlocksPerByte = 1024;
[[nodiscard]] std::optional<ScanTotals> StarvedArithmeticScans(const JpegLayout& layout);

// Blocks of the scan `scan` of `layout`.
[[nodiscard]] std::int64_t ScanBlocks(const JpegLayout& layout, const JpegLayout::Scan& scan);

// Bytes the decoder maps for the coefficients of the whole image when the layout needs them, else 0 (see
// JpegCoefficientArrays), the components marked in `dc_only` (by index) keeping their DC coefficients only.
[[nodiscard]] std::int64_t WholeImageCoefficientBytes(const JpegLayout& layout, const std::vector<bool>& dc_only = {});

}  // namespace skyloom::picture
