#include "zorvDataStorage.h"

#include <itkCommand.h>
#include <itkEventObject.h>

#include <algorithm>

namespace zorv
{

DataStorage::~DataStorage()
{
  for (const Entry& entry : m_Entries)
    entry.node->RemoveObserver(entry.observerTag);
}

void DataStorage::Add(DataNode* node, DataNode* parent)
{
  if (!node || Exists(node))
    return;
  // Forward the node's changes to the changed-listeners. The lambda holds a
  // plain pointer: the observer is removed before the node leaves the storage.
  const unsigned long tag = node->AddObserver(itk::ModifiedEvent(), [this, node](const itk::EventObject&) {
    Notify(Changed, node);
  });
  m_Entries.push_back(Entry{node, parent, tag});
  Modified();
  Notify(Added, node);
}

void DataStorage::Remove(DataNode* node)
{
  const auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                               [node](const Entry& entry) { return entry.node.GetPointer() == node; });
  if (it == m_Entries.end())
    return;
  DataNode::Pointer keep = it->node;
  keep->RemoveObserver(it->observerTag);
  m_Entries.erase(it);
  for (Entry& entry : m_Entries)
    if (entry.parent == node)
      entry.parent = nullptr;
  Modified();
  Notify(Removed, keep);
}

bool DataStorage::Exists(const DataNode* node) const
{
  return std::any_of(m_Entries.begin(), m_Entries.end(),
                     [node](const Entry& entry) { return entry.node.GetPointer() == node; });
}

DataNode* DataStorage::GetNamedNode(const std::string& name) const
{
  for (const Entry& entry : m_Entries)
    if (entry.node->GetName() == name)
      return entry.node;
  return nullptr;
}

DataNode* DataStorage::GetParent(const DataNode* node) const
{
  for (const Entry& entry : m_Entries)
    if (entry.node.GetPointer() == node)
      return entry.parent;
  return nullptr;
}

DataStorage::SetOfObjects DataStorage::GetAll() const
{
  SetOfObjects all;
  for (const Entry& entry : m_Entries)
    all.push_back(entry.node);
  return all;
}

DataStorage::ListenerId DataStorage::AddNodeAddedListener(NodeListener listener)
{
  m_Listeners[m_NextListener] = {Added, std::move(listener)};
  return m_NextListener++;
}

DataStorage::ListenerId DataStorage::AddNodeChangedListener(NodeListener listener)
{
  m_Listeners[m_NextListener] = {Changed, std::move(listener)};
  return m_NextListener++;
}

DataStorage::ListenerId DataStorage::AddNodeRemovedListener(NodeListener listener)
{
  m_Listeners[m_NextListener] = {Removed, std::move(listener)};
  return m_NextListener++;
}

void DataStorage::RemoveListener(ListenerId id)
{
  m_Listeners.erase(id);
}

void DataStorage::Notify(Kind kind, DataNode* node)
{
  // Copy first: a listener may add or remove listeners.
  std::vector<NodeListener> toCall;
  for (const auto& entry : m_Listeners)
    if (entry.second.first == kind && entry.second.second)
      toCall.push_back(entry.second.second);
  for (const NodeListener& listener : toCall)
    listener(node);
}

} // namespace zorv
