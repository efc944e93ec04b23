#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "save/disk_calls.h"
#include "save/output_file.h"
#include "save/output_folders.h"
#include "save/process_table.h"
#include "save/temporary_names.h"
#include "tests/support/case_name.h"
#include "tests/support/files_on_disk.h"
#include "tests/support/recorded_disk_calls.h"

// Found by argument-dependent lookup, so failures show the text instead of its code units.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace skyloom::save {
namespace {

using testing::Entries;
using testing::ReadAll;
using testing::RecordedDiskCalls;
using testing::WriteAll;

// The faults that make a write use these calls and this table of processes.
OutputFaults Through(DiskCalls* calls, const ProcessTable* processes = nullptr, bool named_temporary = false) {
  // The result holds the bare pointers it is given, so both objects must outlive the writes that
  // use it. Tests that care only about the process table pass null for `calls`.
  OutputFaults faults;
  faults.disk_calls = calls;
  faults.processes = processes;
  // Without unnamed files the content has a temporary name from the start, so no link call is
  // expected.
  faults.no_unnamed_files = named_temporary;
  return faults;
}

const QByteArray kOld = "the old content";
const QByteArray kNew = "the new content, longer than the old";

class DurableOutputTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps googletest from running the test body, which would otherwise work
  // on a folder that does not exist.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  [[nodiscard]] QString PathOf(const QString& name) const { return folder_.filePath(name); }
  // "sync FOLDER" for the test folder's `sub` folder, as RecordedDiskCalls writes it down.
  [[nodiscard]] QString SyncOf(const QString& sub = {}) const {
    return "sync " + (sub.isEmpty() ? folder_.path() : folder_.filePath(sub));
  }
  // Googletest builds a new fixture for each test, so every test starts with an empty folder and
  // no recorded calls. The folder is deleted when the fixture is destroyed.
  QTemporaryDir folder_;
  RecordedDiskCalls calls_;
};

// The calls of one write of out.BTG, in order: the content on the disk before any name shows it,
// and the folder synced only once the name is given.
struct OrderCase {
  std::string name;
  bool keep_existing;  // WriteNewOutputFile rather than WriteOutputFile
  bool target_exists;
  bool named_temporary;
  QStringList calls;  // "sync" stands for the sync of the test folder
  // Only a write that keeps an existing file ends otherwise.
  OutputEnd end = OutputEnd::kWritten;
};
SKYLOOM_PRINT_CASE_BY_NAME(OrderCase)

class WriteOrder : public DurableOutputTest, public ::testing::WithParamInterface<OrderCase> {};

// The old file is put there by WriteAll, which does not go through `calls_`, so the recorded list
// holds the calls of the tested write alone.
TEST_P(WriteOrder, FlushesThenNamesThenSyncsTheFolder) {
  const OrderCase& c = GetParam();
  const QString path = PathOf("out.BTG");
  if (c.target_exists) WriteAll(path, kOld);
  const OutputFaults faults = Through(&calls_, nullptr, c.named_temporary);

  // WriteOutputFile returns just an optional failure, so it is wrapped to let both functions share
  // the checks below.
  const OutputResult result = c.keep_existing ? WriteNewOutputFile(path, kNew, faults)
                                              : OutputResult{OutputEnd::kWritten, WriteOutputFile(path, kNew, faults)};

  ASSERT_FALSE(result.failure) << FailureSentence(*result.failure).toStdString();
  EXPECT_EQ(result.end, c.end);
  QStringList expected = c.calls;
  // The table is built before any test folder exists, so the real path is filled in here. The
  // anchors limit the replacement to entries that are exactly "sync".
  expected.replaceInStrings(QRegularExpression("^sync$"), SyncOf());
  EXPECT_EQ(calls_.Calls(), expected);
  EXPECT_EQ(ReadAll(path), c.end == OutputEnd::kWritten ? kNew : kOld);
  // The target must be the only entry: no temporary may remain beside it.
  EXPECT_EQ(Entries(folder_.path()), QStringList{"out.BTG"});
}

