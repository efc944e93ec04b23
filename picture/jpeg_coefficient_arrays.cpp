#include "picture/jpeg_coefficient_arrays.h"

#include <jerror.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace skyloom::picture {
namespace {

// Bounds for any machine: a row pointer of 64 bits, pages of up to 64 KiB.
constexpr std::int64_t kBytesPerBlock = sizeof(JBLOCK);
constexpr std::int64_t kBytesPerRowPointer = 8;
constexpr std::int64_t kLargestPage = 64 * 1024;
static_assert(sizeof(JBLOCKROW) <= kBytesPerRowPointer);

std::atomic<int> live_mappings{0};

}  // namespace

// Lives in libjpeg's image pool, so it holds plain data only; the blocks live in the mapping.
struct JpegCoefficientArrays::Array {
  Array* next;
  JDIMENSION blocks_per_row;
  JDIMENSION rows;
  JDIMENSION most_rows_at_once;
  JBLOCKARRAY row_pointers;  // null until the arrays are realized
};

JpegCoefficientArrays::~JpegCoefficientArrays() { Release(); }

int JpegCoefficientArrays::LiveMappings() { return live_mappings.load(); }

std::int64_t CoefficientMappingBytes(std::int64_t blocks, std::int64_t block_rows) {
  return blocks * kBytesPerBlock + block_rows * kBytesPerRowPointer + kLargestPage;
}

void JpegCoefficientArrays::Install(j_decompress_ptr info, std::int64_t most_bytes) {
  most_bytes_ = most_bytes;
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
  *array = Array{self.arrays_, blocks_per_row, rows, most_rows_at_once, nullptr};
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

void JpegCoefficientArrays::Map(j_common_ptr info) {
  std::int64_t block_bytes = 0;
  std::int64_t pointer_bytes = 0;
  for (const Array* array = arrays_; array != nullptr; array = array->next) {
    block_bytes += std::int64_t{array->blocks_per_row} * array->rows * kBytesPerBlock;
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
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the arrays are the same, faulted in a page at a time.
  madvise(mapping, mapping_bytes_, MADV_HUGEPAGE);
#endif
  // The blocks first, from the start of the mapping, where the huge pages begin; the row pointers after.
  auto* block = static_cast<JBLOCK*>(mapping);
  auto* row_pointer = reinterpret_cast<JBLOCKROW*>(static_cast<char*>(mapping) + block_bytes);
  for (Array* array = arrays_; array != nullptr; array = array->next) {
    array->row_pointers = row_pointer;
    for (JDIMENSION row = 0; row < array->rows; ++row, block += array->blocks_per_row) *row_pointer++ = block;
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
  realized_ = false;
}

}  // namespace skyloom::picture
