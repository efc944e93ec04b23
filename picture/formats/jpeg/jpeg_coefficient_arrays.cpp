#include "picture/formats/jpeg/jpeg_coefficient_arrays.h"

#include <jerror.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace skyloom::picture {
namespace {

// Bounds for any machine: a row pointer of 64 bits, pages of up to 64 KiB.
constexpr std::int64_t kBytesPerBlock = sizeof(JBLOCK);
constexpr std::int64_t kBytesPerRowPointer = 8;
constexpr std::int64_t kLargestPage = 64 * 1024;
constexpr std::int64_t kRowsSharingBlocks = DCTSIZE2;  // the coefficients of a block
static_assert(sizeof(JBLOCKROW) <= kBytesPerRowPointer);

std::atomic<int> live_mappings{0};

}  // namespace

// Lives in libjpeg's image pool, so it holds plain data only; the blocks live in the mapping.
struct JpegCoefficientArrays::Array {
  Array* next;
  int index;  // in the order of the requests, which is the order of the components
  JDIMENSION blocks_per_row;
  JDIMENSION rows;
  JDIMENSION most_rows_at_once;
  JBLOCKARRAY row_pointers;  // null until the arrays are realized
};

JpegCoefficientArrays::~JpegCoefficientArrays() { Release(); }

int JpegCoefficientArrays::LiveMappings() { return live_mappings.load(); }

std::int64_t CoefficientBlockBytes(std::int64_t blocks_per_row, std::int64_t rows, bool dc_only) {
  const std::int64_t whole = blocks_per_row * rows * kBytesPerBlock;
  if (!dc_only) return whole;
  const std::int64_t shared =
      (rows + kRowsSharingBlocks - 1) / kRowsSharingBlocks * blocks_per_row * kBytesPerBlock + kBytesPerBlock;
  return std::min(whole, shared);
}

std::int64_t CoefficientMappingBytes(std::int64_t block_bytes, std::int64_t block_rows) {
  return block_bytes + block_rows * kBytesPerRowPointer + kLargestPage;
}

void JpegCoefficientArrays::Install(j_decompress_ptr info) {
  info->client_data = this;
  jpeg_memory_mgr* memory = info->mem;
  realize_virt_arrays_ = memory->realize_virt_arrays;
  free_pool_ = memory->free_pool;
  self_destruct_ = memory->self_destruct;
  memory->request_virt_barray = Request;
  memory->realize_virt_arrays = Realize;
  memory->access_virt_barray = Access;
  memory->free_pool = FreePool;
  memory->self_destruct = SelfDestruct;
}

JpegCoefficientArrays& JpegCoefficientArrays::Of(j_common_ptr info) {
  return *static_cast<JpegCoefficientArrays*>(info->client_data);
}

// Every array is zero at first, whether or not the decoder asks for that (`pre_zero`).
jvirt_barray_ptr JpegCoefficientArrays::Request(j_common_ptr info, int pool_id, boolean /*pre_zero*/,
                                                JDIMENSION blocks_per_row, JDIMENSION rows,
                                                JDIMENSION most_rows_at_once) {
  JpegCoefficientArrays& self = Of(info);
  if (pool_id != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool_id);
  if (self.realized_) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  auto* array = static_cast<Array*>(info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(Array)));
  *array = Array{self.arrays_, self.requested_++, blocks_per_row, rows, most_rows_at_once, nullptr};
  self.arrays_ = array;
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

void JpegCoefficientArrays::Realize(j_common_ptr info) {
  JpegCoefficientArrays& self = Of(info);
  // libjpeg's own realizes the sample arrays, which it still holds.
  self.realize_virt_arrays_(info);
  if (!self.realized_) self.Map(info);
  self.realized_ = true;
}

void JpegCoefficientArrays::Plan(std::int64_t most_bytes, const std::vector<bool>& dc_only) {
  most_bytes_ = most_bytes;
  dc_only_ = dc_only;
}

