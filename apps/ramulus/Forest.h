#ifndef RAMULUS_APP_FOREST_H
#define RAMULUS_APP_FOREST_H

#include "TreeFile.h"

#include <Ramulus/Ramulus.h>

#include <memory>
#include <string>
#include <vector>

// The trees of one analysis (a forest file holds them one after another) and
// a sampler over all of them.
namespace forest
{
inline std::vector<ArVesselTree> read(const std::string& path)
{
  return TreeFile::readForest(path);
}

inline void write(const std::vector<ArVesselTree>& trees, const std::string& path)
{
  TreeFile::writeForest(trees, path);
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
