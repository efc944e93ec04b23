// Run by CTest at the screen's own scale and again with QT_SCALE_FACTOR=2 (SKYLOOM_EXPECT_SCALE=2), as on
// a high-density screen.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "app/about_box.h"
#include "app/builtin_pictures.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "mesh/create_background.h"
#include "mesh/mesh_store.h"
#include "mesh/raster_surface.h"
#include "picture/formats/qimage_edge.h"
#include "picture/surface_picture.h"
#include "save/save_background_file.h"
#include "tests/support/app_fakes.h"
#include "tests/support/case_name.h"
#include "trace/trace_log.h"

namespace skyloom::app {
namespace {

qreal ExpectedScale() { return qEnvironmentVariableIntValue("SKYLOOM_EXPECT_SCALE") == 2 ? 2.0 : 1.0; }

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

class IgnoredCounters final : public mesh::CounterBoxes {
 public:
  void SetText(mesh::Counter, std::string_view) override {}
};

TEST(DeviceScale, RunsAtTheScaleAskedFor) { EXPECT_EQ(qApp->devicePixelRatio(), ExpectedScale()); }

// The picture area is 640 x 480 pixels at every scale, and Create Background samples the picture it
// shows, not the screen: the window saves, byte for byte, what the core makes of the built-in galaxy.
TEST(DeviceScale, CreateBackgroundSavesTheSameBytesAtEveryScale) {
  QTemporaryDir folder;
  mesh::MeshStore store;
  MainWindow window(store);
  testing::ScriptedChooser chooser({folder.filePath(QStringLiteral("window.BTG"))});
  window.dlgCommonDialog().SetChooser(&chooser);
  window.show();
  window.findChild<QAction*>(QStringLiteral("mnuEditUndo"))->trigger();
  window.findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
  const QByteArray saved = ReadFile(folder.filePath(QStringLiteral("window.BTG")));

  mesh::RasterSurface surface({8, 104});
  picture::SetSurfacePicture(surface, picture::RasterOf(BuiltinGalaxy()), nullptr);
  mesh::MeshStore core_store;
  trace::TraceLog sampling, file;
  IgnoredCounters counters;
  mesh::CreateBackground(core_store, surface, sampling, counters);
  ASSERT_FALSE(save::SaveBackgroundFile(core_store, folder.filePath(QStringLiteral("core.BTG")), file));

  EXPECT_EQ(saved.size(), 66188);
  EXPECT_EQ(saved, ReadFile(folder.filePath(QStringLiteral("core.BTG"))));
  window.close();
}

struct ArtCase {
  const char* name;
  QSize logical_size;
  std::function<QPixmap()> shown;  // the pixmap the program shows
};
SKYLOOM_PRINT_CASE_BY_NAME(ArtCase)

class DeviceScaleArt : public ::testing::TestWithParam<ArtCase> {};

// Drawn for the screen: as many pixels as the screen has device pixels for it, so nothing is blown up.
TEST_P(DeviceScaleArt, HasAPixelForEveryDevicePixel) {
  const QPixmap shown = GetParam().shown();
  EXPECT_EQ(shown.devicePixelRatio(), ExpectedScale());
  EXPECT_EQ(shown.deviceIndependentSize().toSize(), GetParam().logical_size);
  EXPECT_EQ(shown.size(), GetParam().logical_size * ExpectedScale());
}

INSTANTIATE_TEST_SUITE_P(
    Art, DeviceScaleArt,
    ::testing::Values(ArtCase{"Banner", {405, 49},
                              [] {
                                mesh::MeshStore store;
                                MainWindow window(store);
                                return window.findChild<QLabel*>(QStringLiteral("Image2"))->pixmap();
                              }},
                      ArtCase{"Splash", {300, 200}, [] { return SplashWindow().pixmap(); }},
                      ArtCase{"AboutIcon", {32, 32},
                              [] {
                                QWidget owner;
                                AboutBox box(owner);
                                return box.findChild<QLabel*>(QStringLiteral("picIcon"))->pixmap();
                              }}),
    testing::CaseName());

TEST(DeviceScale, WindowIconHoldsBothSizes) {
  const QList<QSize> sizes = BuiltinIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(64, 64)));
}

}  // namespace
}  // namespace skyloom::app