bool JpegCoefficientArrays::IsDcOnly(j_common_ptr info, const Array& array) const {
  if (!info->is_decompressor || std::size_t(array.index) >= dc_only_.size() || !dc_only_[std::size_t(array.index)]) {
    return false;
  }
  // The decoder asks for an array a component, in their order, each padded to whole MCUs; anything else
  // is not the layout the components were marked for.
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (requested_ != decompress->num_components) return false;
  const jpeg_component_info& component = decompress->comp_info[array.index];
  const auto padded = [](JDIMENSION blocks, int sampling) {
    return (blocks + JDIMENSION(sampling) - 1) / JDIMENSION(sampling) * JDIMENSION(sampling);
  };
  return component.DCT_scaled_size == 1 &&
         array.blocks_per_row == padded(component.width_in_blocks, component.h_samp_factor) &&
         array.rows == padded(component.height_in_blocks, component.v_samp_factor);
}

std::int64_t JpegCoefficientArrays::BlockBytes(j_common_ptr info, const Array& array) const {
  return CoefficientBlockBytes(array.blocks_per_row, array.rows, IsDcOnly(info, array));
}

void JpegCoefficientArrays::Map(j_common_ptr info) {
  std::int64_t block_bytes = 0;
  std::int64_t pointer_bytes = 0;
  for (const Array* array = arrays_; array != nullptr; array = array->next) {
    block_bytes += BlockBytes(info, *array);
    pointer_bytes += std::int64_t{array->rows} * std::int64_t{sizeof(JBLOCKROW)};
  }
  if (block_bytes == 0) return;
  const std::int64_t page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || page > kLargestPage) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  const std::int64_t bytes = (block_bytes + pointer_bytes + page - 1) / page * page;
  if (bytes > most_bytes_) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  void* mapping = mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
  mapping_ = mapping;
  mapping_bytes_ = std::size_t(bytes);
  live_mappings.fetch_add(1);
#if defined(MADV_HUGEPAGE) && !defined(__wasi__)
  // Only a hint: without huge pages the arrays are the same, faulted in a page at a time. The page's
  // emulated mapping is the module's own memory, which has no such pages.
  madvise(mapping, mapping_bytes_, MADV_HUGEPAGE);
#endif
  // The blocks first, from the start of the mapping, where the huge pages begin; the row pointers after.
  char* blocks = static_cast<char*>(mapping);
  auto* row_pointer = reinterpret_cast<JBLOCKROW*>(blocks + block_bytes);
  for (Array* array = arrays_; array != nullptr; array = array->next) {
    const std::int64_t array_bytes = BlockBytes(info, *array);
    const std::size_t row_bytes = std::size_t{array->blocks_per_row} * sizeof(JBLOCK);
    const bool shared = array_bytes < std::int64_t{array->blocks_per_row} * array->rows * kBytesPerBlock;
    array->row_pointers = row_pointer;
    for (JDIMENSION row = 0; row < array->rows; ++row) {
      // Shared: the DC coefficients of 64 rows side by side in each 128-byte block.
      constexpr auto kSharing = std::size_t{kRowsSharingBlocks};
      const std::size_t offset =
          shared ? row / kSharing * row_bytes + row % kSharing * sizeof(JCOEF) : std::size_t{row} * row_bytes;
      *row_pointer++ = reinterpret_cast<JBLOCKROW>(blocks + offset);
    }
    blocks += array_bytes;
  }
}

JBLOCKARRAY JpegCoefficientArrays::Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first_row,
                                          JDIMENSION rows, boolean /*writable*/) {
  const auto* array = reinterpret_cast<const Array*>(handle);
  if (array->row_pointers == nullptr || rows > array->most_rows_at_once || first_row > array->rows ||
      rows > array->rows - first_row) {
    ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  }
  return array->row_pointers + first_row;
}

void JpegCoefficientArrays::FreePool(j_common_ptr info, int pool_id) {
  JpegCoefficientArrays& self = Of(info);
  if (pool_id == JPOOL_IMAGE) self.Release();
  self.free_pool_(info, pool_id);
}

void JpegCoefficientArrays::SelfDestruct(j_common_ptr info) {
  JpegCoefficientArrays& self = Of(info);
  self.Release();
  info->client_data = nullptr;
  self.self_destruct_(info);
}

void JpegCoefficientArrays::Release() {
  if (mapping_ != nullptr) {
    munmap(mapping_, mapping_bytes_);
    live_mappings.fetch_sub(1);
  }
  mapping_ = nullptr;
  mapping_bytes_ = 0;
  // The arrays themselves go with libjpeg's image pool.
  arrays_ = nullptr;
  requested_ = 0;
  realized_ = false;
}

}  // namespace skyloom::picture
