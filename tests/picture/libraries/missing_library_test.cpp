#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/picture_loader.h"
#include "picture/libraries/shared_library.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

// The loader as a user sees it who installed the program without libheif, libjxl, LibRaw, libtiff, libwebp,
// its own SVG drawing program or its module of Qt's readers: the libraries, the program and the module it opens on
// first use, all of them or those a row names, are looked for under a name that no system has. Each row sets
// that before anything in its process opens one: run alone, as CTest runs every row in its own process.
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
  // The start of the file names of the libraries that are missing; all of them when empty.
  std::string missing = {};
};
SKYLOOM_PRINT_CASE_BY_NAME(MissingCase)

class MissingLibraryTest : public ::testing::TestWithParam<MissingCase> {
 protected:
  void SetUp() override { OpenInsteadForTesting(kAbsentLibrary, GetParam().missing); }
};

TEST_P(MissingLibraryTest, PictureIsRefusedNamingTheLibrary) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.IsNull());
  EXPECT_EQ(result.error->failure, LoadFailure::kMissingLibrary) << Describe(result);
  EXPECT_EQ(Describe(result), GetParam().reason);
}

QImage Picture() { return testing::NoiseImage(64, 48); }

INSTANTIATE_TEST_SUITE_P(
    MissingLibraries, MissingLibraryTest,
    ::testing::Values(
        MissingCase{"Jpeg", [] { return testing::Encode(Picture(), "jpg"); },
                    "JPEG pictures need libjpeg, which is not installed " SKYLOOM_ABSENT_REASON},
        // Only the PNG pictures that the streamed decoder leaves to libpng need it: an interlaced one.
        MissingCase{"InterlacedPng", [] { return testing::EncodeInterlacedPng(Picture()); },
                    "PNG pictures need libpng, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Heic", [] { return testing::EncodeHeif(Picture(), HeifCodec::kHevc, Compression::kLossless); },
                    "HEIF and AVIF pictures need libheif, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Avif", [] { return testing::EncodeHeif(Picture(), HeifCodec::kAv1, Compression::kLossless); },
                    "HEIF and AVIF pictures need libheif, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Jxl", [] { return testing::EncodeJxl(Picture(), Compression::kLossless); },
                    "JPEG XL pictures need libjxl, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Dng", [] { return testing::MakeDng(Picture()); },
                    "Camera raw pictures need LibRaw, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Tiff", [] { return testing::Encode(Picture(), "tiff"); },
                    "TIFF pictures need libtiff, which is not installed " SKYLOOM_ABSENT_REASON},
        MissingCase{"Webp", [] { return testing::Encode(Picture(), "webp", 100); },
                    "WebP pictures need libwebp, which is not installed " SKYLOOM_ABSENT_REASON},
        // libwebp is there, its demuxer is not.
        MissingCase{"WebpWithoutItsDemuxer", [] { return testing::Encode(Picture(), "webp", 100); },
                    "WebP pictures need libwebp, which is not installed " SKYLOOM_ABSENT_REASON, "libwebpdemux"},
        MissingCase{"Svg",
                    [] {
                      return QByteArray(
                          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4' height='3' "
                          "fill='#C03020'/></svg>");
                    },
                    "SVG pictures cannot be drawn: the SVG drawing program of this installation is missing "
                    "(libskyloom-absent.so.0: No such file or directory)"},
        MissingCase{"QtReaders", [] { return testing::Encode(Picture(), "xpm"); },
                    "Pictures read by Qt's image readers cannot be loaded: the Qt image module of this installation "
                    "cannot be used " SKYLOOM_ABSENT_REASON}),
    testing::CaseName());

struct OtherCase {
  std::string name;
  std::function<QByteArray()> make;
  bool loads;
  // The start of the file names of the libraries that are missing: all the decoders' libraries unless a row
  // names some (the module of Qt's readers, whose file name does not start so, is there).
  std::string missing = "lib";
};
SKYLOOM_PRINT_CASE_BY_NAME(OtherCase)

class OtherFormatTest : public ::testing::TestWithParam<OtherCase> {
 protected:
  void SetUp() override { OpenInsteadForTesting(kAbsentLibrary, GetParam().missing); }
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

INSTANTIATE_TEST_SUITE_P(MissingLibraries, OtherFormatTest,
                         ::testing::Values(  // A plain PNG is read by the program's own decoder, libpng missing.
                             OtherCase{"Png", [] { return testing::Encode(Picture(), "png"); }, true},
                             // A TIFF that is no camera's goes to the TIFF reader, as when LibRaw turns it down.
                             OtherCase{"PlainTiff", [] { return testing::Encode(Picture(), "tiff"); }, true, "libraw"},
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

// A drawing program of the installation that does not draw: the drawing is refused with what happened to
// it, and the program that loads carries on.
struct BrokenDrawingCase {
  std::string name;
  QByteArray script;
  std::string reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(BrokenDrawingCase)

class BrokenDrawingProgramTest : public ::testing::TestWithParam<BrokenDrawingCase> {
 protected:
  void TearDown() override { OpenInsteadForTesting({}); }
};

TEST_P(BrokenDrawingProgramTest, DrawingIsRefusedSayingWhatHappened) {
  FixtureFolder folder;
  const QString program = folder.Write("draw", GetParam().script);
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  OpenInsteadForTesting(program.toStdString(), "skyloom-svg-draw");
  const LoadResult result = LoadPicture(folder.Write(
      "drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 3'><rect width='4' height='3'/></svg>"));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kDamaged);
  EXPECT_EQ(result.error->reason.toStdString(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    MissingLibraries, BrokenDrawingProgramTest,
    ::testing::Values(
        BrokenDrawingCase{"EndsWithoutAnswering", "#!/bin/sh\nexit 1\n",
                          "The SVG drawing could not be drawn: librsvg stopped with exit status 1"},
        BrokenDrawingCase{"Crashes", "#!/bin/sh\ncat > /dev/null\nkill -SEGV $$\n",
                          "The SVG drawing could not be drawn: librsvg stopped on signal 11"},
        BrokenDrawingCase{"AnswersPartly", "#!/bin/sh\ncat > /dev/null\nprintf D\n",
                          "The SVG drawing could not be drawn: librsvg gave an incomplete drawing"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
