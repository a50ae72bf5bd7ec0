// The workbench host (platform/workbench): its data manager and the render
// window (platform/qzorv) following the data storage's nodes.

#include <WorkbenchDataManager.h>

#include <QzorvStdMultiWidget.h>
#include <zorvDataNode.h>
#include <zorvDataStorage.h>
#include <zorvSurface.h>

#include <gtest/gtest.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

TEST(WorkbenchDisplay, DataManagerAndRenderWindowFollowTheNodesAndTheirVisibility)
{
  auto storage = zorv::DataStorage::New();
  QzorvStdMultiWidget multiWidget;
  multiWidget.SetDataStorage(storage);
  WorkbenchDataManager manager;
  manager.SetDataStorage(storage);

  auto surface = zorv::Surface::New();
  surface->SetVtkPolyData(vtkSmartPointer<vtkPolyData>::New());
  auto node = zorv::DataNode::New();
  node->SetName("first");
  node->SetData(surface);
  node->SetVisibility(false);
  storage->Add(node);
  auto other = zorv::DataNode::New();
  other->SetName("no drawable data");
  storage->Add(other);

  ASSERT_EQ(manager.count(), 2);
  EXPECT_EQ(manager.NodeOf(manager.item(0)), node.GetPointer());
  EXPECT_EQ(manager.item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(multiWidget.GetNumberOfActors(), 1) << "only data the window can draw gets an actor";
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 0);

  // The user checks the entry: the node and its actor become visible.
  manager.item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 1);
  // The node is hidden elsewhere: the entry follows.
  node->SetVisibility(false);
  EXPECT_EQ(manager.item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 0);
  manager.SetAllVisible(true);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_TRUE(other->IsVisible());

  storage->Remove(node);
  EXPECT_EQ(manager.count(), 1);
  EXPECT_EQ(multiWidget.GetNumberOfActors(), 0);
}
