#include "analysis/SpurPruner.h"

#include "model/LinkedNode.h"
#include "model/LinkedTree.h"
#include "model/TreeIterator.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// The radius at a terminal vessel's junction: the largest of its first
// element and the parent's last JunctionElements elements. One element alone
// is often far too small on a noisy surface, where a background voxel next to
// the branch point shortens its distance.
const std::size_t JunctionElements = 3;

double junctionRadius(std::vector<Entry>& entries, Entry& e)
{
  std::vector<VesselElement>& own = e.vessel->getElementsList();
  double diameter = own.empty() ? 0.0 : own.front().diameter;
  std::vector<VesselElement>& parent = entries[static_cast<std::size_t>(e.parent)].vessel->getElementsList();
  for (std::size_t k = 0; k < JunctionElements && k < parent.size(); ++k)
    diameter = std::max(diameter, double(parent[parent.size() - 1 - k].diameter));
  return diameter / 2.0;
}

// Loops up to this many junction radii around are holes in a tube.
const double LoopRadii = 4.0;

double distance(const VesselElement& a, const VesselElement& b)
{
  const double dx = a.position.x - b.position.x, dy = a.position.y - b.position.y, dz = a.position.z - b.position.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The length of the cycle closed by terminal vessel `closing` onto the
// vessel with id `target`: the closing vessel, the tree path from its
// junction to the common ancestor and on to the target's element nearest to
// the closing vessel's end. 0 when the target is gone (no cycle is left).
double loopLength(std::vector<Entry>& entries, std::size_t closing, int target)
{
  std::size_t t = entries.size();
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (entries[k].alive && entries[k].vessel->getId() == target)
      t = k;
  std::vector<VesselElement>& own = entries[closing].vessel->getElementsList();
  if (own.empty())
    return std::numeric_limits<double>::infinity();
  if (t == entries.size())
    return 0.0; // the other vessel is gone, and with it the cycle
  // Distance from the tree's root to each vessel's start along the tree.
  auto startDistance = [&](std::size_t k) {
    double sum = 0.0;
    for (int p = entries[k].parent; p >= 0; p = entries[static_cast<std::size_t>(p)].parent)
      sum += centreLineLength(*entries[static_cast<std::size_t>(p)].vessel);
    return sum;
  };
  std::vector<VesselElement>& other = entries[t].vessel->getElementsList();
  std::size_t nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < other.size(); ++k)
    if (distance(other[k], own.back()) < best)
    {
      best = distance(other[k], own.back());
      nearest = k;
    }
  double along = startDistance(t);
  for (std::size_t k = 1; k <= nearest && k < other.size(); ++k)
    along += distance(other[k - 1], other[k]);
  // The common ancestor: the deepest vessel on both paths to the root.
  std::set<std::size_t> ancestorsOfTarget;
  for (int p = static_cast<int>(t); p >= 0; p = entries[static_cast<std::size_t>(p)].parent)
    ancestorsOfTarget.insert(static_cast<std::size_t>(p));
  int common = entries[closing].parent;
  while (common >= 0 && !ancestorsOfTarget.count(static_cast<std::size_t>(common)))
    common = entries[static_cast<std::size_t>(common)].parent;
  const double start = startDistance(closing);
  double meet = 0.0; // where both paths part, from the root
  if (common < 0)
    meet = 0.0;
  else if (static_cast<std::size_t>(common) == t)
    meet = along; // the target is an ancestor: the loop runs back along it
  else
    meet = startDistance(static_cast<std::size_t>(common)) +
           centreLineLength(*entries[static_cast<std::size_t>(common)].vessel);
  const double back = static_cast<std::size_t>(common) == t ? std::fabs(start - along)
                                                            : (start - meet) + (along - meet);
  return centreLineLength(*entries[closing].vessel) + back + best;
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
    std::multimap<int, int> cycleTargets; // target id -> id of a vessel naming it
    for (const Entry& e : entries)
      if (e.alive && e.vessel->getCyclicId() != -1)
        cycleTargets.emplace(e.vessel->getCyclicId(), e.vessel->getId());
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
      Entry& e = entries[i];
      if (!e.alive || !e.children.empty() || e.parent < 0)
        continue;
      const double radius = junctionRadius(entries, e);
      // How far it reaches: its centre line and the radius at its end (the
      // vessel goes on that far beyond its last element).
      const std::vector<VesselElement>& own = e.vessel->getElementsList();
      const double reach = centreLineLength(*e.vessel) + (own.empty() ? 0.0 : own.back().diameter / 2.0);
      if (reach >= factor * radius)
        continue;
      // A loop shorter than a few radii closes within the vessel's tube: a
      // hole in the segmentation (boundary noise), not a loop of vessels,
      // and it goes like a spur. Other cycles stay.
      // Named by a vessel other than its own partner in the cycle: that
      // vessel's cycle needs this one.
      bool needed = false;
      for (auto n = cycleTargets.equal_range(e.vessel->getId()); n.first != n.second; ++n.first)
        needed = needed || n.first->second != e.vessel->getCyclicId();
      if (!pruneCycles && needed)
        continue;
      if (!pruneCycles && e.vessel->getCyclicId() != -1 &&
          loopLength(entries, i, e.vessel->getCyclicId()) >= LoopRadii * radius)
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
