#ifndef ZORV_DATASTORAGE_H
#define ZORV_DATASTORAGE_H

// The workbench's data storage: the display nodes in the order they were
// added, each with an optional parent. The storage holds references to its
// nodes. Listeners learn of additions, changes (any itk::ModifiedEvent of a
// stored node, e.g. new data or a new property value) and removals, so that
// a host can show the nodes; the listeners run synchronously on the caller's
// thread.

#include "zorvDataNode.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zorv
{

class DataStorage : public itk::Object
{
public:
  using Self = DataStorage;
  using Superclass = itk::Object;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(DataStorage, itk::Object);

  using NodeListener = std::function<void(DataNode*)>;
  using ListenerId = unsigned long;
  using SetOfObjects = std::vector<DataNode::Pointer>;

  /// Adds the node (ignored when null or already stored) under `parent`
  /// (null: no parent), then tells the added-listeners.
  void Add(DataNode* node, DataNode* parent = nullptr);
  /// Removes the node, then tells the removed-listeners.
  void Remove(DataNode* node);
  bool Exists(const DataNode* node) const;

  /// The first stored node (in adding order) whose name is `name`; null when
  /// none.
  DataNode* GetNamedNode(const std::string& name) const;
  /// The parent given when the node was added; null when none.
  DataNode* GetParent(const DataNode* node) const;
  SetOfObjects GetAll() const;

  ListenerId AddNodeAddedListener(NodeListener listener);
  ListenerId AddNodeChangedListener(NodeListener listener);
  ListenerId AddNodeRemovedListener(NodeListener listener);
  void RemoveListener(ListenerId id);

protected:
  DataStorage() = default;
  ~DataStorage() override;

private:
  struct Entry
  {
    DataNode::Pointer node;
    DataNode* parent;
    unsigned long observerTag;
  };
  enum Kind { Added, Changed, Removed };
  void Notify(Kind kind, DataNode* node);

  std::vector<Entry> m_Entries;
  std::map<ListenerId, std::pair<Kind, NodeListener>> m_Listeners;
  ListenerId m_NextListener = 1;
};

} // namespace zorv

#endif
