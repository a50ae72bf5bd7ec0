#include "QzorvFunctionality.h"

#include "QzorvStdMultiWidget.h"

QzorvFunctionality::QzorvFunctionality() = default;

QzorvFunctionality::~QzorvFunctionality() = default;

void QzorvFunctionality::MultiWidgetAttached(QzorvStdMultiWidget& multiWidget)
{
  Q_UNUSED(multiWidget)
}

void QzorvFunctionality::MultiWidgetDetached()
{
}

void QzorvFunctionality::SetDataStorage(zorv::DataStorage::Pointer storage)
{
  m_DataStorage = storage;
}

zorv::DataStorage::Pointer QzorvFunctionality::GetDataStorage() const
{
  return m_DataStorage;
}

void QzorvFunctionality::SetStdMultiWidget(QzorvStdMultiWidget* multiWidget)
{
  if (m_MultiWidget == multiWidget)
  {
    return;
  }
  if (m_MultiWidget)
  {
    disconnect(m_MultiWidget, SIGNAL(destroyed(QObject*)), this, SLOT(MultiWidgetDestroyed()));
  }
  m_MultiWidget = multiWidget;
  if (m_MultiWidget)
  {
    connect(m_MultiWidget, SIGNAL(destroyed(QObject*)), this, SLOT(MultiWidgetDestroyed()));
  }
  if (m_Parent)
  {
    NotifyMultiWidget();
  }
}

QzorvStdMultiWidget* QzorvFunctionality::GetActiveStdMultiWidget() const
{
  return m_MultiWidget;
}

QWidget* QzorvFunctionality::GetParent() const
{
  return m_Parent;
}

void QzorvFunctionality::CreateQtPartControl(QWidget* parent)
{
  m_Parent = parent;
  CreateViewControls(parent);
  NotifyMultiWidget();
}

void QzorvFunctionality::MultiWidgetDestroyed()
{
  // The guarded pointer is already null here.
  m_MultiWidget = nullptr;
  if (m_Parent)
  {
    MultiWidgetDetached();
  }
}

void QzorvFunctionality::NotifyMultiWidget()
{
  if (m_MultiWidget)
  {
    MultiWidgetAttached(*m_MultiWidget);
  }
  else
  {
    MultiWidgetDetached();
  }
}
