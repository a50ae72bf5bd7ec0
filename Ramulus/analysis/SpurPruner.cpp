#include "analysis/SpurPruner.h"

#include "model/LinkedNode.h"
#include "model/LinkedTree.h"
#include "model/TreeIterator.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ramulus
{
namespace analysis
{
namespace
{
typedef ar<Vessel> V;

struct Entry
{
  V vessel;
  int parent = -1;
  std::vector<int> children;
  bool alive = true;
};

double centreLineLength(Vessel& v)
{
  double sum = 0.0;
  std::vector<VesselElement>& e = v.getElementsList();
  for (std::size_t i = 1; i < e.size(); ++i)
  {
    const double dx = e[i].position.x - e[i - 1].position.x, dy = e[i].position.y - e[i - 1].position.y,
                 dz = e[i].position.z - e[i - 1].position.z;
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return sum;
}

// Joins every vessel that has one child with that child.
void joinChains(std::vector<Entry>& entries)
{
  std::map<int, int> renamed; // joined child id -> id of the vessel it joined
  for (std::size_t i = 0; i < entries.size(); ++i)
  {
    Entry& e = entries[i];
    while (e.alive && e.children.size() == 1)
    {
      Entry& child = entries[static_cast<std::size_t>(e.children.front())];
      const std::vector<VesselElement>& from = child.vessel->getElementsList();
      for (std::size_t k = 1; k < from.size(); ++k)
        e.vessel->add(from[k]);
      if (child.vessel->getCyclicId() != -1)
        e.vessel->setCyclicId(child.vessel->getCyclicId());
      renamed[child.vessel->getId()] = e.vessel->getId();
      e.children = child.children;
      for (int c : e.children)
        entries[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
      child.alive = false;
      child.children.clear();
    }
  }
  if (renamed.empty())
    return;
  auto resolve = [&](int id) {
    for (auto r = renamed.find(id); r != renamed.end(); r = renamed.find(id))
      id = r->second;
    return id;
  };
  for (Entry& e : entries)
    if (e.alive && e.vessel->getCyclicId() != -1)
      e.vessel->setCyclicId(resolve(e.vessel->getCyclicId()));
}
}

int pruneSpurs(ArVesselTree& tree, double factor, bool pruneCycles)
{
  if (!tree.get() || tree->size() == 0)
    return 0;
  std::vector<Entry> entries;
  {
    std::unique_ptr<TreeIterator<V>> it(tree->preorderIterator());
    std::map<Node<V>*, int> index;
    while (it->hasNext())
    {
      it->next();
      Node<V>* node = it->getNode();
      Entry e;
      e.vessel = node->getData();
      Node<V>* parent = node->getParent();
      e.parent = parent ? index[parent] : -1;
      const int self = static_cast<int>(entries.size());
      index[node] = self;
      if (e.parent >= 0)
        entries[static_cast<std::size_t>(e.parent)].children.push_back(self);
      entries.push_back(e);
    }
  }

  int removed = 0;
  for (bool changed = true; changed;)
  {
    changed = false;
    std::set<int> cycleTargets;
    for (const Entry& e : entries)
      if (e.alive && e.vessel->getCyclicId() != -1)
        cycleTargets.insert(e.vessel->getCyclicId());
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
      Entry& e = entries[i];
      if (!e.alive || !e.children.empty() || e.parent < 0)
        continue;
      if (!pruneCycles && (e.vessel->getCyclicId() != -1 || cycleTargets.count(e.vessel->getId())))
        continue;
      std::vector<VesselElement>& elements = e.vessel->getElementsList();
      const double radius = elements.empty() ? 0.0 : elements.front().diameter / 2.0;
      if (centreLineLength(*e.vessel) >= factor * radius)
        continue;
      e.alive = false;
      std::vector<int>& siblings = entries[static_cast<std::size_t>(e.parent)].children;
      for (std::size_t k = 0; k < siblings.size(); ++k)
        if (siblings[k] == static_cast<int>(i))
        {
          siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      ++removed;
      changed = true;
    }
    if (changed)
      joinChains(entries);
  }
  if (removed == 0)
    return 0;

  // The rebuilt tree: surviving vessels, children in their old order.
  LinkedTree<V>* rebuilt = new LinkedTree<V>();
  ArVesselTree result(rebuilt);
  rebuilt->setRoot(entries.front().vessel);
  std::vector<std::pair<int, Node<V>*>> pending{{0, rebuilt->rootReference()}};
  while (!pending.empty())
  {
    const std::pair<int, Node<V>*> job = pending.back();
    pending.pop_back();
    for (int c : entries[static_cast<std::size_t>(job.first)].children)
    {
      Node<V>* node = new LinkedNode<V>(entries[static_cast<std::size_t>(c)].vessel, job.second, 2);
      job.second->addChild(node);
      pending.push_back(std::make_pair(c, node));
    }
  }
  tree = result;
  return removed;
}
}
}
