/*
 * Checks how PictureBytes takes in the bytes of an open device, and what a load makes of them when
 * the file changes afterwards. A regular file ends up mapped, while a pipe, or a file for which
 * MappedFile has no place left, ends up read; the content must come out the same either way. The
 * change tests map a JPEG, alter its file by path and then hand the same PictureBytes to
 * LoadPicture. That fixed order puts the change between mapping and decoding without depending on
 * timing.
 */
#include "picture/input/picture_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "picture/input/mapped_file.h"
#include "picture/limits/memory_budget.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::Describe;
using testing::Encode;
using testing::FixtureFolder;

// The period of 251 does not divide a page, so data taken from the wrong page shows up: byte 0 is
// 1, but byte 4096 is 4096 % 251 + 1 = 81. No byte is zero, so zero filling shows up too.
QByteArray PatternBytes(int length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (int k = 0; k < length; ++k) bytes[k] = char(k % 251 + 1);
  return bytes;
}

QByteArray BytesOf(const PictureBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.Data().data()), qsizetype(bytes.Data().size())};
}

// A regular file is mapped from the position its device is at, wherever that falls in a page.
struct PositionCase {
  const char* name;
  qint64 position;
};
SKYLOOM_PRINT_CASE_BY_NAME(PositionCase)

class MappedPictureBytesTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(MappedPictureBytesTest, HoldTheFileFromItsPosition) {
  FixtureFolder folder;
  const QByteArray content = PatternBytes(10000);
  QFile file(folder.Write("pattern.bin", content));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_TRUE(file.seek(GetParam().position));
  PictureBytes bytes;
  // Read returns an error or nothing, so an empty optional is success. The 1 MiB passed here is
  // well above the 10000 bytes of the file.
  ASSERT_FALSE(bytes.Read(file, 1 << 20).has_value());
  EXPECT_TRUE(bytes.IsMapped());
  EXPECT_EQ(BytesOf(bytes), content.mid(GetParam().position));
  // Only the bytes from the position on count, not those before it in the same page: from 4103,
  // 10000 - 4103 = 5897.
  EXPECT_EQ(bytes.HeldBytes(), 10000 - GetParam().position);
  EXPECT_FALSE(bytes.Changed().has_value());
}

// mmap takes only offsets that are multiples of the page size. With pages of 4096 bytes, 4103 lies
// 7 bytes into the second page, so the mapping has to start before the data does.
INSTANTIATE_TEST_SUITE_P(Positions, MappedPictureBytesTest,
                         ::testing::Values(PositionCase{"Start", 0}, PositionCase{"InsideTheFirstPage", 100},
                                           PositionCase{"InsideTheSecondPage", 4103}),
                         testing::CaseName());

TEST(PictureBytesTest, PipeIsRead) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const QByteArray content = PatternBytes(10000);
  // Written before anything reads: 10000 bytes fit in a Linux pipe's default buffer of 64 KiB, so
  // the call does not block. Closing the write end afterwards is what lets the reader meet the end
  // of the data.
  ASSERT_EQ(::write(ends[1], content.constData(), std::size_t(content.size())), 10000);
  ::close(ends[1]);
  QFile pipe;
  ASSERT_TRUE(pipe.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
  PictureBytes bytes;
  ASSERT_FALSE(bytes.Read(pipe, 1 << 20).has_value());
  EXPECT_FALSE(bytes.IsMapped());
  EXPECT_EQ(BytesOf(bytes), content);
}

TEST(PictureBytesTest, FileIsReadWhenNoMoreFilesCanBeMapped) {
  const int memory_file = ::memfd_create("taken", MFD_CLOEXEC);
  ASSERT_GE(memory_file, 0);
  ASSERT_EQ(::ftruncate(memory_file, 100), 0);
  std::vector<MappedFile> taken;
  // Needs every place free at the start, so a mapping held elsewhere in the process would fail the
  // assertion in this loop. The mappings stay valid once the descriptor is closed.
  for (int k = 0; k < MappedFile::kCapacity; ++k) {
    std::optional<MappedFile> mapped = MappedFile::Map(memory_file, 0, 100);
    ASSERT_TRUE(mapped.has_value()) << "mapping " << k;
    taken.push_back(std::move(*mapped));
  }
  ::close(memory_file);
  FixtureFolder folder;
  const QByteArray content = PatternBytes(10000);
  QFile file(folder.Write("pattern.bin", content));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  PictureBytes bytes;
  ASSERT_FALSE(bytes.Read(file, 1 << 20).has_value());
  EXPECT_FALSE(bytes.IsMapped());
  EXPECT_EQ(BytesOf(bytes), content);
  // Destroying one mapping frees one place, and the same PictureBytes, until now holding read
  // bytes, can then be filled by mapping.
  taken.pop_back();
  ASSERT_TRUE(file.seek(0));
  ASSERT_FALSE(bytes.Read(file, 1 << 20).has_value());
  EXPECT_TRUE(bytes.IsMapped());
}

// Another program changes the picture's file after it was mapped and before it is decoded.
struct ChangeDuringLoadCase {
  const char* name;
  // Gets the file's path and its length when mapped; returns whether the change succeeded.
  std::function<bool(const QString& path, qint64 length)> change;
  std::optional<LoadFailure> failure;  // none: loaded
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(ChangeDuringLoadCase)

class ChangeDuringLoadTest : public ::testing::TestWithParam<ChangeDuringLoadCase> {};

TEST_P(ChangeDuringLoadTest, FailsAsTruncated) {
  FixtureFolder folder;
  const QByteArray jpeg = Encode(testing::NoiseImage(800, 600), "jpeg", 90);
  // Large enough that cutting the file in half takes whole pages away from the mapping, not just
  // the tail of its last page.
  ASSERT_GT(jpeg.size(), 100000);
  const QString path = folder.Write("photo.jpg", jpeg);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  PictureBytes bytes;
  ASSERT_FALSE(bytes.Read(file, kDecodeMemoryLimit).has_value());
  ASSERT_TRUE(bytes.IsMapped());
  ASSERT_TRUE(GetParam().change(path, jpeg.size()));

  const LoadResult result = LoadPicture(bytes);
  if (!GetParam().failure) {
    EXPECT_TRUE(result.IsLoaded()) << Describe(result);
    return;
  }
  // Must stop the test here, since the lines below dereference the error.
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, *GetParam().failure);
  EXPECT_EQ(result.error->reason, QString::fromUtf8(GetParam().reason));
  EXPECT_TRUE(result.picture.IsNull());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeDuringLoadTest,
    ::testing::Values(
        ChangeDuringLoadCase{"Unchanged", [](const QString&, qint64) { return true; }, std::nullopt, ""},
        ChangeDuringLoadCase{"CutToHalf",
                             [](const QString& path, qint64 length) { return QFile::resize(path, length / 2); },
                             LoadFailure::kTruncated, "The file was cut short while it was being read"},
        ChangeDuringLoadCase{"CutToNothing", [](const QString& path, qint64) { return QFile::resize(path, 0); },
                             LoadFailure::kTruncated, "The file was cut short while it was being read"},
        // The end of a picture still being written: what was mapped decodes, but is not the whole file.
        ChangeDuringLoadCase{"Grown",
                             [](const QString& path, qint64 length) { return QFile::resize(path, length + 5000); },
                             LoadFailure::kTruncated, "The file was still being written while it was read"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
