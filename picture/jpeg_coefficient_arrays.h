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

  // Takes over the whole-image coefficient arrays of `info`, just created, which must outlive neither this
  // object nor be handed to another one. Arrays that would map more than `most_bytes` in all (see
  // CoefficientMappingBytes) end the decode with libjpeg's out-of-memory error, as a failed mapping does.
  // Uses info->client_data.
  void Install(j_decompress_ptr info, std::int64_t most_bytes);

  // Before the decode starts: the components (by index, marked in `dc_only`) of which the decoder reads and
  // writes the DC coefficient of each block only, because the stream holds none of their AC scans and the
  // scale turns each of their blocks into one pixel without block smoothing. Their arrays take 2 bytes a
  // block instead of 128: 64 rows share the blocks of one, 2 bytes apart. A component that the stream
  // does not leave so would decode to wrong pixels, though never outside the mapping.
  void KeepDcOnly(const std::vector<bool>& dc_only);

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

// The most a JpegCoefficientArrays maps for arrays of `blocks` coefficient blocks in all, spread over
// `block_rows` rows: the blocks, a pointer for each row, and rounding to whole pages.
[[nodiscard]] std::int64_t CoefficientMappingBytes(std::int64_t blocks, std::int64_t block_rows);

}  // namespace skyloom::picture
