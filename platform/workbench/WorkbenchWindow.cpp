#include "WorkbenchWindow.h"

#include "WorkbenchDataManager.h"

#include <QzorvFunctionality.h>
#include <QzorvStdMultiWidget.h>
#include <trellQtViewPart.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

WorkbenchWindow::WorkbenchWindow(WorkbenchPluginFramework& framework, QWidget* parent)
  : QMainWindow(parent), m_Framework(framework), m_Storage(zorv::DataStorage::New())
{
  setObjectName("WorkbenchWindow");
  setWindowTitle("Workbench");
  resize(1280, 820);

  m_MultiWidget = new QzorvStdMultiWidget(this);
  m_MultiWidget->SetDataStorage(m_Storage);
  setCentralWidget(m_MultiWidget);

  m_ViewDock = new QDockWidget("View", this);
  m_ViewDock->setObjectName("viewDock");
  m_ViewArea = new QScrollArea(m_ViewDock);
  m_ViewArea->setObjectName("viewArea");
  m_ViewArea->setWidgetResizable(true);
  m_ViewArea->setMinimumWidth(440);
  m_ViewDock->setWidget(m_ViewArea);
  addDockWidget(Qt::LeftDockWidgetArea, m_ViewDock);

  auto* dataDock = new QDockWidget("Data Manager", this);
  dataDock->setObjectName("dataManagerDock");
  m_DataManager = new WorkbenchDataManager(dataDock);
  m_DataManager->SetDataStorage(m_Storage);
  m_DataManager->setMinimumWidth(260);
  dataDock->setWidget(m_DataManager);
  addDockWidget(Qt::RightDockWidgetArea, dataDock);

  auto* logDock = new QDockWidget("Log", this);
  logDock->setObjectName("logDock");
  m_Log = new QPlainTextEdit(logDock);
  m_Log->setObjectName("logPanel");
  m_Log->setReadOnly(true);
  m_Log->setMinimumHeight(140);
  logDock->setWidget(m_Log);
  addDockWidget(Qt::BottomDockWidgetArea, logDock);

  m_Progress = new QProgressBar(this);
  m_Progress->setObjectName("progressBar");
  m_Progress->setRange(0, 1);
  m_Progress->setValue(0);
  m_Progress->setMaximumWidth(320);
  statusBar()->addPermanentWidget(m_Progress);

  QMenu* fileMenu = menuBar()->addMenu("&File");
  fileMenu->addAction("E&xit", this, SLOT(close()));
  QMenu* windowMenu = menuBar()->addMenu("&Window");
  m_ViewMenu = windowMenu->addMenu("Show &View");
  m_ViewMenu->setObjectName("showViewMenu");
  for (const WorkbenchDeclaredView& view : m_Framework.GetViews())
  {
    QAction* action = m_ViewMenu->addAction(view.icon(), view.view.name);
    action->setData(view.view.id);
    connect(action, SIGNAL(triggered()), this, SLOT(ShowViewTriggered()));
  }
  m_ViewMenu->setEnabled(!m_Framework.GetViews().isEmpty());

  m_PreviousLogSink = zeblog::SetSink([this](const zeblog::LogMessage& message) { AppendLog(message); });
  m_PreviousProgressSink =
    zorv::ProgressBar::GetInstance()->SetSink([this](unsigned int done, unsigned int total) { ShowProgress(done, total); });
  zorv::RenderingManager* rendering = zorv::RenderingManager::GetInstance();
  m_PreviousInitializeViews = rendering->SetInitializeViewsHandler(
    [this](const zorv::BaseGeometry* geometry) { m_MultiWidget->InitializeViews(geometry); });
  m_PreviousUpdate = rendering->SetUpdateHandler([this]() { m_MultiWidget->RequestUpdate(); });
}

WorkbenchWindow::~WorkbenchWindow()
{
  CloseView();
  zorv::RenderingManager* rendering = zorv::RenderingManager::GetInstance();
  rendering->SetUpdateHandler(m_PreviousUpdate);
  rendering->SetInitializeViewsHandler(m_PreviousInitializeViews);
  zorv::ProgressBar::GetInstance()->SetSink(m_PreviousProgressSink);
  zeblog::SetSink(m_PreviousLogSink);
}

bool WorkbenchWindow::OpenView(const QString& nameOrId, QString* error)
{
  WorkbenchDeclaredView declared;
  if (!m_Framework.FindView(nameOrId, &declared))
  {
    if (error)
    {
      *error = QString("no plug-in declares a view \"%1\"").arg(nameOrId);
    }
    return false;
  }
  trell::QtViewPart* part = m_Framework.CreateView(declared, error);
  if (!part)
  {
    return false;
  }
  CloseView();
  m_View = part;
  m_OpenView = declared;
  auto* panel = new QWidget;
  panel->setObjectName("viewPanel");
  m_ViewPanel = panel;
  if (auto* functionality = qobject_cast<QzorvFunctionality*>(part))
  {
    functionality->SetDataStorage(m_Storage);
    functionality->SetStdMultiWidget(m_MultiWidget);
  }
  part->CreatePartControl(panel);
  m_ViewArea->setWidget(panel);
  m_ViewDock->setWindowTitle(declared.view.name);
  m_ViewDock->setWindowIcon(declared.icon());
  return true;
}

void WorkbenchWindow::CloseView()
{
  if (m_View)
  {
    m_Framework.DestroyView(m_OpenView, m_View);
    m_View = nullptr;
  }
  delete m_ViewArea->takeWidget();
  m_ViewDock->setWindowTitle("View");
}

void WorkbenchWindow::ShowViewTriggered()
{
  auto* action = qobject_cast<QAction*>(sender());
  if (!action)
  {
    return;
  }
  QString error;
  if (!OpenView(action->data().toString(), &error))
  {
    statusBar()->showMessage(error, 5000);
  }
}

void WorkbenchWindow::AppendLog(const zeblog::LogMessage& message)
{
  ++m_LogLines;
  m_Log->appendPlainText(
    QString("%1: %2").arg(QString::fromStdString(zeblog::LevelName(message.level)), QString::fromUtf8(message.text.c_str())));
  m_Log->verticalScrollBar()->setValue(m_Log->verticalScrollBar()->maximum());
  if (m_Log->isVisible())
  {
    m_Log->viewport()->repaint();
  }
  if (m_PreviousLogSink)
  {
    m_PreviousLogSink(message);
  }
}

void WorkbenchWindow::ShowProgress(unsigned int done, unsigned int total)
{
  // Qt's progress bar takes int; the steps of a run are far below INT_MAX,
  // but clamp so that a huge count cannot turn negative.
  const int maximum = static_cast<int>(qMin<unsigned int>(total, 0x7fffffff));
  const int value = static_cast<int>(qMin<unsigned int>(done, 0x7fffffff));
  m_Progress->setRange(0, maximum > 0 ? maximum : 1);
  m_Progress->setValue(maximum > 0 ? value : 0);
  if (done == total && total > 0)
  {
    // Completed: show it full.
    m_Progress->setRange(0, 1);
    m_Progress->setValue(1);
  }
  if (m_Progress->isVisible())
  {
    m_Progress->repaint();
  }
  if (m_PreviousProgressSink)
  {
    m_PreviousProgressSink(done, total);
  }
}
