#ifndef RAMULUS_APP_FOREST_H
#define RAMULUS_APP_FOREST_H

#include "TextFile.h"
#include "TreeFile.h"

#include <Ramulus/Ramulus.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The trees of one analysis (a forest file holds them one after another) and
// a sampler over all of them.
namespace forest
{
inline std::vector<ArVesselTree> read(const std::string& path)
{
  return {TreeFile::read(path)};
}

// The tree texts one after another, tree 0 first.
inline void write(const std::vector<ArVesselTree>& trees, const std::string& path)
{
  std::ostringstream text;
  for (ArVesselTree tree : trees) // the library's writer takes a non-const handle
    text << tree;
  TextFile::write(path, text.str());
}

// Samples every tree of the forest with one selection rule and lists the
// samples tree after tree; the tree handed to getVesselTreeSamples is ignored.
class Sampler : public AbstractVesselTreeSampler
{
public:
  Sampler(AbstractVesselTreeSampler* rule, std::vector<ArVesselTree> trees) : m_rule(rule), m_trees(std::move(trees)) {}

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>&) override
  {
    std::unique_ptr<VesselElementList> all(new VesselElementList);
    for (const ArVesselTree& tree : m_trees)
    {
      std::unique_ptr<VesselElementList> part(m_rule->getVesselTreeSamples(tree));
      all->splice(all->end(), *part);
    }
    return all.release();
  }
  ~Sampler() override = default;

private:
  std::unique_ptr<AbstractVesselTreeSampler> m_rule;
  std::vector<ArVesselTree> m_trees;
};
}

#endif
