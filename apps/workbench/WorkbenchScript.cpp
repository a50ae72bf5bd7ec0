#include "WorkbenchScript.h"

#include "WorkbenchResults.h"

#include <vtkGenericOpenGLRenderWindow.h>

#include <WorkbenchDataManager.h>
#include <WorkbenchWindow.h>

#include <QzorvStdMultiWidget.h>
#include <zorvPointSet.h>
#include <zorvSurface.h>

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <vtkPolyData.h>

#include <ExitCode.h>

#include <algorithm>
#include <iostream>

namespace
{
// One line per node of the data storage: name, kind, size, visibility.
QStringList DescribeNodes(WorkbenchWindow& window)
{
  QStringList lines;
  for (const zorv::DataNode::Pointer& node : window.GetDataStorage()->GetAll())
  {
    QString kind = "other";
    long long size = 0;
    if (auto* surface = dynamic_cast<zorv::Surface*>(node->GetData()))
    {
      kind = "surface";
      size = surface->GetVtkPolyData(0) ? surface->GetVtkPolyData(0)->GetNumberOfCells() : 0;
    }
    else if (auto* pointSet = dynamic_cast<zorv::PointSet*>(node->GetData()))
    {
      kind = "pointset";
      size = pointSet->GetSize(0);
    }
    lines << QString("%1 %2 %3 visible %4")
               .arg(QString::fromUtf8(node->GetName().c_str()), kind)
               .arg(size)
               .arg(node->IsVisible() ? 1 : 0);
  }
  return lines;
}
} // namespace

namespace
{
// The workbench's options, each declared once: the parser and the usage text
// both come from this list.
QList<QCommandLineOption> Declared()
{
  return {
    {"plugins", "load the plug-ins of DIR (default: the built plug-in's folder)", "DIR"},
    {"list-views", "print the declared views and exit"},
    {"open-view", "open the view of this name or id (default \"Surface Bench\")", "NAME"},
    {"no-view", "open no view"},
    {"reference", "put DIR into the view's reference folder line edit", "DIR"},
    {"reconstruction", "put DIR into the view's reconstruction folder line edit", "DIR"},
    {"rectified", "check \"Image coordinates are rectified?\""},
    {"save-surfaces", "check \"Save reconstruction results as surfaces (*.stl)?\""},
    {"run", "press \"Run Validation\" once the window is shown"},
    {"show-nodes", "afterwards make every node of the data storage visible"},
    {"screenshot", "afterwards save a picture of the window (PNG)", "FILE"},
    {"report", "afterwards write the nodes, the progress and the log count", "FILE"},
    {"quit-after-run", "quit afterwards; modal dialogs are closed, not waited for"},
    {{"h", "help"}, "show this text"},
  };
}

QString Dashed(const QString& name)
{
  return (name.size() == 1 ? "-" : "--") + name;
}

// The argument as given for an option name the parser did not know.
QString AsGiven(const QStringList& arguments, const QString& name)
{
  for (const QString& argument : arguments)
  {
    QString bare = argument.section('=', 0, 0);
    while (bare.startsWith('-'))
      bare.remove(0, 1);
    if (bare == name && argument.startsWith('-'))
      return argument.section('=', 0, 0);
  }
  return Dashed(name);
}
// True for "--name" of an option that takes a value.
bool TakesValue(const QString& argument)
{
  for (const QCommandLineOption& option : Declared())
    if (!option.valueName().isEmpty() && option.names().contains(argument.mid(2)) && argument.startsWith("--"))
      return true;
  return false;
}
} // namespace

