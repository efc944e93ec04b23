// Generator of Skyloom's built-in pictures.
//
//   skyloom_art OUTPUT_DIR
//
// writes galaxy.jpg, banner.jpg, splash.jpg, icon.png and, when Qt has an ICO writer, icon.ico into
// OUTPUT_DIR (the program's are in app/resources), then decodes galaxy.jpg again and checks that its sky is
// black. The pictures come from fixed seeds, so a rerun writes the same files.
// Exit status: 0 done; 1 wrong usage; 2 a file could not be written or read back; 3 the sky of galaxy.jpg is
// not black after compression; 4 the title font is not installed.

#include "galaxy_picture.h"
#include "icon.h"
#include "image_output.h"
#include "sky_check.h"
#include "titles.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

using namespace skyloom::art;

constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;
constexpr int kExitSky = 3;
constexpr int kExitFont = 4;

// High enough to keep the galaxy's knots crisp, and the black sky is cheap at any quality.
constexpr int kJpegQuality = 90;

void Complain(const QString& subject, const QString& reason) {
  std::fprintf(stderr, "skyloom_art: %s: %s\n", qPrintable(subject), qPrintable(reason));
}

bool Write(const QImage& image, const QDir& directory, const char* name, const char* format, int quality) {
  const QString path = directory.filePath(QString::fromLatin1(name));
  if (const auto failure = WriteImage(image, path, format, quality)) {
    Complain(path, *failure);
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

int VerifyGalaxy(const GalaxyPicture& picture, const QString& path) {
  const ReadResult decoded = ReadImage(path);
  if (decoded.image.isNull()) {
    Complain(path, decoded.reason);
    return kExitFile;
  }
  const SkyReport report = CheckBlackSky(decoded.image, picture);
  if (!report.faults.isEmpty()) {
    for (const QString& fault : report.faults) Complain(path, fault);
    Complain(path, QStringLiteral("the sky is not black after compression"));
    return kExitSky;
  }
  std::printf("checked %s: %d sky pixels and %d sky sample points, brightest component %d; %d of 1332 sample "
              "points are black\n",
              qPrintable(path), report.sky_pixels, report.sky_sample_points, report.brightest_sky_component,
              report.black_sample_points);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The generator draws off screen only; it needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: skyloom_art OUTPUT_DIR\n");
    return kExitUsage;
  }
  const QDir directory(arguments.at(1));
  if (!QDir().mkpath(directory.path())) {
    Complain(directory.path(), QStringLiteral("cannot create the folder"));
    return kExitFile;
  }
  if (const auto missing = CheckTitleFont()) {
    Complain(QStringLiteral("font"), *missing);
    return kExitFont;
  }

  const GalaxyPicture galaxy = MakeGalaxyPicture();
  const QImage icon = RenderIcon();
  const bool written = Write(galaxy.image, directory, "galaxy.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderBanner(), directory, "banner.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderSplash(), directory, "splash.jpg", "jpeg", kJpegQuality) &&
                       Write(icon, directory, "icon.png", "png", -1);
  if (!written) return kExitFile;
  if (QImageWriter::supportedImageFormats().contains("ico")) {
    if (!Write(icon.convertToFormat(QImage::Format_ARGB32), directory, "icon.ico", "ico", -1)) return kExitFile;
  } else {
    std::printf("skipped icon.ico: this Qt has no ICO writer\n");
  }
  return VerifyGalaxy(galaxy, directory.filePath(QStringLiteral("galaxy.jpg")));
}
