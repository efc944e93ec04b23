#pragma once

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

#include <vector>

namespace skyloom::picture {

// The DCT coefficients of the whole image that a progressive or multi-scan stream makes the decoder keep,
// in one anonymous mapping instead of libjpeg's heap blocks. A fresh mapping is zero already, so the
// arrays are not cleared a second time, and it asks for huge pages, so that the hundred-odd megabytes of
// a large picture are faulted in 2 MiB rather than 4 KiB at a time. Everything else the decoder
// allocates stays with libjpeg's own memory manager.
//
// The mapping is made when the decoder sets up its passes, and released when the image's memory is freed
// (the decode finishing or being aborted), when the decompressor is destroyed, and at the latest with this
// object, whatever error ended the decode.
class JpegCoefficientArrays {
 public:
  JpegCoefficientArrays() = default;
  ~JpegCoefficientArrays();
  JpegCoefficientArrays(const JpegCoefficientArrays&) = delete;
  JpegCoefficientArrays& operator=(const JpegCoefficientArrays&) = delete;

  // Takes over the whole-image coefficient arrays of `info`, just created, which is to be destroyed before
  // this object. Uses info->client_data.
  void Install(j_decompress_ptr info);

  // Before the decode starts. Arrays that would map more than `most_bytes` in all (see
  // WholeImageCoefficientBytes) end the decode with libjpeg's out-of-memory error, as a failed mapping
  // does; until this is called, any array does. `dc_only` marks the components (by index) of which the
  // decoder reads and writes the DC coefficient of each block only, because the stream holds none of their
  // AC scans and the scale turns each of their blocks into one pixel without block smoothing: their arrays
  // take 2 bytes a block instead of 128 (see CoefficientBlockBytes). A component that the stream does not
  // leave so would decode to wrong pixels, though never outside the mapping.
  void Plan(std::int64_t most_bytes, const std::vector<bool>& dc_only);

  // Mappings of every decoder in the process that have not been released yet.
  [[nodiscard]] static int LiveMappings();

 private:
  struct Array;
  static jvirt_barray_ptr Request(j_common_ptr info, int pool_id, boolean pre_zero, JDIMENSION blocks_per_row,
                                  JDIMENSION rows, JDIMENSION most_rows_at_once);
  static void Realize(j_common_ptr info);
  static JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION first_row, JDIMENSION rows,
                            boolean writable);
  static void FreePool(j_common_ptr info, int pool_id);
  static void SelfDestruct(j_common_ptr info);
  static JpegCoefficientArrays& Of(j_common_ptr info);
  [[nodiscard]] bool IsDcOnly(j_common_ptr info, const Array& array) const;
  [[nodiscard]] std::int64_t BlockBytes(j_common_ptr info, const Array& array) const;
  void Map(j_common_ptr info);
  void Release();

  std::int64_t most_bytes_ = 0;
  Array* arrays_ = nullptr;  // requested for the current image, the last first, in libjpeg's image pool
  int requested_ = 0;
  std::vector<bool> dc_only_;
  bool realized_ = false;
  void* mapping_ = nullptr;
  std::size_t mapping_bytes_ = 0;
  // libjpeg's own methods, for what is not taken over.
  void (*realize_virt_arrays_)(j_common_ptr) = nullptr;
  void (*free_pool_)(j_common_ptr, int) = nullptr;
  void (*self_destruct_)(j_common_ptr) = nullptr;
};

// Bytes the blocks of a component's array of `blocks_per_row` x `rows` take in the mapping: 128 a block,
// or for a component that keeps its DC coefficients only, where 64 rows share the blocks of one, 2 bytes
// apart, a row of blocks for every 64 rows and one block more, so that every coefficient of the last
// row's blocks still lies in the mapping (when that is less).
[[nodiscard]] std::int64_t CoefficientBlockBytes(std::int64_t blocks_per_row, std::int64_t rows, bool dc_only);

// The most a JpegCoefficientArrays maps for arrays whose blocks take `block_bytes` in all, spread over
// `block_rows` rows: the blocks, a pointer for each row, and rounding to whole pages.
[[nodiscard]] std::int64_t CoefficientMappingBytes(std::int64_t block_bytes, std::int64_t block_rows);

}  // namespace skyloom::picture
