#include <QByteArray>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/picture_loader.h"
#include "picture/shared_library.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

// The loader as a user sees it who installed the program without libheif, libjxl or LibRaw: every
// library it opens on first use is looked for under a name that no system has. Each test sets that
// before anything in its process opens one, so they all see the same missing libraries.
namespace skyloom::picture {
namespace {

using testing::Compression;
using testing::Describe;
using testing::FixtureFolder;
using testing::HeifCodec;

constexpr char kAbsentLibrary[] = "libskyloom-absent.so.0";
#define SKYLOOM_ABSENT_REASON "(libskyloom-absent.so.0: cannot open shared object file: No such file or directory)"

struct MissingCase {
  std::string name;
  std::function<QByteArray()> make;
  std::string reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(MissingCase)

class MissingLibraryTest : public ::testing::TestWithParam<MissingCase> {
 protected:
  void SetUp() override { OpenInsteadForTesting(kAbsentLibrary); }
};

TEST_P(MissingLibraryTest, PictureIsRefusedNamingTheLibrary) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.isNull());
  EXPECT_EQ(result.error->failure, LoadFailure::kMissingLibrary) << Describe(result);
  EXPECT_EQ(Describe(result), GetParam().reason);
}

QImage Picture() { return testing::NoiseImage(64, 48); }

INSTANTIATE_TEST_SUITE_P(
    MissingLibraries, MissingLibraryTest,
    ::testing::Values(
        MissingCase{"Heic", [] { return testing::EncodeHeif(Picture(), HeifCodec::kHevc, Compression::kLossless); },
                    "HEIF and AVIF pictures need libheif, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Avif", [] { return testing::EncodeHeif(Picture(), HeifCodec::kAv1, Compression::kLossless); },
                    "HEIF and AVIF pictures need libheif, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Jxl", [] { return testing::EncodeJxl(Picture(), Compression::kLossless); },
                    "JPEG XL pictures need libjxl, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Dng", [] { return testing::MakeDng(Picture()); },
                    "Camera raw pictures need LibRaw, which is not installed " SKYLOOM_ABSENT_REASON}),
    testing::CaseName());

struct OtherCase {
  std::string name;
  std::function<QByteArray()> make;
  bool loads;
};
SKYLOOM_PRINT_CASE_BY_NAME(OtherCase)

class OtherFormatTest : public ::testing::TestWithParam<OtherCase> {
 protected:
  void SetUp() override { OpenInsteadForTesting(kAbsentLibrary); }
};

// Files that only look like the missing libraries' formats at a glance are not taken for them.
TEST_P(OtherFormatTest, IsReadAsWithoutTheLibraries) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  EXPECT_EQ(result.IsLoaded(), GetParam().loads) << Describe(result);
  if (!result.IsLoaded()) {
    EXPECT_EQ(result.error->failure, LoadFailure::kNotPicture) << Describe(result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MissingLibraries, OtherFormatTest,
    ::testing::Values(OtherCase{"Png", [] { return testing::Encode(Picture(), "png"); }, true},
                      // A TIFF that is no camera's goes to Qt's reader, as when LibRaw turns it down.
                      OtherCase{"PlainTiff", [] { return testing::Encode(Picture(), "tiff"); }, true},
                      // A video file starts with a file type box too, of a brand that is not HEIF's.
                      OtherCase{"Mp4",
                                [] {
                                  return QByteArray(
                                      "\0\0\0\x18"
                                      "ftypisom\0\0\x02\0isommp41",
                                      24);
                                },
                                false}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
