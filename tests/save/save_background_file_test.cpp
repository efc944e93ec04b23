#include "save/save_background_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "trace/trace_log.h"
#include "tests/btg/mesh_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/files_on_disk.h"
#include "tests/support/recorded_disk_calls.h"

// Found by argument-dependent lookup, so failures show the text instead of its code units.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace skyloom::save {
namespace {

using testing::Entries;
using testing::ReadAll;
using testing::WriteAll;

// What the writer puts into a new file for `store`.
QByteArray WriterBytes(const mesh::MeshStore& store) {
  btg::MemorySink sink;
  trace::TraceLog trace;
  EXPECT_TRUE(btg::WriteBackground(store, sink, trace).Complete());
  return QByteArray(reinterpret_cast<const char*>(sink.Bytes().data()), static_cast<qsizetype>(sink.Bytes().size()));
}

class SaveBackgroundFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  [[nodiscard]] QString PathOf(const QString& name) const { return folder_.filePath(name); }

  QTemporaryDir folder_;
  trace::TraceLog trace_;
};

TEST_F(SaveBackgroundFileTest, WritesExactlyTheBackgroundFile) {
  const auto store = testing::FullMesh();
  const QString path = PathOf("full.BTG");

  const auto failure = SaveBackgroundFile(*store, path, trace_);

  ASSERT_FALSE(failure) << FailureSentence(*failure).toStdString();
  const QByteArray bytes = ReadAll(path);
  EXPECT_EQ(bytes.size(), 93740);
  EXPECT_EQ(bytes, WriterBytes(*store));
  EXPECT_EQ(bytes.mid(64, 24), QByteArray(24, '\0'));
  EXPECT_EQ(trace_.LineCount(), 20759U);
  EXPECT_EQ(Entries(folder_.path()), QStringList{"full.BTG"});
}

TEST_F(SaveBackgroundFileTest, ReplacesALongerFileWithExactlyTheNewContent) {
  const QString path = PathOf("old.BTG");
  WriteAll(path, QByteArray(200000, '\xA5'));
  const mesh::MeshStore empty_store;

  ASSERT_FALSE(SaveBackgroundFile(empty_store, path, trace_));

  const QByteArray bytes = ReadAll(path);
  EXPECT_EQ(bytes.size(), 140);
  EXPECT_EQ(bytes, WriterBytes(empty_store));
  EXPECT_EQ(Entries(folder_.path()), QStringList{"old.BTG"});
}

TEST_F(SaveBackgroundFileTest, TwoSavesOfOneMeshGiveIdenticalFilesAndTheTraceTwice) {
  const auto store = testing::SmallMesh();
  const QString first = PathOf("first.BTG");
  const QString second = PathOf("second.BTG");

  ASSERT_FALSE(SaveBackgroundFile(*store, first, trace_));
  ASSERT_FALSE(SaveBackgroundFile(*store, second, trace_));
  const QByteArray first_bytes = ReadAll(first);
  ASSERT_FALSE(SaveBackgroundFile(*store, first, trace_));

  EXPECT_EQ(first_bytes.size(), 236);
  EXPECT_EQ(ReadAll(second), first_bytes);
  EXPECT_EQ(ReadAll(first), first_bytes);
  ASSERT_EQ(trace_.LineCount(), 3U * 43U);
  for (std::size_t k = 0; k < 43; ++k) {
    ASSERT_EQ(trace_.Line(43 + k), trace_.Line(k)) << "line " << k;
    ASSERT_EQ(trace_.Line(86 + k), trace_.Line(k)) << "line " << k;
  }
  EXPECT_EQ(trace_.Line(32), "SEEK: 185");
}

TEST_F(SaveBackgroundFileTest, AddsNoExtensionToTheName) {
  const mesh::MeshStore empty_store;
  ASSERT_FALSE(SaveBackgroundFile(empty_store, PathOf("plain"), trace_));
  EXPECT_EQ(Entries(folder_.path()), QStringList{"plain"});
}

