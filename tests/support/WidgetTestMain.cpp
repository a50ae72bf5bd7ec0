// main() of the test programs that run widgets without a display (Qt's
// minimal platform): the plug-in shell tests and the workbench host's tests.
// The real window is tested by test_surfacebench_window under Xvfb.

#include <QVTKOpenGLNativeWidget.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "minimal");
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