// A link fails when its name is taken. That suits a new file, but to replace one, the unnamed file
// must first be linked under a temporary name and then renamed over the target in one step. A
// named temporary is renamed in either case. For a new output that rename must refuse to replace,
// or it would overwrite a file that appeared in the meantime.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteOrder,
    ::testing::Values(
        OrderCase{"UnnamedNewFile", false, false, false, {"flush", "link out.BTG", "sync"}},
        OrderCase{"UnnamedReplace", false, true, false,
                  {"flush", "link <temporary>", "rename <temporary> to out.BTG", "sync"}},
        OrderCase{"UnnamedNewOutput", true, false, false, {"flush", "link out.BTG", "sync"}},
        OrderCase{"NamedNewFile", false, false, true, {"flush", "rename <temporary> to out.BTG", "sync"}},
        OrderCase{"NamedReplace", false, true, true, {"flush", "rename <temporary> to out.BTG", "sync"}},
        OrderCase{"NamedNewOutput", true, false, true,
                  {"flush", "rename without replacing <temporary> to out.BTG", "sync"}},
        OrderCase{"NewOutputKeptTouchesNothing", true, true, false, {}, OutputEnd::kKeptExisting}),
    testing::CaseName());

// The flush comes before any link or rename, so a failure there must end the write while the
// target still holds its old content.
TEST_F(DurableOutputTest, FailedFlushKeepsTheOldFileAndGivesNoName) {
  const QString path = PathOf("out.BTG");
  WriteAll(path, kOld);
  calls_.flush_error = EIO;

  const auto failure = WriteOutputFile(path, kNew, Through(&calls_));

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->action, Action::kSave);
  EXPECT_EQ(failure->reason, SystemReason(EIO));
  EXPECT_EQ(calls_.Calls(), QStringList{"flush"});
  EXPECT_EQ(ReadAll(path), kOld);
  EXPECT_EQ(Entries(folder_.path()), QStringList{"out.BTG"});
}

// The output is in place, but a power cut may still take its name back: the user is told so.
TEST_F(DurableOutputTest, FailedFolderSyncIsTheWritesFailureNamingTheFolder) {
  const QString path = PathOf("out.BTG");
  WriteAll(path, kOld);
  calls_.sync_error = EIO;

  const auto failure = WriteOutputFile(path, kNew, Through(&calls_));

  ASSERT_TRUE(failure);
  EXPECT_EQ(FailureSentence(*failure),
            QString("Cannot sync the folder %1, so what was saved in it may not survive a power cut: %2")
                .arg(QDir(folder_.path()).absolutePath(), SystemReason(EIO)));
  // The new content stays although a failure is returned, so callers must not take a failure to
  // mean that the old file is still there.
  EXPECT_EQ(ReadAll(path), kNew);
}

TEST_F(DurableOutputTest, BatchSyncsEachFolderOnceAtTheEnd) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("a"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("b"));
  const OutputFaults faults = Through(&calls_);
  // The folders get the same faults as the writes, so that the syncs made by SyncAll are recorded
  // in `calls_` as well.
  OutputFolders folders(faults);

  // Folder b is written to twice, and before a, which shows both that it is synced once and that
  // the syncs do not follow the order of the writes.
  for (const QString name : {"b/1.BTG", "a/2.BTG", "b/3.BTG"}) {
    const auto failure = WriteOutputFile(PathOf(name), kNew, faults, &folders);
    ASSERT_FALSE(failure) << FailureSentence(*failure).toStdString();
  }
  EXPECT_FALSE(calls_.Calls().join(' ').contains("sync")) << calls_.Calls().join(", ").toStdString();
  const std::vector<Failure> failures = folders.SyncAll();
  // Nothing is left to sync by now. A repeated sync would show up as an extra entry in the
  // filtered list below.
  const std::vector<Failure> after_all_synced = folders.SyncAll();

  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(after_all_synced.empty());
  EXPECT_EQ(calls_.Calls().filter(QRegularExpression("^sync ")), QStringList({SyncOf("a"), SyncOf("b")}));
  EXPECT_EQ(ReadAll(PathOf("b/3.BTG")), kNew);
}