bool ParseWorkbenchOptions(const QStringList& arguments, WorkbenchOptions* options, QString* error)
{
  QCommandLineParser parser;
  parser.addOptions(Declared());
  if (!parser.parse(QStringList{"workbench"} + arguments))
  {
    if (!parser.unknownOptionNames().isEmpty())
      *error = QString("unknown option %1").arg(AsGiven(arguments, parser.unknownOptionNames().first()));
    else if (TakesValue(arguments.isEmpty() ? QString() : arguments.last()))
      // The parser takes any next argument as the value: only the last can lack one.
      *error = QString("%1 needs a value").arg(arguments.last());
    else
      *error = parser.errorText();
    return false;
  }
  if (!parser.positionalArguments().isEmpty())
  {
    *error = QString("unexpected argument '%1'").arg(parser.positionalArguments().first());
    return false;
  }
  auto text = [&](const char* name, QString* target) {
    if (parser.isSet(name))
      *target = parser.value(name);
  };
  text("plugins", &options->pluginDir);
  text("open-view", &options->openView);
  text("reference", &options->reference);
  text("reconstruction", &options->reconstruction);
  text("screenshot", &options->screenshot);
  text("report", &options->report);
  options->noView = parser.isSet("no-view");
  options->listViews = parser.isSet("list-views");
  options->rectified = parser.isSet("rectified");
  options->saveSurfaces = parser.isSet("save-surfaces");
  options->run = parser.isSet("run");
  options->showNodes = parser.isSet("show-nodes");
  options->quitAfterRun = parser.isSet("quit-after-run");
  options->help = parser.isSet("help");
  return true;
}

QString WorkbenchUsage()
{
  QString usage = "usage: workbench [options]\n";
  int column = 0;
  QStringList labels;
  const QList<QCommandLineOption> declared = Declared();
  for (const QCommandLineOption& option : declared)
  {
    QStringList names;
    for (const QString& name : option.names())
      names << Dashed(name);
    QString label = "  " + names.join(", ");
    if (!option.valueName().isEmpty())
      label += " " + option.valueName();
    labels << label;
    column = std::max(column, static_cast<int>(label.size()) + 2);
  }
  for (int i = 0; i < declared.size(); ++i)
    usage += labels[i].leftJustified(column) + declared[i].description() + "\n";
  return usage;
}

WorkbenchScript::WorkbenchScript(WorkbenchWindow& window, const WorkbenchOptions& options)
  : QObject(&window), m_Window(window), m_Options(options), m_DialogGuard(new QTimer(this))
{
  m_DialogGuard->setInterval(100);
  connect(m_DialogGuard, SIGNAL(timeout()), this, SLOT(CloseModalDialog()));
}

void WorkbenchScript::Start()
{
  if (m_Options.quitAfterRun)
  {
    m_DialogGuard->start();
  }
  // Act once the window is on screen (or after ten seconds at most).
  QTimer::singleShot(100, this, SLOT(WaitForWindow()));
}

void WorkbenchScript::WaitForWindow()
{
  QWindow* handle = m_Window.windowHandle();
  if ((handle && handle->isExposed()) || ++m_Waits >= 100)
  {
    // One more moment for the first paint.
    QTimer::singleShot(300, this, SLOT(Act()));
    return;
  }
  QTimer::singleShot(100, this, SLOT(WaitForWindow()));
}

void WorkbenchScript::Act()
{
  if (Fill() && m_Options.run)
  {
    m_Ran = PressRun();
    m_AfterRun = DescribeNodes(m_Window);
  }
  if (m_Options.showNodes)
  {
    m_Window.GetDataManager()->SetAllVisible(true);
    m_Window.GetMultiWidget()->InitializeViews(nullptr);
  }
  // Let the render window and the panels paint the new state.
  QTimer::singleShot(800, this, SLOT(Finish()));
}

void WorkbenchScript::Finish()
{
  if (!m_Options.screenshot.isEmpty() && !SaveScreenshot())
  {
    Fail(QString("cannot write the screenshot %1").arg(m_Options.screenshot), exitcode::OutputError);
  }
  if (!m_Options.report.isEmpty() && !WriteReport())
  {
    Fail(QString("cannot write the report %1").arg(m_Options.report), exitcode::OutputError);
  }
  if (m_Options.quitAfterRun)
  {
    m_DialogGuard->stop();
    QApplication::exit(m_ExitCode);
  }
}

void WorkbenchScript::CloseModalDialog()
{
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog)
  {
    return;
  }
  QString text = dialog->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(dialog))
  {
    text += ": " + box->text();
  }
  m_Dialogs << text;
  std::cerr << "workbench: closing dialog " << text.toLocal8Bit().constData() << std::endl;
  dialog->reject();
}

