#include <zorvDataNode.h>
#include <zorvDataStorage.h>
#include <zorvImage.h>
#include <zorvPointLocator.h>
#include <zorvPointSet.h>
#include <zorvProgressBar.h>
#include <zorvRenderingManager.h>

#include "SyntheticData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
zorv::PointSet::PointType point(double x, double y, double z)
{
  zorv::PointSet::PointType p;
  p[0] = x;
  p[1] = y;
  p[2] = z;
  return p;
}
} // namespace

TEST(PointSet, KeepsPointsByIdPerTimeStep)
{
  zorv::PointSet::Pointer set = zorv::PointSet::New();
  EXPECT_EQ(set->GetSize(), 0);
  set->SetPoint(5, point(1, 2, 3));
  set->SetPoint(2, point(4, 5, 6));
  set->SetPoint(5, point(7, 8, 9));
  set->SetPoint(0, point(1, 1, 1), 2);
  EXPECT_EQ(set->GetSize(0), 2);
  EXPECT_EQ(set->GetSize(2), 1);
  EXPECT_EQ(set->GetSize(1), 0);
  EXPECT_EQ(set->GetSize(9), 0);
  EXPECT_EQ(set->GetPoint(5)[0], 7);
  EXPECT_EQ(set->GetPoint(3)[0], 0); // missing: zero point
  EXPECT_TRUE(set->IndexExists(2));
  EXPECT_FALSE(set->IndexExists(2, 2));
  EXPECT_EQ(set->GetPoints().begin()->first, 2);
  double bounds[6];
  set->GetGeometry(0)->GetBounds(bounds);
  EXPECT_EQ(bounds[0], 4);
  EXPECT_EQ(bounds[1], 7);
  EXPECT_EQ(bounds[5], 9);
  EXPECT_TRUE(zorv::PointSet::New()->GetGeometry()->IsEmpty());
}

TEST(PointLocator, FindsTheNearestPointAndItsSquaredDistanceLikeABruteForceSearch)
{
  sbdata::Random random(17);
  for (int size : {1, 2, 10, 500})
  {
    zorv::PointSet::Pointer set = zorv::PointSet::New();
    for (int i = 0; i < size; ++i)
      set->SetPoint(3 * i + 1, point(random.uniform() * 50, random.uniform() * 50, random.uniform() * 50));
    zorv::PointLocator::Pointer locator = zorv::PointLocator::New();
    locator->SetPoints(set);
    for (int q = 0; q < 100; ++q)
    {
      const zorv::PointSet::PointType query = point(random.uniform() * 60 - 5, random.uniform() * 60 - 5, 25);
      double best = std::numeric_limits<double>::infinity();
      int bestId = -1;
      for (const auto& entry : set->GetPoints())
      {
        const double d = query.SquaredEuclideanDistanceTo(entry.second);
        if (d < best)
          best = d, bestId = entry.first;
      }
      int id = -2;
      double distance = -1;
      ASSERT_TRUE(locator->FindClosestPointAndDistance(query, &id, &distance));
      EXPECT_EQ(id, bestId);
      EXPECT_DOUBLE_EQ(distance, best);
      EXPECT_EQ(locator->FindClosestPoint(query), bestId);
    }
  }
}

TEST(PointLocator, AnswersMinusOneWithoutPoints)
{
  zorv::PointLocator::Pointer locator = zorv::PointLocator::New();
  int id = 0;
  double distance = 0;
  EXPECT_FALSE(locator->FindClosestPointAndDistance(point(0, 0, 0), &id, &distance));
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(std::isinf(distance));
  locator->SetPoints(zorv::PointSet::New());
  EXPECT_EQ(locator->FindClosestPoint(point(0, 0, 0)), -1);
}

TEST(Image, ReadsChannelsByColumnRowAndSliceAndAnswersNaNOutside)
{
  zorv::Image::Pointer image = zorv::Image::New();
  EXPECT_FALSE(image->Initialize(2, 2, 1, 1, {1, 2, 3}));
  ASSERT_TRUE(image->Initialize(3, 2, 1, 2, {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15}));
  zorv::Image::IndexType index;
  index[0] = 2;
  index[1] = 1;
  index[2] = 0;
  EXPECT_EQ(image->GetPixelValueByIndex(index), 5);
  EXPECT_EQ(image->GetPixelValueByIndex(index, 0, 1), 15);
  EXPECT_TRUE(std::isnan(image->GetPixelValueByIndex(index, 0, 2)));
  EXPECT_TRUE(std::isnan(image->GetPixelValueByIndex(index, 1)));
  for (auto [i, j, k] : {std::array<long, 3>{3, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}})
  {
    index[0] = i;
    index[1] = j;
    index[2] = k;
    EXPECT_FALSE(image->IsIndexInside(index));
    EXPECT_TRUE(std::isnan(image->GetPixelValueByIndex(index)));
  }
}