TEST_F(DurableOutputTest, BatchReportsEachFolderThatCannotBeSynced) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("a"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("b"));
  const OutputFaults faults = Through(&calls_);
  OutputFolders folders(faults);
  ASSERT_FALSE(WriteOutputFile(PathOf("a/1.BTG"), kNew, faults, &folders));
  ASSERT_FALSE(WriteOutputFile(PathOf("b/2.BTG"), kNew, faults, &folders));
  calls_.sync_error = EIO;

  const std::vector<Failure> failures = folders.SyncAll();

  // Both folders must be reported, so the first failed sync may not stop the second. The check is
  // fatal because the lines below index into the vector.
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0].action, Action::kSyncFolder);
  EXPECT_EQ(failures[0].path, QDir(folder_.filePath("a")).absolutePath());
  EXPECT_EQ(failures[1].path, QDir(folder_.filePath("b")).absolutePath());
  EXPECT_EQ(failures[1].reason, SystemReason(EIO));
}

TEST_F(DurableOutputTest, NewFoldersAreSyncedInTheFoldersThatHoldThem) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("a"));

  // Folder a exists, so b and c are the new ones. The name c is held by a/b and the name b by a,
  // hence the syncs of a/b and then a; the test folder gained no name and is not synced.
  EXPECT_FALSE(MakeFolder(PathOf("a/b/c/"), Through(&calls_)));
  // Making a folder that is already there succeeds and adds no sync to the list.
  EXPECT_FALSE(MakeFolder(PathOf("a/b/c"), Through(&calls_)));

  EXPECT_TRUE(QFileInfo(PathOf("a/b/c")).isDir());
  EXPECT_EQ(calls_.Calls(), QStringList({SyncOf("a/b"), SyncOf("a")}));
}

// Processes 77 and 4194303 have died; 78 lives.
class MadeUpProcesses final : public ProcessTable {
 public:
  // Every id but 78 counts as dead, even 0. A malformed name in the table below must therefore be
  // spared for its form, since this class would not save it.
  bool Lives(pid_t process) const override { return process == 78; }
};

// One name beside the output out.BTG (or another target) when the output is written again.
struct LeftoverCase {
  std::string name;
  QString entry;
  bool removed;
  enum Kind { kFile, kFolder, kLink } kind = kFile;
  // Only the case of the long name writes another target.
  QString target = "out.BTG";
};
SKYLOOM_PRINT_CASE_BY_NAME(LeftoverCase)

class Leftover : public DurableOutputTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftover, IsRemovedOnlyWhenADeadWriterOfTheSameOutputLeftIt) {
  const LeftoverCase& c = GetParam();
  // The link case points at this file, so its content at the end shows that nothing was done
  // through the link.
  WriteAll(PathOf("precious"), "not a leftover");
  switch (c.kind) {
    case LeftoverCase::kFile: WriteAll(PathOf(c.entry), "a whole new file, never renamed"); break;
    case LeftoverCase::kFolder: ASSERT_TRUE(QDir(folder_.path()).mkdir(c.entry)); break;
    // The link's target is relative and so is looked up in the test folder, where "precious" lies.
    case LeftoverCase::kLink: ASSERT_TRUE(QFile::link("precious", PathOf(c.entry))); break;
  }
  WriteAll(PathOf(c.target), kOld);
  const MadeUpProcesses processes;

  const auto failure = WriteOutputFile(PathOf(c.target), kNew, Through(nullptr, &processes));

