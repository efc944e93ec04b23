/*
 * Checks what WriteOutputFile and WriteNewOutputFile leave behind on a real file system, for
 * regular files, unused names, links, pipes, devices, sockets, locked folders and full disks. A
 * test prepares a target in its own temporary folder, writes once or twice, then looks at the
 * returned failure and at the target's content, type or mode. Listing the folder afterwards shows
 * up a temporary file left behind. OutputFaults stands in for events that are hard to cause, such
 * as a disk that fills up or a file that appears during the write. Tests that need special rights
 * skip themselves where they lack them.
 */
#include "save/output_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/files_on_disk.h"

namespace skyloom::save {
namespace {

using testing::Entries;
using testing::NodeStatus;
using testing::ReadAll;
using testing::WriteAll;

// Bytes with distinct values at every place, a little over one pipe's buffer.
QByteArray Content() {
  // 70000 bytes exceed the 65536 a Linux pipe holds by default, so the write can finish only while
  // somebody reads.
  QByteArray bytes(70000, '\0');
  // Each block of 256 bytes starts one higher than the block before: k = 0 gives 0, and k = 256
  // gives 1793, which is 1 as a byte. A block lost or swapped with its neighbour therefore shows.
  for (qsizetype k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + k / 256);
  return bytes;
}

class OutputFileTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  [[nodiscard]] QString PathOf(const QString& name) const { return folder_.filePath(name); }
  // GoogleTest makes a new fixture for each test, so each starts with an empty folder, which is
  // removed with the fixture.
  QTemporaryDir folder_;
};

TEST_F(OutputFileTest, NamedPipeIsWrittenThroughToItsReader) {
  const QString path = PathOf("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
  // The reader has to exist before the write, since opening a pipe for writing waits, or fails,
  // while nobody has it open for reading.
  testing::FifoReader reader(QFile::encodeName(path).toStdString());
  ASSERT_TRUE(reader.IsOpen());

  const auto failure = WriteOutputFile(path, Content());
  reader.WriterDone();

  // The message is evaluated only if the expectation fails, which is just when failure holds a
  // value to dereference.
  EXPECT_FALSE(failure) << FailureSentence(*failure).toStdString();
  EXPECT_EQ(QByteArray::fromStdString(reader.Received()), Content());
  // Renaming a temporary file over the path would deliver nothing to the reader and leave a
  // regular file here.
  EXPECT_TRUE(S_ISFIFO(NodeStatus(path).st_mode));
  EXPECT_EQ(Entries(folder_.path()), QStringList{"pipe"});
}

// Copies of the kernel's null and full devices, made by the test so that a fault can only ever
// replace these.
struct DeviceCase {
  std::string name;
  unsigned minor;                   // of the memory devices, major 1
  std::optional<int> system_error;  // the failure's reason, or none when the bytes are taken
};
SKYLOOM_PRINT_CASE_BY_NAME(DeviceCase)

class DeviceOutput : public OutputFileTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceOutput, IsWrittenInPlaceAndStaysTheDevice) {
  const QString path = PathOf("device");
  // Making a device node takes a privilege that ordinary users and many containers lack, hence a
  // skip and not a failure.
  if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, GetParam().minor)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  // On a volume mounted with nodev the node can be made but not opened, so the write would fail
  // for a reason that has nothing to do with the code under test.
  struct statvfs volume {};
  if (::statvfs(QFile::encodeName(folder_.path()).constData(), &volume) == 0 && (volume.f_flag & ST_NODEV) != 0) {
    GTEST_SKIP() << "the temporary folder's file system does not open devices";
  }

  const auto failure = WriteOutputFile(path, Content());

  if (GetParam().system_error) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->action, Action::kSave);
    EXPECT_EQ(failure->path, path);
    EXPECT_EQ(failure->reason, SystemReason(*GetParam().system_error));
  } else {
    EXPECT_FALSE(failure) << FailureSentence(*failure).toStdString();
  }
  const struct stat after = NodeStatus(path);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // The type alone would not tell one character device from another; st_rdev holds the major and
  // minor number.
  EXPECT_EQ(after.st_rdev, makedev(1, GetParam().minor));
  EXPECT_EQ(Entries(folder_.path()), QStringList{"device"});
}

