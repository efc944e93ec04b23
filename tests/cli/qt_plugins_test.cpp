// Qt's SVG plugin would follow a drawing's references and is no part of the program: a picture read
// through Qt's readers must not load it, even where it is installed.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/picture/fixtures/picture_fixtures.h"

namespace skyloom::testing {
namespace {

TEST(QtPlugins, ConvertingAGifLoadsNoPartOfQtSvg) {
  const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqsvg.so");
  if (!QFile::exists(plugin)) GTEST_SKIP() << "Qt's SVG plugin is not installed here";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  WriteWholeFile(folder.filePath("a.gif"), EncodeGif({QuadrantImage(64, 48)}));
  QProcess process;
  process.setWorkingDirectory(folder.path());
  // The dynamic linker names every library it loads.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LD_DEBUG", "files");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(SKYLOOM_CLI_PATH), {"convert", "a.gif", "-o", "a.BTG"});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QByteArray loaded = process.readAllStandardError();
  ASSERT_EQ(process.exitCode(), 0) << loaded.right(2000).toStdString();
  ASSERT_TRUE(loaded.contains("libqgif")) << "the GIF was not read through Qt's reader";
  EXPECT_FALSE(loaded.contains("libqsvg")) << "Qt's SVG plugin was loaded";
  EXPECT_FALSE(loaded.contains("libQt6Svg")) << "Qt Svg was loaded";
}

}  // namespace
}  // namespace skyloom::testing
