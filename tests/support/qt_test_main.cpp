#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widget tests need an application object; without a display they run on the offscreen platform,
// also when CTest lists the tests at build time.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt wants a private runtime folder and warns on standard error when the session has none (as under
  // CI or sudo); the tests get one of their own, removed when they end.
  QTemporaryDir runtime_folder;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime_folder.isValid()) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_folder.path()));
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
