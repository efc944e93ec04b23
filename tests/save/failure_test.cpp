/*
 * Checks the wording of failures: the one line FailureLine makes from a subject and a Failure, and
 * the small changes InMessageStyle makes to a library's message. Each LineCase row goes through
 * one parameterized test that compares whole strings, so a change of wording has to be made in the
 * rows as well.
 */
#include "save/failure.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace skyloom::save {
namespace {

struct LineCase {
  std::string name;
  Failure failure;
  QString subject;   // the input the failure was met on, or empty
  QString expected;  // the terminal's line without the program's name
};
SKYLOOM_PRINT_CASE_BY_NAME(LineCase)

class FailureLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FailureLineTest, ReadsAsOneSentence) {
  // Both sides become std::string so that a mismatch prints as readable text, not as code units.
  EXPECT_EQ(FailureLine(GetParam().subject, GetParam().failure).toStdString(), GetParam().expected.toStdString());
}

// The subject decides how much is said. Where path and subject are both a.jpg, the action is left
// out; with subject a.BTG and path b.BTG, the subject goes in front and the action and path are
// still named; with an empty subject nothing goes in front.
INSTANTIATE_TEST_SUITE_P(
    EveryAction, FailureLineTest,
    ::testing::Values(
        LineCase{"LoadWithoutSubject", {Action::kLoad, "a.jpg", "The file is empty"}, "",
                 "Cannot load a.jpg: The file is empty"},
        LineCase{"LoadOfTheSubject", {Action::kLoad, "a.jpg", "The file is empty"}, "a.jpg", "a.jpg: The file is empty"},
        LineCase{"ReadOfTheSubject", {Action::kRead, "photos", "Permission denied"}, "photos",
                 "photos: Permission denied"},
        LineCase{"ReadOfAnotherFile", {Action::kRead, "b.BTG", "Input/output error"}, "a.BTG",
                 "a.BTG: Cannot read b.BTG: Input/output error"},
        LineCase{"SaveOfTheSubjectsOutput", {Action::kSave, "a.BTG", "No space left on device"}, "a.jpg",
                 "a.jpg: Cannot save a.BTG: No space left on device"},
        LineCase{"SaveWithoutSubject", {Action::kSave, "t.txt", "Is a directory"}, "", "Cannot save t.txt: Is a directory"},
        LineCase{"FolderOfAnOutput", {Action::kMakeFolder, "out/2023", "Not a directory"}, "a.jpg",
                 "a.jpg: Cannot make the folder out/2023: Not a directory"},
        LineCase{"SyncOfAFolder", {Action::kSyncFolder, "/home/me/out", "Input/output error"}, "",
                 "Cannot sync the folder /home/me/out, so what was saved in it may not survive a power cut: "
                 "Input/output error"},
        LineCase{"StandardOutput", {Action::kWriteStandardOutput, "", "Broken pipe"}, "",
                 "Cannot write to standard output: Broken pipe"}),
    testing::CaseName());

TEST(InMessageStyleTest, GivesALibrarysSentenceACapitalAndNoFullStop) {
  // The first letter and the closing full stop change; the quotes inside stay.
  EXPECT_EQ(InMessageStyle("missing value after '-d'."), "Missing value after '-d'");
  EXPECT_EQ(InMessageStyle("Unknown option 'x'"), "Unknown option 'x'");
  EXPECT_EQ(InMessageStyle(""), "");
}

}  // namespace
}  // namespace skyloom::save