INSTANTIATE_TEST_SUITE_P(MemoryDevices, DeviceOutput,
                         ::testing::Values(DeviceCase{"Null", 3, std::nullopt}, DeviceCase{"Full", 7, ENOSPC}),
                         testing::CaseName());

TEST_F(OutputFileTest, SocketIsRefusedWithTheSystemsReasonAndKept) {
  const QString path = PathOf("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // The comparison is >= because the path needs a terminating zero, which the zeroed address
  // supplies: with a sun_path of 108 bytes, the longest name that fits has 107.
  if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) GTEST_SKIP() << "socket path too long";
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  // Binding is what creates the socket's node in the folder.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);

  const auto failure = WriteOutputFile(path, Content());
  ::close(listener);

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, path);
  // Which system error a socket gives is left open; the test asks only that some reason is
  // reported.
  EXPECT_FALSE(failure->reason.isEmpty());
  EXPECT_TRUE(S_ISSOCK(NodeStatus(path).st_mode));
  EXPECT_EQ(Entries(folder_.path()), QStringList{"socket"});
}

TEST_F(OutputFileTest, SymbolicLinkIsFollowedAndKept) {
  WriteAll(PathOf("target"), "old content");
  // The link targets are relative, so they are resolved from the folder that holds the links, not
  // from the working directory.
  ASSERT_TRUE(QFile::link("target", PathOf("link")));
  ASSERT_TRUE(QFile::link("not-yet", PathOf("dangling")));

  EXPECT_FALSE(WriteOutputFile(PathOf("link"), "new content"));
  EXPECT_FALSE(WriteOutputFile(PathOf("dangling"), "made through the link"));

  EXPECT_EQ(ReadAll(PathOf("target")), "new content");
  // A link to a missing file is no error: the file is made under the name the link points to.
  EXPECT_EQ(ReadAll(PathOf("not-yet")), "made through the link");
  EXPECT_TRUE(S_ISLNK(NodeStatus(PathOf("link")).st_mode));
  EXPECT_TRUE(S_ISLNK(NodeStatus(PathOf("dangling")).st_mode));
  EXPECT_EQ(Entries(folder_.path()), QStringList({"dangling", "link", "not-yet", "target"}));
}

// The output's name gets a new file; the file's other names keep the old content.
TEST_F(OutputFileTest, HardLinkedOutputIsReplacedByANewFile) {
  WriteAll(PathOf("output"), "old content");
  ASSERT_EQ(::link(QFile::encodeName(PathOf("output")).constData(), QFile::encodeName(PathOf("other")).constData()), 0);

  EXPECT_FALSE(WriteOutputFile(PathOf("output"), "new content"));

  EXPECT_EQ(ReadAll(PathOf("output")), "new content");
  EXPECT_EQ(ReadAll(PathOf("other")), "old content");
  // A count of 1 shows that the name now belongs to a different file from the one still called
  // "other".
  EXPECT_EQ(NodeStatus(PathOf("output")).st_nlink, 1U);
}

// One write of an output that is a regular file, or a name where nothing is yet, through a
// temporary file without a name or, as where the file system cannot make one, with a name.
struct WriteCase {
  std::string name;
  bool keep_existing;                 // WriteNewOutputFile rather than WriteOutputFile
  std::optional<QByteArray> before;   // the target's content before the write; none: no target
  std::optional<QByteArray> appears;  // takes the target's name while the new content is written
  std::optional<qint64> room;         // the disk fills up after this many bytes
  OutputEnd end;
  std::optional<QByteArray> after;    // the target's content after the write; none: no target
  bool named_temporary = false;
};
SKYLOOM_PRINT_CASE_BY_NAME(WriteCase)

