// The main of the Qt layers' tests: one QApplication for the whole run, drawn on the offscreen
// platform unless the caller chose another (a test run under Xvfb sets QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
