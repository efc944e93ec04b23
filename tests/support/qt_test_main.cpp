#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need an application object; without a display they run on the offscreen platform,
// also when CTest lists the tests at build time.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