// A save that must not replace an existing file traces only what it wrote.
TEST_F(SaveBackgroundFileTest, NewFileSaveKeepsAnExistingFileAndTracesNothingForIt) {
  const auto store = testing::SmallMesh();
  WriteAll(PathOf("existing.BTG"), "kept as it was");

  const OutputResult kept = SaveNewBackgroundFile(*store, PathOf("existing.BTG"), trace_);
  const OutputResult written = SaveNewBackgroundFile(*store, PathOf("new.BTG"), trace_);

  EXPECT_EQ(kept.end, OutputEnd::kKeptExisting);
  EXPECT_EQ(written.end, OutputEnd::kWritten);
  EXPECT_EQ(ReadAll(PathOf("existing.BTG")), "kept as it was");
  EXPECT_EQ(ReadAll(PathOf("new.BTG")), WriterBytes(*store));
  EXPECT_EQ(trace_.LineCount(), 43U);
  EXPECT_EQ(Entries(folder_.path()), QStringList({"existing.BTG", "new.BTG"}));
}

// A failed save reports the path and the system's reason, leaves the folder and any file in it
// byte for byte as they were, and traces nothing.
struct FailureCase {
  std::string name;
  // The target, relative to the test folder unless absolute or empty; old.BTG exists there before
  // the save.
  QString target;
  // The room the disk has left, when it fills up during the save.
  std::optional<qint64> room;
  // The system error whose sentence the reason is, where the system gives the reason.
  std::optional<int> system_error;
  // Run with the rights of an ordinary user (as root, the user nobody), to whom permissions apply.
  bool as_ordinary_user = false;
  // The reason in the program's own words, where it has some.
  std::optional<QString> own_reason = std::nullopt;
};
SKYLOOM_PRINT_CASE_BY_NAME(FailureCase)

class SaveFailureTest : public SaveBackgroundFileTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    SaveBackgroundFileTest::SetUp();
    ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.BTG"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir("locked"));
    WriteAll(PathOf("old.BTG"), old_content_);
    WriteAll(PathOf("locked/old.BTG"), old_content_);
    ASSERT_TRUE(QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    trace_.AppendLine("earlier line");
  }

  void TearDown() override {
    // Lets the temporary folder remove itself.
    QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  const QByteArray old_content_ = QByteArray("an older, longer file that must survive a failed save ").repeated(40);
};

TEST_P(SaveFailureTest, ReportsAndLeavesEverythingAsItWas) {
  const FailureCase& c = GetParam();
  const auto store = testing::FullMesh();
  const QString target = c.target.isEmpty() || QDir::isAbsolutePath(c.target) ? c.target : PathOf(c.target);
  const QStringList entries_before = Entries(folder_.path());
  const QStringList locked_before = Entries(PathOf("locked"));

  std::optional<Failure> failure;
  if (c.as_ordinary_user && ::geteuid() == 0) {
    // Root passes every permission check, so the save runs as nobody, who may enter the folder.
    ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther));
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) GTEST_SKIP() << "cannot act as the user nobody";
    failure = SaveBackgroundFile(*store, target, trace_, {.room = c.room, .before_replace = {}});
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
  } else {
    failure = SaveBackgroundFile(*store, target, trace_, {.room = c.room, .before_replace = {}});
  }

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->action, Action::kSave);
  EXPECT_EQ(failure->path, target);
  EXPECT_FALSE(failure->reason.isEmpty());
  // A full disk, a missing folder or a locked one is told in the system's words, never as a count
  // of bytes or an unknown error.
  if (c.system_error) {
    EXPECT_EQ(failure->reason, SystemReason(*c.system_error));
  }
  if (c.own_reason) {
    EXPECT_EQ(failure->reason, *c.own_reason);
  }
  EXPECT_EQ(ReadAll(PathOf("old.BTG")), old_content_);
  EXPECT_EQ(ReadAll(PathOf("locked/old.BTG")), old_content_);
  EXPECT_EQ(Entries(folder_.path()), entries_before);
  EXPECT_EQ(Entries(PathOf("locked")), locked_before);
  EXPECT_TRUE(Entries(PathOf("folder.BTG")).isEmpty());
  EXPECT_EQ(trace_.LineCount(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"MissingFolder", "missing/new.BTG", std::nullopt, ENOENT},
        FailureCase{"PathIsAFolder", "folder.BTG", std::nullopt, std::nullopt, false, "It is a folder"},
        FailureCase{"ReadOnlyFolder", "locked/old.BTG", std::nullopt, EACCES, true},
        // A folder in which even root cannot create a file.
        FailureCase{"FolderOfTheKernel", "/proc/skyloom-save-test.BTG", std::nullopt, std::nullopt},
        FailureCase{"NoName", "", std::nullopt, std::nullopt},
        FailureCase{"DiskFullBeforeTheHeader", "old.BTG", 0, ENOSPC},
        FailureCase{"DiskFullInTheGapAfterTheHeader", "old.BTG", 70, ENOSPC},
        FailureCase{"DiskFullAmongTheVertices", "old.BTG", 1000, ENOSPC},
        FailureCase{"DiskFullAtTheTrailersLastByte", "old.BTG", 93739, ENOSPC}),
    testing::CaseName());

