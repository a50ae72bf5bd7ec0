#ifndef WORKBENCHWINDOW_H
#define WORKBENCHWINDOW_H

// The workbench's main window: the standard multi-widget (a VTK render
// window showing the data storage's visible nodes) in the centre, the open
// view's panel on the left, the data manager (node list with visibility
// check boxes) on the right, the log panel below and the progress bar in the
// status bar. The "Window > Show View" menu lists the views the loaded
// plug-ins declare.
//
// While it exists the window is the display of the toolkit's process-wide
// services: it installs the zeblog sink (log lines go to the log panel and
// on to the sink installed before), the zorv::ProgressBar sink and the
// zorv::RenderingManager handlers; its destructor restores what was there.
// Because the validation run blocks the GUI thread, the log panel and the
// progress bar repaint themselves as lines and steps arrive.
//
// Views are created through the plug-in framework by their registered class
// name; the window owns the open view and destroys it (through the framework)
// before its widgets go. GUI thread only.

#include "WorkbenchPluginFramework.h"

#include <zeblog.h>
#include <zorvDataStorage.h>
#include <zorvProgressBar.h>
#include <zorvRenderingManager.h>

#include <QMainWindow>
#include <QPointer>

class QDockWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QzorvStdMultiWidget;
class WorkbenchDataManager;
namespace trell
{
class QtViewPart;
}

class WorkbenchWindow : public QMainWindow
{
  Q_OBJECT

public:
  /// The framework must outlive the window.
  explicit WorkbenchWindow(WorkbenchPluginFramework& framework, QWidget* parent = nullptr);
  ~WorkbenchWindow() override;

  /// Opens the declared view of this name or id (closing the open one).
  bool OpenView(const QString& nameOrId, QString* error = nullptr);
  void CloseView();

  trell::QtViewPart* GetOpenView() const { return m_View; }
  /// The widget the open view built its controls on (null without a view).
  QWidget* GetViewPanel() const { return m_ViewPanel; }

  zorv::DataStorage::Pointer GetDataStorage() const { return m_Storage; }
  QzorvStdMultiWidget* GetMultiWidget() const { return m_MultiWidget; }
  WorkbenchDataManager* GetDataManager() const { return m_DataManager; }
  QPlainTextEdit* GetLogPanel() const { return m_Log; }
  QProgressBar* GetProgressBar() const { return m_Progress; }
  /// Number of log lines shown so far.
  int GetNumberOfLogLines() const { return m_LogLines; }

private slots:
  void ShowViewTriggered();

private:
  void AppendLog(const zeblog::LogMessage& message);
  void ShowProgress(unsigned int done, unsigned int total);

  WorkbenchPluginFramework& m_Framework;
  zorv::DataStorage::Pointer m_Storage;
  QzorvStdMultiWidget* m_MultiWidget;
  WorkbenchDataManager* m_DataManager;
  QPlainTextEdit* m_Log;
  QProgressBar* m_Progress;
  QDockWidget* m_ViewDock;
  QScrollArea* m_ViewArea;
  QMenu* m_ViewMenu;
  QPointer<QWidget> m_ViewPanel;
  trell::QtViewPart* m_View = nullptr;
  WorkbenchDeclaredView m_OpenView;
  int m_LogLines = 0;

  zeblog::Sink m_PreviousLogSink;
  zorv::ProgressBar::Sink m_PreviousProgressSink;
  zorv::RenderingManager::InitializeViewsHandler m_PreviousInitializeViews;
  zorv::RenderingManager::UpdateHandler m_PreviousUpdate;
};

#endif