const QByteArray kOld = "the old content, longer than the new";
// These are 15 bytes, so the limits of 0, 4 and 9 in the rows below all run out before the content
// is complete.
const QByteArray kNew = "the new content";
const QByteArray kOther = "another writer's file";

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one from OutputFileTest.
class RegularFileWrite : public OutputFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RegularFileWrite, LeavesTheOldFileOrTheWholeNewOneAndNoTemporary) {
  const WriteCase& c = GetParam();
  const QString path = PathOf("out.BTG");
  // The mask belongs to the whole process. Fixing it makes the mode of a new file predictable
  // (0666 without 022 is 0644), and the old mask is put back after the write.
  const mode_t old_umask = ::umask(022);
  if (c.before) {
    WriteAll(path, *c.before);
    // 0604 differs from the 0644 of a new file, so the mode check at the end can tell kept
    // permissions from default ones.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
  }
  // Set by the hook below, so that the expectations inside it cannot be passed over unnoticed when
  // it is not called.
  bool replacing = false;
  const OutputFaults faults{
      .room = c.room,
      .before_replace =
          [&] {
            replacing = true;
            // The new content is complete, and the target still the old file; only a named
            // temporary shows in the folder.
            EXPECT_EQ(Entries(folder_.path()).size(), (c.before ? 1 : 0) + (c.named_temporary ? 1 : 0))
                << Entries(folder_.path()).join(' ').toStdString();
            if (c.before) {
              EXPECT_EQ(ReadAll(path), *c.before);
            }
            // This comes after the checks on the folder, which must still see it as it was before
            // the other file appeared.
            if (c.appears) WriteAll(path, *c.appears);
          },
      .no_unnamed_files = c.named_temporary};

  OutputResult result;
  if (c.keep_existing) {
    result = WriteNewOutputFile(path, kNew, faults);
  } else {
    result.failure = WriteOutputFile(path, kNew, faults);
    // WriteOutputFile returns only an optional failure. Turning it into an OutputEnd lets both
    // functions share the checks below.
    result.end = result.failure ? OutputEnd::kFailed : OutputEnd::kWritten;
  }
  ::umask(old_umask);

  EXPECT_EQ(result.end, c.end) << (result.failure ? FailureSentence(*result.failure).toStdString() : "");
  if (c.end == OutputEnd::kFailed) {
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->path, path);
    EXPECT_EQ(result.failure->reason, SystemReason(ENOSPC));
  }
  // The hook is expected unless the disk filled up or WriteNewOutputFile found a file there from
  // the start. A file that appears only inside the hook does not count: that row has no `before`,
  // so the hook must run although the end is kKeptExisting.
  EXPECT_EQ(replacing, c.room == std::nullopt && !(c.keep_existing && c.before));
  if (c.after) {
    EXPECT_EQ(ReadAll(path), *c.after);
    EXPECT_EQ(Entries(folder_.path()), QStringList{"out.BTG"});
  } else {
    EXPECT_TRUE(Entries(folder_.path()).isEmpty()) << Entries(folder_.path()).join(' ').toStdString();
  }
  if (c.end == OutputEnd::kWritten) {
    // A replaced file keeps its permissions; a new one has those the process's mask leaves.
    EXPECT_EQ(NodeStatus(path).st_mode & 0777, c.before ? 0604U : 0644U);
  }
}

std::vector<WriteCase> WriteCases(bool named_temporary) {
  std::vector<WriteCase> cases{
      {"ReplacesAnExistingFile", false, kOld, std::nullopt, std::nullopt, OutputEnd::kWritten, kNew},
      {"MakesANewFile", false, std::nullopt, std::nullopt, std::nullopt, OutputEnd::kWritten, kNew},
      {"ReplacesAFileThatAppearsMeanwhile", false, std::nullopt, kOther, std::nullopt, OutputEnd::kWritten, kNew},
      {"FullDiskKeepsTheOldFile", false, kOld, std::nullopt, 4, OutputEnd::kFailed, kOld},
      {"FullDiskMakesNoFile", false, std::nullopt, std::nullopt, 0, OutputEnd::kFailed, std::nullopt},
      {"NewOutputWhereNothingIs", true, std::nullopt, std::nullopt, std::nullopt, OutputEnd::kWritten, kNew},
      {"NewOutputKeepsAnExistingFile", true, kOld, std::nullopt, std::nullopt, OutputEnd::kKeptExisting, kOld},
      {"NewOutputKeepsAFileThatAppearsMeanwhile", true, std::nullopt, kOther, std::nullopt,
       OutputEnd::kKeptExisting, kOther},
      {"NewOutputOnAFullDiskMakesNoFile", true, std::nullopt, std::nullopt, 9, OutputEnd::kFailed, std::nullopt},
  };
  // The rows are the same for both kinds of temporary file, as the outcome must not depend on
  // which one is used.
  for (WriteCase& c : cases) c.named_temporary = named_temporary;
  return cases;
}

