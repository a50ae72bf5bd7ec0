// The shell tests run widgets without a display (Qt's offscreen platform);
// the real window is tested by test_surfacebench_window under Xvfb.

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
