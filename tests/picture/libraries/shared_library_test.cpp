/*
 * Checks that SharedLibrary opens a library by name and fills in function pointers, and that
 * MissingLibrary turns its failures into the message a user reads. The cases are a library that is
 * complete, one that is absent and one that lacks a function.
 */
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "picture/picture_loader.h"
#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// zlib stands in for a decoder's library: every system has it, under this name, with these functions.
constexpr char kPresentLibrary[] = "libz.so.1";

TEST(SharedLibraryTest, FoundFunctionsAreTheLibrarys) {
  SharedLibrary file(kPresentLibrary);
  const char* (*version)() = nullptr;
  file.Resolve(version, "zlibVersion");
  ASSERT_TRUE(file.IsComplete()) << file.Problem();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::strncmp(version(), "1.", 2), 0) << version();
}

TEST(SharedLibraryTest, LibraryThatIsNotInstalledIsNamedWithTheLoadersReason) {
  SharedLibrary file("libskyloom-absent.so.0");
  int (*function)() = nullptr;
  // Resolving from a library that did not open is allowed and leaves the pointer null.
  file.Resolve(function, "zlibVersion");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.IsComplete());
  EXPECT_EQ(function, nullptr);
  // The format and library names only word the message; the part in brackets comes from the file
  // that failed to open.
  const LoadError error = MissingLibrary(QStringLiteral("JPEG XL"), QStringLiteral("libjxl"), file);
  EXPECT_EQ(error.failure, LoadFailure::kMissingLibrary);
  EXPECT_EQ(error.reason.toStdString(),
            "JPEG XL pictures need libjxl, which is not installed (libskyloom-absent.so.0: cannot open shared object "
            "file: No such file or directory)");
}

// One missing function makes the whole library count as missing, as an older version without it would.
TEST(SharedLibraryTest, LibraryWithoutAFunctionIsTooOld) {
  SharedLibrary file(kPresentLibrary);
  const char* (*version)() = nullptr;
  int (*missing)() = nullptr;
  // The missing function is asked for first, so the success of the next one must not clear the
  // failure.
  file.Resolve(missing, "skyloom_no_such_function");
  file.Resolve(version, "zlibVersion");
  EXPECT_TRUE(file.IsOpen());
  EXPECT_FALSE(file.IsComplete());
  EXPECT_EQ(missing, nullptr);
  const std::string reason =
      MissingLibrary(QStringLiteral("Camera raw"), QStringLiteral("LibRaw"), file).reason.toStdString();
  // Only the start and the end of the message are compared, because the loader's text between them
  // can include the path of the installed library. rfind with position 0 matches at the start
  // alone.
  EXPECT_EQ(reason.rfind("Camera raw pictures need a newer LibRaw than the one installed (", 0), 0u) << reason;
  EXPECT_NE(reason.find("undefined symbol: skyloom_no_such_function)"), std::string::npos) << reason;
}

}  // namespace
}  // namespace skyloom::picture
