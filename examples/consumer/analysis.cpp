// An outside caller of the analysis layer: two tubes of a label image (two
// vessel systems) become a forest, written and read back as text.
#include <Ramulus/analysis/RamulusAnalysis.h>

#include <iostream>
#include <sstream>

namespace an = ramulus::analysis;

int main()
{
  an::Grid grid;
  grid.size = {{40, 20, 12}};
  grid.spacing = {{0.8, 0.8, 1.6}};
  std::vector<float> labels(grid.voxelCount(), 0.0f);
  for (std::size_t z = 0; z < grid.size[2]; ++z)
    for (std::size_t y = 0; y < grid.size[1]; ++y)
      for (std::size_t x = 3; x < 37; ++x)
      {
        const double dz = (double(z) - 6.0) * 1.6;
        for (int t = 0; t < 2; ++t)
        {
          const double dy = (double(y) - (t == 0 ? 5.0 : 14.0)) * 0.8;
          if (dy * dy + dz * dz <= 2.6 * 2.6)
            labels[grid.index(x, y, z)] = float(t + 1);
        }
      }

  an::Selection selection;
  selection.mode = an::Selection::Labels;
  an::VesselSystem portal, hepatic;
  portal.name = "portal";
  portal.label = 1;
  hepatic.name = "hepatic";
  hepatic.type = VesselProperties::HEPA;
  hepatic.label = 2;
  selection.systems = {portal, hepatic};
  std::vector<std::uint8_t> index(grid.voxelCount());
  std::vector<std::size_t> voxels;
  an::selectSystems(labels.data(), labels.size(), selection, index.data(), voxels);

  const an::Forest forest = an::analyzeForest(grid, index.data(), selection.resultingSystems(), an::AnalysisOptions());
  std::ostringstream text;
  an::writeForest(text, forest.trees);
  std::istringstream in(text.str());
  const std::vector<ArVesselTree> back = an::readForest(in);
  for (std::size_t t = 0; t < forest.size(); ++t)
    std::cout << "tree " << t << " (" << forest.info[t].system << "): " << an::vesselCount(forest.trees[t])
              << " vessels\n";
  return forest.size() == 2 && back.size() == 2 ? 0 : 1;
}