INSTANTIATE_TEST_SUITE_P(UnnamedTemporary, RegularFileWrite, ::testing::ValuesIn(WriteCases(false)),
                         testing::CaseName());
INSTANTIATE_TEST_SUITE_P(NamedTemporary, RegularFileWrite, ::testing::ValuesIn(WriteCases(true)),
                         testing::CaseName());

// Permissions apply to an ordinary user only; as root, the write runs as the user nobody.
struct TemporaryCase {
  std::string name;
  bool named_temporary;
};
SKYLOOM_PRINT_CASE_BY_NAME(TemporaryCase)

class LockedFolderWrite : public OutputFileTest, public ::testing::WithParamInterface<TemporaryCase> {};

TEST_P(LockedFolderWrite, IsRefusedWithTheSystemsReasonAndLeavesTheFileAsItWas) {
  const QString locked = PathOf("locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  WriteAll(locked + "/out.BTG", kOld);
  // Mode 0555 lets everyone list and enter the folder but lets no ordinary user create, rename or
  // remove a name in it.
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  // QTemporaryDir opens its folder to the owner alone. Without this, nobody could not even reach
  // the locked folder, and EACCES would come from the wrong place.
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
  const OutputFaults faults{.room = std::nullopt, .before_replace = {}, .no_unnamed_files = GetParam().named_temporary};

  std::optional<Failure> failure;
  if (::geteuid() == 0) {
    // The group has to change first: once the effective user is no longer root, the right to
    // change the group is gone.
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) GTEST_SKIP() << "cannot act as the user nobody";
    failure = WriteOutputFile(locked + "/out.BTG", kNew, faults);
    // On the way back the user comes first, because root's rights are needed to restore the group.
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
  } else {
    failure = WriteOutputFile(locked + "/out.BTG", kNew, faults);
  }
  ::chmod(QFile::encodeName(locked).constData(), 0755);

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, SystemReason(EACCES));
  EXPECT_EQ(ReadAll(locked + "/out.BTG"), kOld);
  EXPECT_EQ(Entries(locked), QStringList{"out.BTG"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, LockedFolderWrite,
                         ::testing::Values(TemporaryCase{"UnnamedTemporary", false},
                                           TemporaryCase{"NamedTemporary", true}),
                         testing::CaseName());

// A chain of links that never ends is refused, as the system refuses to open one.
TEST_F(OutputFileTest, EndlessChainOfLinksIsRefused) {
  // Each link points to the other, so following them from either end never reaches a file.
  ASSERT_TRUE(QFile::link("b", PathOf("a")));
  ASSERT_TRUE(QFile::link("a", PathOf("b")));

  const auto failure = WriteOutputFile(PathOf("a"), kNew);

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, SystemReason(ELOOP));
  EXPECT_EQ(Entries(folder_.path()), QStringList({"a", "b"}));
}

// A real full disk: a small memory file system, where the system is allowed to mount one.
class SmallDiskTest : public OutputFileTest {
 protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    disk_ = PathOf("disk");
    ASSERT_TRUE(QDir().mkpath(disk_));
    // Mounting needs administrator rights; without them the test is skipped.
    if (::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    // Set only after a successful mount, because TearDown also runs when SetUp has skipped or
    // failed.
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      // The unmount has to happen here, before folder_ is destroyed, since a folder that is still
      // a mount point cannot be removed.
      EXPECT_EQ(::umount(QFile::encodeName(disk_).constData()), 0) << std::strerror(errno);
    }
  }
  QString disk_;
  bool mounted_ = false;
};

TEST_F(SmallDiskTest, FullDiskIsReportedWithTheSystemsReasonAndTheOldFileKept) {
  const QString path = disk_ + "/out.BTG";
  WriteAll(path, "old content");

  // 200000 bytes cannot fit on a disk of 64k, which is 65536 bytes, so the error comes from the
  // system and not from OutputFaults.
  const auto failure = WriteOutputFile(path, QByteArray(200000, 'x'));

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, SystemReason(ENOSPC));
  EXPECT_EQ(ReadAll(path), "old content");
  EXPECT_EQ(Entries(disk_), QStringList{"out.BTG"});
}

}  // namespace
}  // namespace skyloom::save
