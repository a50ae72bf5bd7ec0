#ifndef SHELLTESTSUPPORT_H
#define SHELLTESTSUPPORT_H

// Helpers of the plug-in shell tests: the built plug-in loaded the way the
// workbench loads it, and a handler for the modal dialogs a slot opens.

#include <WorkbenchPluginFramework.h>

#include <QzorvFunctionality.h>
#include <trellQtViewPart.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

/// The Surface Bench plug-in loaded and started by a workbench framework;
/// creates its view by the registered class name.
struct LoadedSurfaceBench
{
  WorkbenchPluginFramework framework;
  WorkbenchDeclaredView declared;
  QString error;
  bool loaded = false;

  LoadedSurfaceBench()
  {
    loaded = framework.LoadPlugin(SURFACEBENCH_PLUGIN_FILE, &error) && framework.FindView("Surface Bench", &declared);
  }

  /// A new view; destroyed with the returned holder.
  std::shared_ptr<QzorvFunctionality> createView()
  {
    trell::QtViewPart* part = framework.CreateView(declared, &error);
    auto* view = qobject_cast<QzorvFunctionality*>(part);
    if (!view)
    {
      return nullptr;
    }
    WorkbenchDeclaredView copy = declared;
    WorkbenchPluginFramework* owner = &framework;
    return std::shared_ptr<QzorvFunctionality>(view, [owner, copy](QzorvFunctionality* p) { owner->DestroyView(copy, p); });
  }
};

/// Runs `trigger`; the first modal widget that opens meanwhile is given to
/// `handle`, which closes it (if it does not, it is closed afterwards).
/// Returns whether a modal widget was seen.
inline bool HandleModalDialog(const std::function<void()>& trigger, const std::function<void(QWidget*)>& handle)
{
  bool seen = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !seen)
    {
      seen = true;
      timer.stop();
      handle(modal);
      // A handler that failed before closing the dialog must not leave the
      // test waiting for a person.
      if (QApplication::activeModalWidget() == modal)
      {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
      }
    }
  });
  timer.start();
  trigger();
  timer.stop();
  return seen;
}

#endif
