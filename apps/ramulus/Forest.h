#ifndef RAMULUS_APP_FOREST_H
#define RAMULUS_APP_FOREST_H

#include <Ramulus/Ramulus.h>

#include <memory>
#include <string>
#include <vector>

// A sampler over all trees of a forest (TreeFile::readForest reads one).
namespace forest
{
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
