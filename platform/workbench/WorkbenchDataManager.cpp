#include "WorkbenchDataManager.h"

#include <zorvPointSet.h>
#include <zorvSurface.h>

#include <vtkPolyData.h>

namespace
{
const int NodeRole = Qt::UserRole + 1;

QString Describe(zorv::DataNode* node)
{
  QString text = QString::fromUtf8(node->GetName().c_str());
  if (auto* surface = dynamic_cast<zorv::Surface*>(node->GetData()))
  {
    vtkPolyData* polyData = surface->GetVtkPolyData(0);
    text += QString("  (surface, %1 cells)").arg(polyData ? polyData->GetNumberOfCells() : 0);
  }
  else if (auto* pointSet = dynamic_cast<zorv::PointSet*>(node->GetData()))
  {
    text += QString("  (%1 points)").arg(pointSet->GetSize(0));
  }
  return text;
}
} // namespace

WorkbenchDataManager::WorkbenchDataManager(QWidget* parent) : QListWidget(parent)
{
  setObjectName("dataManager");
  connect(this, SIGNAL(itemChanged(QListWidgetItem*)), this, SLOT(EntryChanged(QListWidgetItem*)));
}

WorkbenchDataManager::~WorkbenchDataManager()
{
  RemoveListeners();
}

void WorkbenchDataManager::SetDataStorage(zorv::DataStorage::Pointer storage)
{
  RemoveListeners();
  clear();
  m_Storage = storage;
  if (!m_Storage)
  {
    return;
  }
  m_Listeners[0] = m_Storage->AddNodeAddedListener([this](zorv::DataNode* node) { NodeAdded(node); });
  m_Listeners[1] = m_Storage->AddNodeChangedListener([this](zorv::DataNode* node) { NodeChanged(node); });
  m_Listeners[2] = m_Storage->AddNodeRemovedListener([this](zorv::DataNode* node) { NodeRemoved(node); });
  for (const zorv::DataNode::Pointer& node : m_Storage->GetAll())
  {
    NodeAdded(node);
  }
}

QListWidgetItem* WorkbenchDataManager::ItemOf(const zorv::DataNode* node) const
{
  for (int row = 0; row < count(); ++row)
  {
    if (NodeOf(item(row)) == node)
    {
      return item(row);
    }
  }
  return nullptr;
}

zorv::DataNode* WorkbenchDataManager::NodeOf(const QListWidgetItem* entry) const
{
  if (!entry)
  {
    return nullptr;
  }
  return reinterpret_cast<zorv::DataNode*>(entry->data(NodeRole).value<quintptr>());
}

void WorkbenchDataManager::SetAllVisible(bool visible)
{
  for (int row = 0; row < count(); ++row)
  {
    item(row)->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
  }
}

void WorkbenchDataManager::EntryChanged(QListWidgetItem* entry)
{
  if (m_Updating)
  {
    return;
  }
  zorv::DataNode* node = NodeOf(entry);
  if (node && m_Storage && m_Storage->Exists(node))
  {
    const bool visible = entry->checkState() == Qt::Checked;
    if (node->IsVisible() != visible)
    {
      node->SetVisibility(visible);
    }
  }
}

void WorkbenchDataManager::NodeAdded(zorv::DataNode* node)
{
  if (!node || ItemOf(node))
  {
    return;
  }
  auto* entry = new QListWidgetItem;
  entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  entry->setData(NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  Refresh(entry, node);
  m_Updating = true;
  addItem(entry);
  m_Updating = false;
}

void WorkbenchDataManager::NodeChanged(zorv::DataNode* node)
{
  if (QListWidgetItem* entry = ItemOf(node))
  {
    Refresh(entry, node);
  }
}

void WorkbenchDataManager::NodeRemoved(zorv::DataNode* node)
{
  delete ItemOf(node);
}

void WorkbenchDataManager::Refresh(QListWidgetItem* entry, zorv::DataNode* node)
{
  m_Updating = true;
  entry->setText(Describe(node));
  entry->setCheckState(node->IsVisible() ? Qt::Checked : Qt::Unchecked);
  m_Updating = false;
}

void WorkbenchDataManager::RemoveListeners()
{
  if (m_Storage)
  {
    for (auto& id : m_Listeners)
    {
      if (id != 0)
      {
        m_Storage->RemoveListener(id);
      }
      id = 0;
    }
  }
}
