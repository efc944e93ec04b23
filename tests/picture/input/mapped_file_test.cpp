#include "picture/input/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Never zero, so that the zeros of a cut-short file stand out.
unsigned char PatternByte(std::size_t index) { return static_cast<unsigned char>(index % 251 + 1); }

// A file in memory, which behaves like a file on disk for mapping and truncating and leaves nothing behind
// when a test's process dies.
int MemoryFileOf(std::size_t length) {
  const int descriptor = ::memfd_create("picture", MFD_CLOEXEC);
  if (descriptor < 0) return -1;
  std::vector<unsigned char> bytes(length);
  for (std::size_t k = 0; k < length; ++k) bytes[k] = PatternByte(k);
  if (::write(descriptor, bytes.data(), length) != static_cast<ssize_t>(length)) return -1;
  return descriptor;
}

class MemoryFile {
 public:
  explicit MemoryFile(std::size_t length) : descriptor_(MemoryFileOf(length)) {}
  ~MemoryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  [[nodiscard]] int Descriptor() const { return descriptor_; }
  [[nodiscard]] bool Resize(std::size_t length) const { return ::ftruncate(descriptor_, off_t(length)) == 0; }

 private:
  int descriptor_;
};

// Another program changes the length of a file of three pages while it is mapped; then every byte is
// read: those before the new end as they were, the rest as zeros.
struct LengthChangeCase {
  const char* name;
  std::size_t pages;  // the new length: so many pages and `bytes`
  std::size_t bytes;
  MappedFile::Change change;
};
SKYLOOM_PRINT_CASE_BY_NAME(LengthChangeCase)

class MappedFileLengthTest : public ::testing::TestWithParam<LengthChangeCase> {};

TEST_P(MappedFileLengthTest, ReadsZerosPastTheNewEndAndTellsTheChange) {
  const LengthChangeCase& row = GetParam();
  const MemoryFile file(3 * kPage);
  ASSERT_GE(file.Descriptor(), 0);
  std::optional<MappedFile> mapped = MappedFile::Map(file.Descriptor(), 0, qint64(3 * kPage));
  ASSERT_TRUE(mapped.has_value());
  ASSERT_TRUE(file.Resize(row.pages * kPage + row.bytes));

  const std::span<const unsigned char> data = mapped->Data();
  ASSERT_EQ(data.size(), 3 * kPage);
  const std::vector<unsigned char> read(data.begin(), data.end());
  const std::size_t kept = std::min(row.pages * kPage + row.bytes, 3 * kPage);
  for (std::size_t k = 0; k < read.size(); ++k) {
    ASSERT_EQ(read[k], k < kept ? PatternByte(k) : 0) << "at byte " << k;
  }
  EXPECT_EQ(mapped->Changed(), row.change);
}

INSTANTIATE_TEST_SUITE_P(Changes, MappedFileLengthTest,
                         ::testing::Values(LengthChangeCase{"CutToNothing", 0, 0, MappedFile::Change::kCutShort},
                                           LengthChangeCase{"CutInsideTheSecondPage", 1, 904,
                                                            MappedFile::Change::kCutShort},
                                           LengthChangeCase{"CutAtAPageBoundary", 2, 0, MappedFile::Change::kCutShort},
                                           LengthChangeCase{"Unchanged", 3, 0, MappedFile::Change::kNone},
                                           LengthChangeCase{"Grown", 3, 100, MappedFile::Change::kGrown}),
                         testing::CaseName());

TEST(MappedFileTest, ShortenedFileIsCutShortEvenWhereNothingWasRead) {
  const MemoryFile file(3 * kPage);
  std::optional<MappedFile> mapped = MappedFile::Map(file.Descriptor(), 0, qint64(3 * kPage));
  ASSERT_TRUE(mapped.has_value());
  ASSERT_TRUE(file.Resize(2 * kPage));
  EXPECT_EQ(mapped->Data()[10], PatternByte(10));
  EXPECT_EQ(mapped->Changed(), MappedFile::Change::kCutShort);
}

// Only the guard saw it: the file is as long again as when it was mapped.
TEST(MappedFileTest, FileCutWhileReadAndRestoredIsStillCutShort) {
  const MemoryFile file(3 * kPage);
  std::optional<MappedFile> mapped = MappedFile::Map(file.Descriptor(), 0, qint64(3 * kPage));
  ASSERT_TRUE(mapped.has_value());
  ASSERT_TRUE(file.Resize(kPage));
  const std::span<const unsigned char> data = mapped->Data();
  EXPECT_EQ(data[2 * kPage], 0);
  ASSERT_TRUE(file.Resize(3 * kPage));
  EXPECT_EQ(mapped->Changed(), MappedFile::Change::kCutShort);
}

// A page of a file mapped without MappedFile, read after the file lost it, while a guarded mapping exists:
// a SIGBUS the guard must leave alone. Ends the process with status 0 if it survives.
void ReadPastTheEndOfAnUnguardedMapping() {
  const MemoryFile guarded_file(3 * kPage);
  const std::optional<MappedFile> guarded = MappedFile::Map(guarded_file.Descriptor(), 0, qint64(3 * kPage));
  const MemoryFile stray_file(2 * kPage);
  void* stray = ::mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, stray_file.Descriptor(), 0);
  if (!guarded || stray == MAP_FAILED || !stray_file.Resize(0)) ::_exit(0);
  const volatile unsigned char* bytes = static_cast<const unsigned char*>(stray);
  [[maybe_unused]] const unsigned char byte = bytes[kPage];
  ::_exit(0);
}

void OnBusErrorBefore(int) {
  const char message[] = "the handler installed before\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  ::_exit(3);
}

// Each in a process of its own, started afresh, so that the guard is installed there inside the test.
TEST(MappedFileDeathTest, BusErrorOutsideEveryMappedFileStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ReadPastTheEndOfAnUnguardedMapping(), "");
}

TEST(MappedFileDeathTest, BusErrorOutsideEveryMappedFileGoesToTheHandlerInstalledBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction before = {};
        before.sa_handler = OnBusErrorBefore;
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGBUS, &before, nullptr);
        ReadPastTheEndOfAnUnguardedMapping();
      },
      ::testing::ExitedWithCode(3), "the handler installed before");
}

}  // namespace
}  // namespace skyloom::picture
