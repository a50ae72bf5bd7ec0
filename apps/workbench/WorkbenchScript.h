#ifndef WORKBENCHSCRIPT_H
#define WORKBENCHSCRIPT_H

// Scripted actions of the workbench for demonstrations and tests: once the
// window is on screen, fill the open view's folder line edits and check
// boxes, press its "Run Validation" button with a real mouse click, show the
// nodes, save a screenshot and a text report, and quit.
//
// A scripted run that quits by itself never waits for a person: while it
// runs, modal dialogs (the run's warning boxes) are recorded in the report
// and closed.

#include <QObject>
#include <QString>
#include <QStringList>

class WorkbenchWindow;
class QTimer;

struct WorkbenchOptions
{
  QString pluginDir;
  QString openView = "Surface Bench";
  bool noView = false;
  bool listViews = false;
  QString reference;
  QString reconstruction;
  bool rectified = false;
  bool saveSurfaces = false;
  bool run = false;
  bool showNodes = false;
  QString screenshot;
  QString report;
  bool quitAfterRun = false;
  bool help = false;
};

/// Parses the command line (arguments after the program name) with
/// QCommandLineParser. False with a reason for an unknown option, a missing
/// value or an argument that is no option.
bool ParseWorkbenchOptions(const QStringList& arguments, WorkbenchOptions* options, QString* error);
/// The usage text, made from the same option declarations.
QString WorkbenchUsage();

class WorkbenchScript : public QObject
{
  Q_OBJECT

public:
  WorkbenchScript(WorkbenchWindow& window, const WorkbenchOptions& options);

  /// Starts the script once the event loop runs.
  void Start();
  /// 0 when every scripted step worked, else the exit code of the first
  /// failure (tools/cli/ExitCode.h): 4 a screenshot or report not written,
  /// 5 a step that could not be done.
  int ExitCode() const { return m_ExitCode; }

private slots:
  void WaitForWindow();
  void Act();
  void Finish();
  void CloseModalDialog();

private:
  bool Fill();
  bool PressRun();
  bool SaveScreenshot();
  bool WriteReport();
  void Fail(const QString& reason, int exitCode = 5);

  WorkbenchWindow& m_Window;
  WorkbenchOptions m_Options;
  QTimer* m_DialogGuard;
  QStringList m_Dialogs;
  QStringList m_Failures;
  QStringList m_AfterRun;
  bool m_Ran = false;
  int m_Waits = 0;
  int m_ExitCode = 0;
};

#endif