bool WorkbenchScript::Fill()
{
  QWidget* panel = m_Window.GetViewPanel();
  const bool wanted = !m_Options.reference.isEmpty() || !m_Options.reconstruction.isEmpty() || m_Options.rectified ||
                      m_Options.saveSurfaces || m_Options.run;
  if (!wanted)
  {
    return true;
  }
  if (!panel)
  {
    Fail("no view is open");
    return false;
  }
  auto* reference = panel->findChild<QLineEdit*>("lineEdit_2");
  auto* reconstruction = panel->findChild<QLineEdit*>("lineEdit");
  auto* save = panel->findChild<QCheckBox*>("checkBox");
  auto* rectified = panel->findChild<QCheckBox*>("checkBox_rectified");
  if (!reference || !reconstruction || !save || !rectified)
  {
    Fail("the open view has no Surface Bench controls");
    return false;
  }
  if (!m_Options.reference.isEmpty())
    reference->setText(m_Options.reference);
  if (!m_Options.reconstruction.isEmpty())
    reconstruction->setText(m_Options.reconstruction);
  save->setChecked(m_Options.saveSurfaces);
  rectified->setChecked(m_Options.rectified);
  return true;
}

bool WorkbenchScript::PressRun()
{
  auto* button = m_Window.GetViewPanel()->findChild<QPushButton*>("pushButton_3");
  if (!button)
  {
    Fail("the open view has no \"Run Validation\" button");
    return false;
  }
  if (!button->isEnabled() || !button->isVisible())
  {
    Fail("the \"Run Validation\" button cannot be pressed (disabled or hidden)");
    return false;
  }
  // A real click: press and release over the button's centre. The button's
  // clicked() signal runs the validation before sendEvent returns.
  const QPoint centre = button->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
  return true;
}

bool WorkbenchScript::SaveScreenshot()
{
  // Render the scene now, so that the picture shows its current state.
  m_Window.GetMultiWidget()->Render();
  if (auto* results = m_Window.findChild<WorkbenchResults*>("workbenchResults"))
  {
    results->GetRenderWindow()->Render();
  }
  const QImage image = m_Window.grab().toImage();
  return !image.isNull() && image.save(m_Options.screenshot, "PNG");
}

bool WorkbenchScript::WriteReport()
{
  QFile file(m_Options.report);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
  {
    return false;
  }
  QTextStream out(&file);
  out << "ran: " << (m_Ran ? 1 : 0) << "\n";
  for (const QString& line : m_AfterRun)
  {
    out << "after-run: " << line << "\n";
  }
  for (const QString& line : DescribeNodes(m_Window))
  {
    out << "node: " << line << "\n";
  }
  QzorvStdMultiWidget* multiWidget = m_Window.GetMultiWidget();
  out << "actors: " << multiWidget->GetNumberOfActors() << " visible " << multiWidget->GetNumberOfVisibleActors()
      << "\n";
  const QPoint corner = multiWidget->mapTo(&m_Window, QPoint(0, 0));
  out << "render-area: " << corner.x() << " " << corner.y() << " " << multiWidget->width() << " "
      << multiWidget->height() << "\n";
  out << "widget-planes: " << (multiWidget->GetWidgetPlanesVisibility() ? 1 : 0) << "\n";
  out << "progress: " << m_Window.GetProgressBar()->value() << " of " << m_Window.GetProgressBar()->maximum() << "\n";
  out << "log-lines: " << m_Window.GetNumberOfLogLines() << "\n";
  if (auto* results = m_Window.findChild<WorkbenchResults*>("workbenchResults"))
  {
    results->Refresh();
    for (const QString& row : results->GetRows())
    {
      out << "result: " << row << "\n";
    }
    const QWidget* view = results->GetDistanceView();
    const QPoint corner = view->mapTo(&m_Window, QPoint(0, 0));
    out << "distance-area: " << corner.x() << " " << corner.y() << " " << view->width() << " " << view->height()
        << "\n";
  }
  for (const QString& dialog : m_Dialogs)
  {
    out << "dialog: " << dialog << "\n";
  }
  for (const QString& failure : m_Failures)
  {
    out << "failure: " << failure << "\n";
  }
  return true;
}

void WorkbenchScript::Fail(const QString& reason, int exitCode)
{
  m_Failures << reason;
  if (m_ExitCode == exitcode::Success)
  {
    m_ExitCode = exitCode;
  }
  std::cerr << "workbench: " << reason.toLocal8Bit().constData() << std::endl;
}