  ASSERT_FALSE(failure) << FailureSentence(*failure).toStdString();
  EXPECT_EQ(ReadAll(PathOf(c.target)), kNew);
  // Entries are compared as a sorted list, so the entry that stays is added first and the list
  // sorted after.
  QStringList expected{c.target, "precious"};
  if (!c.removed) expected.append(c.entry);
  expected.sort();
  EXPECT_EQ(Entries(folder_.path()), expected);
  EXPECT_EQ(ReadAll(PathOf("precious")), "not a leftover");
}

// The name has 234 characters, and the longest id and count used below would add 23 more, making
// 257, past the usual limit of 255 bytes. The leftover for it therefore carries only the first 200
// characters.
const QString kLongName = QString(230, 'n') + ".BTG";

// To be removed, an entry must be a plain file whose whole name is the output's name, a dead
// process id, a count and ".tmp". The count goes up to 4294967295, the largest 32-bit value, and
// one more is refused. The folder and the link have perfectly formed names, so only their kind
// spares them.
INSTANTIATE_TEST_SUITE_P(
    Names, Leftover,
    ::testing::Values(
        LeftoverCase{"DeadWriters", "out.BTG.77-0.tmp", true},
        LeftoverCase{"DeadWritersLaterCount", "out.BTG.77-4294967295.tmp", true},
        LeftoverCase{"DeadWriterWithALargeId", "out.BTG.4194303-3.tmp", true},
        LeftoverCase{"DeadWriterOfALongName", QString(200, 'n') + ".77-0.tmp", true, LeftoverCase::kFile, kLongName},
        LeftoverCase{"LiveWriters", "out.BTG.78-0.tmp", false},
        LeftoverCase{"AnotherOutputs", "other.BTG.77-0.tmp", false},
        LeftoverCase{"OutputNameWithinIt", "xout.BTG.77-0.tmp", false},
        LeftoverCase{"OutputNameCutShort", "ut.BTG.77-0.tmp", false},
        LeftoverCase{"MoreAfterIt", "out.BTG.77-0.tmp.bak", false},
        LeftoverCase{"NoCount", "out.BTG.77.tmp", false},
        LeftoverCase{"LetterInTheCount", "out.BTG.77-1a.tmp", false},
        LeftoverCase{"LeadingZero", "out.BTG.077-0.tmp", false},
        LeftoverCase{"ProcessZero", "out.BTG.0-0.tmp", false},
        LeftoverCase{"NegativeProcess", "out.BTG.-77-0.tmp", false},
        LeftoverCase{"CountTooLarge", "out.BTG.77-4294967296.tmp", false},
        LeftoverCase{"Folder", "out.BTG.77-0.tmp", false, LeftoverCase::kFolder},
        LeftoverCase{"SymbolicLink", "out.BTG.77-0.tmp", false, LeftoverCase::kLink}),
    testing::CaseName());

// Output 3 is not written in this batch, so its leftover stays although its writer is dead too.
// The folder is looked at only after SyncAll, so the test does not settle which step removes the
// others.
TEST_F(DurableOutputTest, BatchClearsTheLeftoversOfEachOutputItWritesAndNoOthers) {
  for (const QString name : {"1.BTG.77-0.tmp", "1.BTG.77-1.tmp", "2.BTG.77-0.tmp", "3.BTG.77-0.tmp"}) {
    WriteAll(PathOf(name), "left by a killed write");
  }
  const MadeUpProcesses processes;
  const OutputFaults faults = Through(nullptr, &processes);
  OutputFolders folders(faults);

  ASSERT_FALSE(WriteOutputFile(PathOf("1.BTG"), kNew, faults, &folders));
  ASSERT_FALSE(WriteOutputFile(PathOf("2.BTG"), kNew, faults, &folders));
  EXPECT_TRUE(folders.SyncAll().empty());

  EXPECT_EQ(Entries(folder_.path()), QStringList({"1.BTG", "2.BTG", "3.BTG.77-0.tmp"}));
}

