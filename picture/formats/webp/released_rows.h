#pragma once

#include <cstddef>
#include <cstdint>

namespace skyloom::picture {

// Memory for a picture's rows, as a decoder that writes its output into one buffer of the whole picture
// needs it, of which only the rows written since the last were read take memory: mapped fresh from the
// system in huge pages, each taking memory when it is first written, and given back once the rows on it
// have been read. Reading rows top to bottom as they come, a decoder holds a few rows of the picture at a
// time, unless it writes many before they can be read.
class ReleasedRows {
 public:
  // `rows` rows of `row_bytes` bytes each; null (Data() == nullptr) without the address space.
  ReleasedRows(std::int64_t row_bytes, std::int64_t rows);
  ~ReleasedRows();
  ReleasedRows(const ReleasedRows&) = delete;
  ReleasedRows& operator=(const ReleasedRows&) = delete;

  [[nodiscard]] unsigned char* Data() { return data_; }
  [[nodiscard]] std::size_t Bytes() const { return bytes_; }
  [[nodiscard]] unsigned char* Row(std::int64_t row) { return data_ + std::size_t(row) * std::size_t(row_bytes_); }

  // Gives back the memory of the huge pages that hold nothing but rows above `row`; they read as zero after.
  void ReleaseAbove(std::int64_t row);

  // The size of the pages the memory is given back in: a huge page, where rows take a fault for each
  // rather than for every 4 KiB.
  static constexpr std::size_t kPageBytes = std::size_t{2} << 20;

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_bytes_ = 0;
  unsigned char* data_ = nullptr;  // the first huge page boundary in the mapping
  std::size_t bytes_ = 0;
  std::int64_t row_bytes_;
  std::size_t released_ = 0;  // bytes from data_ on already given back
};

}  // namespace skyloom::picture
