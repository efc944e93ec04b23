// Generator of Skyloom's built-in pictures.
//
//   skyloom_art OUTPUT_DIR [ICON_THEME_DIR]
//
// writes galaxy.jpg, banner.jpg, splash.jpg and icon.png into OUTPUT_DIR (the program's are in app/resources),
// with banner@2x.jpg, splash@2x.jpg and icon@2x.png, the same drawings at twice the size for screens of two
// device pixels to the pixel,
// then decodes galaxy.jpg again and checks that its sky is black. With ICON_THEME_DIR (the desktop's are in
// packaging/icons) it also writes the desktop icons of the program and of its background files into that
// hicolor theme: an SVG and PNGs from 16 to 512 pixels. The pictures come from fixed seeds, so a rerun writes
// the same files.
// Exit status: 0 done; 1 wrong usage; 2 a file could not be written or read back; 3 the sky of galaxy.jpg is
// not black after compression; 4 the title font is not installed.

#include "galaxy_picture.h"
#include "icon.h"
#include "image_output.h"
#include "sky_check.h"
#include "titles.h"

#include "mesh/picture_and_grid.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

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

// The sizes desktops look for in the hicolor theme, besides the scalable SVG.
constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

const char kProgramIconName[] = "org.skyloom.Skyloom";
const char kBackgroundIconName[] = "application-x-skyloom-background";

bool Write(const QImage& image, const QDir& directory, const char* name, const char* format, int quality) {
  const QString path = directory.filePath(QString::fromLatin1(name));
  if (const auto failure = WriteImage(image, path, format, quality)) {
    Complain(path, *failure);
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

bool WriteThemeFile(const QDir& theme, const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = theme.filePath(folder + QLatin1Char('/') + name);
  if (!QDir().mkpath(theme.filePath(folder))) {
    Complain(theme.filePath(folder), QStringLiteral("cannot create the folder"));
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Complain(path, file.errorString());
    file.cancelWriting();
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

bool WriteThemeIcons(const QDir& theme) {
  const struct {
    IconDrawing drawing;
    QString context;
    QString name;
  } icons[] = {
      {IconDrawing::kProgram, QStringLiteral("apps"), QString::fromLatin1(kProgramIconName)},
      {IconDrawing::kBackgroundFile, QStringLiteral("mimetypes"), QString::fromLatin1(kBackgroundIconName)},
  };
  for (const auto& icon : icons) {
    if (!WriteThemeFile(theme, QStringLiteral("scalable/") + icon.context, icon.name + QStringLiteral(".svg"),
                        IconSvg(icon.drawing))) {
      return false;
    }
    for (const int pixels : kThemeSizes) {
      const QString folder = QStringLiteral("%1x%1/").arg(pixels) + icon.context;
      const QDir size_folder(theme.filePath(folder));
      if (!QDir().mkpath(size_folder.path())) {
        Complain(size_folder.path(), QStringLiteral("cannot create the folder"));
        return false;
      }
      const QByteArray file_name = (icon.name + QStringLiteral(".png")).toLatin1();
      if (!Write(RenderIconAt(icon.drawing, pixels), size_folder, file_name.constData(), "png", -1)) return false;
    }
  }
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
  std::printf("checked %s: %d sky pixels and %d sky sample points, brightest component %d; %d of %d sample "
              "points are black\n",
              qPrintable(path), report.sky_pixels, report.sky_sample_points, report.brightest_sky_component,
              report.black_sample_points, skyloom::mesh::kSampleCount);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The generator draws off screen only; it needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 2 && arguments.size() != 3) {
    std::fprintf(stderr, "usage: skyloom_art OUTPUT_DIR [ICON_THEME_DIR]\n");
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
  const bool written = Write(galaxy.image, directory, "galaxy.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderBanner(), directory, "banner.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderBanner(2), directory, "banner@2x.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderSplash(), directory, "splash.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderSplash(2), directory, "splash@2x.jpg", "jpeg", kJpegQuality) &&
                       Write(RenderIcon(), directory, "icon.png", "png", -1) &&
                       Write(RenderIcon(2), directory, "icon@2x.png", "png", -1);
  if (!written) return kExitFile;
  if (arguments.size() == 3 && !WriteThemeIcons(QDir(arguments.at(2)))) return kExitFile;
  return VerifyGalaxy(galaxy, directory.filePath(QStringLiteral("galaxy.jpg")));
}