// A write whose process is killed between the two steps that name its file: once the content is
// under its temporary name, before that takes the target's.
class KilledBeforeTheRename final : public DiskCalls {
 public:
  int FlushData(int descriptor) override { return SystemDiskCalls().FlushData(descriptor); }
  int Link(int from_folder, const char* from, const char* to, int flags) override {
    return SystemDiskCalls().Link(from_folder, from, to, flags);
  }
  // Leaving by _exit runs no destructors, much as a kill would, so nothing tidies up the
  // temporary. Status 0 tells the parent that the rename was reached.
  int Rename(const char*, const char*, unsigned) override { ::_exit(0); }
  int SyncFolder(const char* folder) override { return SystemDiskCalls().SyncFolder(folder); }
};

struct TemporaryCase {
  std::string name;
  bool named_temporary;
};
SKYLOOM_PRINT_CASE_BY_NAME(TemporaryCase)

class KilledWrite : public DurableOutputTest, public ::testing::WithParamInterface<TemporaryCase> {};

// The old target is needed here: without it, an unnamed file would be linked straight to its final
// name and no rename would follow.
TEST_P(KilledWrite, LeavesATemporaryThatTheNextWriteOfTheOutputRemoves) {
  const QString path = PathOf("out.BTG");
  WriteAll(path, kOld);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child must leave through _exit on every path. If it returned, it would run the rest of the
  // test a second time and destroy its copy of the fixture, deleting the folder the parent still
  // reads.
  if (writer == 0) {
    KilledBeforeTheRename calls;
    (void)WriteOutputFile(path, kNew, Through(&calls, nullptr, GetParam().named_temporary));
    ::_exit(1);
  }
  int status = 0;
  // Waiting also reaps the child. Until then a dead process keeps its id, and the last write below
  // has to find the writer gone.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not reach its rename";
  const QStringList entries = Entries(folder_.path());
  ASSERT_EQ(entries.size(), 2);
  // The temporary's name begins with the target's and is longer, so the target sorts first.
  ASSERT_EQ(entries[0], "out.BTG");
  const auto left = ReadTemporaryName(QFile::encodeName(entries[1]));
  ASSERT_TRUE(left) << entries[1].toStdString();
  EXPECT_EQ(left->stem, "out.BTG");
  // The id in the name is that of the child, which is how a later write can tell that its writer
  // has died.
  EXPECT_EQ(left->process, writer);
  // The temporary already holds the whole new content, as the flush came before the rename, and
  // the target is untouched.
  EXPECT_EQ(ReadAll(PathOf(entries[1])), kNew);
  EXPECT_EQ(ReadAll(path), kOld);

  ASSERT_FALSE(WriteOutputFile(path, "newer"));

  EXPECT_EQ(Entries(folder_.path()), QStringList{"out.BTG"});
  EXPECT_EQ(ReadAll(path), "newer");
}

// The two cases get their temporary name at different moments, one by a link after the flush and
// the other before any content is written, yet both must leave one that can be recognised.
INSTANTIATE_TEST_SUITE_P(Temporaries, KilledWrite,
                         ::testing::Values(TemporaryCase{"UnnamedTemporary", false},
                                           TemporaryCase{"NamedTemporary", true}),
                         testing::CaseName());

TEST(SystemProcessesTest, KnowsThisProcessAndForgetsAReapedOne) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  // The child has to be reaped before the checks, because an ended process that nobody has waited
  // for still holds its id.
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(SystemProcesses().Lives(::getpid()));
  EXPECT_TRUE(SystemProcesses().Lives(1));  // another user's, as a rule, which still lives
  EXPECT_FALSE(SystemProcesses().Lives(child));
  // Zero is no single process's id, and it counts as living, so it never passes for a dead writer.
  EXPECT_TRUE(SystemProcesses().Lives(0));
}

}  // namespace
}  // namespace skyloom::save
