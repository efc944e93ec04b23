#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "picture/picture_loader.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::Describe;
using testing::FixtureFolder;

// What a library prints of its own never reaches standard error: the program's reason is the one line the
// user reads. Standard error is a file for the load, and is read back after it.
struct DiagnosticsCase {
  const char* name;
  std::function<QByteArray()> make;
  LoadFailure failure;
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(DiagnosticsCase)

class LibraryDiagnosticsTest : public ::testing::TestWithParam<DiagnosticsCase> {};

TEST_P(LibraryDiagnosticsTest, NothingReachesStandardError) {
  FixtureFolder folder;
  const QString path = folder.Write("picture", GetParam().make());
  const QString captured_path = folder.Write("stderr.txt", {});
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  std::FILE* captured = std::fopen(QFile::encodeName(captured_path).constData(), "w");
  ASSERT_NE(captured, nullptr);
  dup2(fileno(captured), STDERR_FILENO);
  const LoadResult result = LoadPicture(path);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fclose(captured);
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, GetParam().failure) << Describe(result);
  EXPECT_EQ(result.error->reason.toStdString(), GetParam().reason);
  QFile printed(captured_path);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_EQ(printed.readAll().toStdString(), "");
}

// A JPEG XL whose codestream is turned over a few bytes after its start: libjxl prints a line for each
// function the failure leaves.
QByteArray DamagedJxl() {
  QByteArray jxl = testing::EncodeJxl(testing::NoiseImage(128, 96), testing::Compression::kLossy);
  const qsizetype start = jxl.indexOf("\xFF\x0A") + 2;
  for (qsizetype at = start; at < start + 8; ++at) jxl[at] = char(~jxl[at]);
  return jxl;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LibraryDiagnosticsTest,
    ::testing::Values(DiagnosticsCase{"DamagedJxl", DamagedJxl, LoadFailure::kDamaged,
                                      "The JPEG XL data is damaged: libjxl cannot decode it"},
                      // Qt's XPM reader counts 4 bytes a pixel against its allocation limit, and says so.
                      DiagnosticsCase{"XpmBeyondQtsAllocationLimit",
                                      [] {
                                        return QByteArray(
                                            "/* XPM */\nstatic char *x[] = {\n\"30000 30000 1 1\",\n\"a c #FF0000\",\n"
                                            "\"aaaa\"};\n");
                                      },
                                      LoadFailure::kTooLarge,
                                      "The picture is too large: decoding its 30000 x 30000 pixels would need more "
                                      "than the 1024 MiB of memory allowed"},
                      // Within the limit as the reader counts it, cut short: the reader's complaint of missing
                      // pixels stays unprinted.
                      DiagnosticsCase{"XpmCutShort",
                                      [] {
                                        return QByteArray(
                                            "/* XPM */\nstatic char *x[] = {\n\"4 3 1 1\",\n\"a c #FF0000\",\n"
                                            "\"aaaa\"};\n");
                                      },
                                      LoadFailure::kDamaged,
                                      "The XPM data is damaged or incomplete (Unable to read image data)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
