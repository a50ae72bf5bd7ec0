// workbench: the host application for the Surface Bench plug-in. Loads the
// plug-ins of a folder, shows the window with the render window, the data
// manager, the log panel and the progress bar, and opens a declared view.
// See WorkbenchUsage() for the options.

#include "WorkbenchResults.h"
#include "WorkbenchScript.h"

#include <WorkbenchPluginFramework.h>
#include <WorkbenchWindow.h>

#include <QVTKOpenGLNativeWidget.h>

#include <ExitCode.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QSurfaceFormat>

#include <iostream>

#ifndef WORKBENCH_DEFAULT_PLUGIN_DIR
#define WORKBENCH_DEFAULT_PLUGIN_DIR ""
#endif

namespace
{
// Loads the plug-ins of the folder; reports every failure. True when at
// least one plug-in started.
bool LoadPlugins(WorkbenchPluginFramework& framework, const QString& folder)
{
  QStringList errors;
  const int started = framework.LoadFolder(folder, &errors);
  for (const QString& line : errors)
  {
    std::cerr << "workbench: " << line.toLocal8Bit().constData() << std::endl;
  }
  if (started == 0)
  {
    std::cerr << "workbench: no plug-in found in \"" << folder.toLocal8Bit().constData() << "\"" << std::endl;
  }
  return started > 0;
}
} // namespace

int main(int argc, char** argv)
{
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
  {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  WorkbenchOptions options;
  options.pluginDir = QString::fromLocal8Bit(WORKBENCH_DEFAULT_PLUGIN_DIR);
  QString error;
  if (!ParseWorkbenchOptions(arguments, &options, &error))
  {
    std::cerr << "workbench: " << error.toLocal8Bit().constData() << "\n" << WorkbenchUsage().toLocal8Bit().constData();
    return exitcode::UsageError;
  }
  if (options.help)
  {
    std::cout << WorkbenchUsage().toLocal8Bit().constData();
    return exitcode::Success;
  }

  if (options.listViews)
  {
    // Listing needs no display.
    QCoreApplication application(argc, argv);
    WorkbenchPluginFramework framework;
    if (!LoadPlugins(framework, options.pluginDir))
    {
      return exitcode::InputError;
    }
    for (const WorkbenchDeclaredView& view : framework.GetViews())
    {
      std::cout << view.view.name.toLocal8Bit().constData() << "\t" << view.view.id.toLocal8Bit().constData()
                << "\t" << view.registeredClassName().toLocal8Bit().constData() << std::endl;
    }
    return 0;
  }

#if defined(Q_OS_LINUX)
  // Without a display Qt would abort; say what is missing instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
  {
    std::cerr << "workbench: no display (DISPLAY is not set); start it on a desktop or under xvfb-run" << std::endl;
    return exitcode::InputError;
  }
#endif

  // VTK's render window needs its OpenGL format before the application
  // creates any window.
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  QApplication application(argc, argv);
  application.setApplicationName("workbench");
  WorkbenchPluginFramework framework;
  LoadPlugins(framework, options.pluginDir);

  int status = 0;
  {
    WorkbenchWindow window(framework);
    // The host's own results panel: a table and the distance colouring of
    // the data sets a run showed.
    auto* resultsDock = new QDockWidget("Results", &window);
    resultsDock->setObjectName("resultsDock");
    resultsDock->setWidget(new WorkbenchResults(window.GetDataStorage(), resultsDock));
    window.addDockWidget(Qt::RightDockWidgetArea, resultsDock);
    window.show();
    if (!options.noView && !window.OpenView(options.openView, &error))
    {
      std::cerr << "workbench: " << error.toLocal8Bit().constData() << std::endl;
      if (options.quitAfterRun)
      {
        return exitcode::InputError;
      }
    }
    auto* script = new WorkbenchScript(window, options);
    script->Start();
    status = application.exec();
    if (status == 0)
    {
      status = script->ExitCode();
    }
  }
  return status;
}
