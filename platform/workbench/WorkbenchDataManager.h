#ifndef WORKBENCHDATAMANAGER_H
#define WORKBENCHDATAMANAGER_H

// The workbench's data manager: one list entry per node of the data storage,
// in adding order, named after the node and checked while the node is
// visible. Checking or unchecking an entry sets the node's "visible"
// property, which the render window follows. Holds a reference to the
// storage and removes its listeners when destroyed. GUI thread only.

#include <zorvDataStorage.h>

#include <QListWidget>

class WorkbenchDataManager : public QListWidget
{
  Q_OBJECT

public:
  explicit WorkbenchDataManager(QWidget* parent = nullptr);
  ~WorkbenchDataManager() override;

  void SetDataStorage(zorv::DataStorage::Pointer storage);

  /// The entry of a node, or null.
  QListWidgetItem* ItemOf(const zorv::DataNode* node) const;
  /// The node of an entry, or null.
  zorv::DataNode* NodeOf(const QListWidgetItem* item) const;

  /// Checks (or unchecks) every entry, as a user would one by one.
  void SetAllVisible(bool visible);

private slots:
  void EntryChanged(QListWidgetItem* item);

private:
  void NodeAdded(zorv::DataNode* node);
  void NodeChanged(zorv::DataNode* node);
  void NodeRemoved(zorv::DataNode* node);
  void Refresh(QListWidgetItem* item, zorv::DataNode* node);
  void RemoveListeners();

  zorv::DataStorage::Pointer m_Storage;
  zorv::DataStorage::ListenerId m_Listeners[3] = {0, 0, 0};
  bool m_Updating = false;
};

#endif