TEST(DataNode, StoresTypedPropertiesAndSignalsChanges)
{
  zorv::DataNode::Pointer node = zorv::DataNode::New();
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(node->GetName(), "");
  node->SetName("a");
  node->SetOpacity(0.7f);
  node->SetColor(1.0f, 0.2f, 0.6f);
  node->SetVisibility(false);
  node->SetBoolProperty("binary", false);
  EXPECT_EQ(node->GetName(), "a");
  float opacity = 0;
  EXPECT_TRUE(node->GetOpacity(opacity));
  EXPECT_FLOAT_EQ(opacity, 0.7f);
  zorv::DataNode::Color color{};
  EXPECT_TRUE(node->GetColor(color));
  EXPECT_FLOAT_EQ(color[1], 0.2f);
  EXPECT_FALSE(node->IsVisible());
  bool flag = true;
  EXPECT_FALSE(node->GetBoolProperty("opacity", flag)); // wrong type
  EXPECT_TRUE(node->GetBoolProperty("binary", flag));
  EXPECT_FALSE(flag);
  const auto before = node->GetMTime();
  node->SetData(zorv::PointSet::New());
  EXPECT_GT(node->GetMTime(), before);
}

TEST(DataStorage, FindsNodesByNameAndTellsListenersOfAdditionsChangesAndRemovals)
{
  zorv::DataStorage::Pointer storage = zorv::DataStorage::New();
  std::vector<std::string> events;
  storage->AddNodeAddedListener([&events](zorv::DataNode* n) { events.push_back("added " + n->GetName()); });
  const auto changed =
    storage->AddNodeChangedListener([&events](zorv::DataNode* n) { events.push_back("changed " + n->GetName()); });
  storage->AddNodeRemovedListener([&events](zorv::DataNode* n) { events.push_back("removed " + n->GetName()); });

  zorv::DataNode::Pointer a = zorv::DataNode::New();
  a->SetName("a");
  zorv::DataNode::Pointer b = zorv::DataNode::New();
  b->SetName("a");
  storage->Add(a);
  storage->Add(b, a);
  storage->Add(a); // already stored
  EXPECT_EQ(storage->GetAll().size(), 2u);
  EXPECT_EQ(storage->GetNamedNode("a"), a.GetPointer()); // first in adding order
  EXPECT_EQ(storage->GetNamedNode("b"), nullptr);
  EXPECT_EQ(storage->GetParent(b), a.GetPointer());
  a->SetVisibility(false);
  storage->RemoveListener(changed);
  a->SetOpacity(0.5f);
  storage->Remove(a);
  EXPECT_EQ(storage->GetParent(b), nullptr);
  a->SetOpacity(0.1f); // no longer stored: no event
  EXPECT_EQ(events, (std::vector<std::string>{"added a", "added a", "changed a", "removed a"}));
}

TEST(ProgressBar, CountsStepsCompletesAndStartsAfresh)
{
  zorv::ProgressBar* bar = zorv::ProgressBar::GetInstance();
  bar->Reset();
  std::vector<std::pair<unsigned, unsigned>> shown;
  const auto previous = bar->SetSink([&shown](unsigned done, unsigned total) { shown.emplace_back(done, total); });
  const unsigned long completed = bar->GetCompletedCount();
  bar->AddStepsToDo(3);
  bar->Progress(1);
  bar->Progress(1);
  bar->Progress(10000);
  EXPECT_EQ(bar->GetStepsToDo(), 0u);
  EXPECT_EQ(bar->GetStepsDone(), 0u);
  EXPECT_EQ(bar->GetCompletedCount(), completed + 1);
  bar->SetSink(previous);
  EXPECT_EQ(shown, (std::vector<std::pair<unsigned, unsigned>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(RenderingManager, ForwardsViewInitialisationToTheHost)
{
  zorv::RenderingManager* manager = zorv::RenderingManager::GetInstance();
  const unsigned long before = manager->GetInitializeViewsCount();
  int calls = 0;
  const auto previous = manager->SetInitializeViewsHandler([&calls](const zorv::BaseGeometry* g) {
    ++calls;
    EXPECT_NE(g, nullptr);
  });
  zorv::BaseGeometry::Pointer geometry = zorv::BaseGeometry::New();
  geometry->Include(1, 2, 3);
  geometry->Include(-1, 5, 0);
  manager->InitializeViews(geometry);
  manager->SetInitializeViewsHandler(previous);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager->GetInitializeViewsCount(), before + 1);
  double bounds[6];
  EXPECT_TRUE(manager->GetLastBounds(bounds));
  EXPECT_EQ(bounds[0], -1);
  EXPECT_EQ(bounds[3], 5);
  double centre[3];
  geometry->GetCenter(centre);
  EXPECT_EQ(centre[1], 3.5);
}