TEST(SaveFullDisk, SentenceNamesThePathAndTheSystemsReason) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const mesh::MeshStore empty_store;
  trace::TraceLog trace;
  const QString path = folder.filePath("full-disk.BTG");

  // The 140 bytes of an empty mesh on a disk with room for 100: the write comes back short.
  const auto failure = SaveBackgroundFile(empty_store, path, trace, {.room = 100, .before_replace = {}});

  ASSERT_TRUE(failure);
  EXPECT_EQ(FailureSentence(*failure), QString("Cannot save %1: %2").arg(path, SystemReason(ENOSPC)));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(Entries(folder.path()).isEmpty());
}

// The last step of a save, the rename over the target, fails: here because a folder has taken the
// target's name while the file was written.
TEST_F(SaveBackgroundFileTest, FailedRenameIsReportedAndLeavesNoTemporaryFile) {
  const auto store = testing::SmallMesh();
  const QString path = PathOf("taken.BTG");
  bool replaced = false;
  const OutputFaults folder_appears{.room = std::nullopt, .before_replace = [&] {
                                      replaced = true;
                                      ASSERT_TRUE(QDir(folder_.path()).mkpath("taken.BTG/inside"));
                                    }};

  const auto failure = SaveBackgroundFile(*store, path, trace_, folder_appears);

  EXPECT_TRUE(replaced);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->action, Action::kSave);
  EXPECT_EQ(failure->path, path);
  EXPECT_FALSE(failure->reason.isEmpty());
  EXPECT_EQ(Entries(folder_.path()), QStringList{"taken.BTG"});
  EXPECT_EQ(Entries(PathOf("taken.BTG")), QStringList{"inside"});
  EXPECT_EQ(trace_.LineCount(), 0U);
}

// The file is in place, but not yet safe from a power cut: the save has failed, and its trace lines
// are held back as for any failed save.
TEST_F(SaveBackgroundFileTest, FailedFolderSyncIsReportedAndTracesNothing) {
  const auto store = testing::SmallMesh();
  const QString path = PathOf("unsynced.BTG");
  testing::RecordedDiskCalls calls;
  calls.sync_error = EIO;
  OutputFaults faults;
  faults.disk_calls = &calls;

  const auto failure = SaveBackgroundFile(*store, path, trace_, faults);

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->action, Action::kSyncFolder);
  EXPECT_EQ(failure->reason, SystemReason(EIO));
  EXPECT_EQ(ReadAll(path), WriterBytes(*store));
  EXPECT_EQ(trace_.LineCount(), 0U);
}

}  // namespace
}  // namespace skyloom::save
