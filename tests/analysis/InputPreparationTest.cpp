// The component clean-up and the masks it hands on, run in parallel, against
// a plain serial flood fill on random volumes and tube phantoms, with one,
// two and all threads.
#include <analysis/ForestAnalysis.h>
#include <analysis/InputPreparation.h>

#include "Volumes.h"

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <limits>
#include <random>
#include <type_traits>
#include <sstream>

namespace an = ramulus::analysis;

namespace
{
// Components of the voxels of `value` by breadth-first flood fill, one voxel
// at a time: the oracle. Calls visit(voxels, touchesBorder) per component.
template <typename Visit>
void floodComponents(const std::vector<std::uint8_t>& mask, const an::Grid& grid, std::uint8_t value, bool faceOnly,
                     const Visit& visit)
{
  const long nx = long(grid.size[0]), ny = long(grid.size[1]), nz = long(grid.size[2]);
  std::vector<char> seen(mask.size(), 0);
  std::vector<std::size_t> queue;
  for (std::size_t seed = 0; seed < mask.size(); ++seed)
  {
    if (seen[seed] || mask[seed] != value)
      continue;
    queue.assign(1, seed);
    seen[seed] = 1;
    bool border = false;
    for (std::size_t head = 0; head < queue.size(); ++head)
    {
      const long i = long(queue[head]);
      const long x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
      border = border || x == 0 || y == 0 || z == 0 || x + 1 == nx || y + 1 == ny || z + 1 == nz;
      for (long dz = -1; dz <= 1; ++dz)
        for (long dy = -1; dy <= 1; ++dy)
          for (long dx = -1; dx <= 1; ++dx)
          {
            const int steps = (dx != 0) + (dy != 0) + (dz != 0);
            if (steps == 0 || (faceOnly && steps > 1))
              continue;
            const long a = x + dx, b = y + dy, c = z + dz;
            if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz)
              continue;
            const std::size_t j = std::size_t((c * ny + b) * nx + a);
            if (!seen[j] && mask[j] == value)
            {
              seen[j] = 1;
              queue.push_back(j);
            }
          }
    }
    visit(queue, border);
  }
}

an::ComponentReport oracleRemoveSmall(std::vector<std::uint8_t>& mask, const an::Grid& grid, std::size_t minVoxels)
{
  an::ComponentReport report;
  const std::vector<std::uint8_t> before = mask;
  floodComponents(before, grid, 1, false, [&](const std::vector<std::size_t>& voxels, bool) {
    if (voxels.size() < minVoxels)
    {
      ++report.removedComponents;
      report.removedVoxels += voxels.size();
      for (std::size_t i : voxels)
        mask[i] = 0;
    }
    else
    {
      ++report.components;
      report.objectVoxels += voxels.size();
    }
  });
  return report;
}

void oracleFillCavities(std::vector<std::uint8_t>& mask, const an::Grid& grid, std::size_t maxVoxels,
                        an::ComponentReport& report)
{
  const std::vector<std::uint8_t> before = mask;
  floodComponents(before, grid, 0, true, [&](const std::vector<std::size_t>& voxels, bool border) {
    if (border || voxels.size() > maxVoxels)
      return;
    ++report.filledCavities;
    report.filledVoxels += voxels.size();
    report.objectVoxels += voxels.size();
    for (std::size_t i : voxels)
      mask[i] = 1;
  });
}

TestVolume randomVolume(std::size_t nx, std::size_t ny, std::size_t nz, double density, unsigned seed)
{
  TestVolume v(nx, ny, nz);
  std::mt19937 random(seed);
  std::bernoulli_distribution object(density);
  for (std::uint8_t& voxel : v.voxels)
    voxel = object(random) ? 1 : 0;
  return v;
}

// Tubes with holes in their walls and enclosed cavities of several sizes.
TestVolume tubePhantom()
{
  TestVolume v(61, 40, 37);
  v.tube({{3, 20, 18}}, {{57, 20, 18}}, 7.0);
  v.tube({{30, 20, 18}}, {{30, 37, 34}}, 3.0);
  v.tube({{10, 5, 5}}, {{50, 6, 30}}, 2.0);
  TestVolume holes(61, 40, 37);
  holes.tube({{15, 20, 18}}, {{16, 20, 18}}, 1.0);  // a small cavity
  holes.tube({{25, 20, 18}}, {{40, 20, 18}}, 4.0);  // a large one
  holes.tube({{48, 20, 10}}, {{48, 20, 14}}, 1.5);  // a dent through the wall
  for (std::size_t i = 0; i < v.voxels.size(); ++i)
    if (holes.voxels[i])
      v.voxels[i] = 0;
  v.at(5, 38, 2) = 1; // specks
  v.at(6, 38, 2) = 1;
  v.at(59, 1, 35) = 1;
  return v;
}

struct Case
{
  const char* name;
  TestVolume volume;
};

std::vector<Case> cases()
{
  std::vector<Case> all;
  all.push_back({"phantom", tubePhantom()});
  // Densities around the 26- and 6-connected percolation thresholds give
  // components of every size; odd extents test the ends of the word scans.
  all.push_back({"sparse 37x29x41", randomVolume(37, 29, 41, 0.12, 1)});
  all.push_back({"medium 64x16x64", randomVolume(64, 16, 64, 0.3, 2)});
  all.push_back({"dense 33x33x33", randomVolume(33, 33, 33, 0.6, 3)});
  all.push_back({"very dense 17x9x70", randomVolume(17, 9, 70, 0.85, 4)});
  all.push_back({"one slice 50x40x1", randomVolume(50, 40, 1, 0.4, 5)});
  all.push_back({"one column 1x1x90", randomVolume(1, 1, 90, 0.5, 6)});
  all.push_back({"long rows 300x3x8", randomVolume(300, 3, 8, 0.7, 7)});
  TestVolume full(9, 10, 11);
  std::fill(full.voxels.begin(), full.voxels.end(), 1);
  all.push_back({"all object", full});
  all.push_back({"all background", TestVolume(12, 7, 9)});
  return all;
}

std::vector<int> threadCounts()
{
  return {1, 2, tbb::this_task_arena::max_concurrency()};
}

std::string describe(const an::ComponentReport& r)
{
  std::ostringstream text;
  text << r.components << " kept, " << r.removedComponents << " removed (" << r.removedVoxels << "), "
       << r.filledCavities << " filled (" << r.filledVoxels << "), " << r.objectVoxels << " object voxels";
  return text.str();
}
}

TEST(InputPreparation, ComponentsAndCavitiesMatchASerialFloodFillForAnyThreadCount)
{
  const std::size_t limits[][2] = {{1, 0}, {3, 1}, {20, 1000}, {200, 50}};
  for (const Case& c : cases())
    for (const auto& limit : limits)
    {
      std::vector<std::uint8_t> expected = c.volume.voxels;
      an::ComponentReport oracle = oracleRemoveSmall(expected, c.volume.grid, limit[0]);
      oracleFillCavities(expected, c.volume.grid, limit[1], oracle);
      for (int threads : threadCounts())
      {
        std::vector<std::uint8_t> mask = c.volume.voxels;
        an::ComponentReport report;
        tbb::task_arena(threads).execute([&] {
          an::removeSmallComponents(mask.data(), c.volume.grid, limit[0], report);
          an::fillCavities(mask.data(), c.volume.grid, limit[1], report);
        });
        SCOPED_TRACE(std::string(c.name) + ", min " + std::to_string(limit[0]) + ", max cavity " +
                     std::to_string(limit[1]) + ", " + std::to_string(threads) + " threads");
        EXPECT_EQ(describe(report), describe(oracle));
        EXPECT_TRUE(mask == expected);
      }
    }
}

TEST(InputPreparation, MasksBoxesAndBitsMatchPlainLoops)
{
  for (const Case& c : cases())
  {
    const an::Grid& grid = c.volume.grid;
    // An index volume of three systems; system 2's mask.
    std::vector<std::uint8_t> index = c.volume.voxels;
    for (std::size_t i = 0; i < index.size(); ++i)
      index[i] = index[i] ? std::uint8_t(1 + i % 3) : 0;
    std::vector<std::uint8_t> expected(index.size());
    std::size_t count = 0;
    an::VoxelBox box;
    for (std::size_t z = 0; z < grid.size[2]; ++z)
      for (std::size_t y = 0; y < grid.size[1]; ++y)
        for (std::size_t x = 0; x < grid.size[0]; ++x)
        {
          const std::size_t i = grid.index(x, y, z);
          expected[i] = index[i] == 2;
          count += expected[i];
          if (!expected[i])
            continue;
          const std::array<std::size_t, 3> p{{x, y, z}};
          for (int a = 0; a < 3; ++a)
          {
            box.low[a] = box.empty ? p[a] : std::min(box.low[a], p[a]);
            box.high[a] = box.empty ? p[a] : std::max(box.high[a], p[a]);
          }
          box.empty = false;
        }
    for (int threads : threadCounts())
    {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      tbb::task_arena(threads).execute([&] {
        std::vector<std::uint8_t> mask(index.size(), 7);
        EXPECT_EQ(an::systemMask(index.data(), index.size(), 2, mask.data()), count);
        EXPECT_TRUE(mask == expected);
        std::vector<std::uint8_t> inPlace = index;
        EXPECT_EQ(an::systemMask(inPlace.data(), inPlace.size(), 2, inPlace.data()), count);
        EXPECT_TRUE(inPlace == expected);

        const an::VoxelBox found = an::objectBox(mask.data(), grid);
        ASSERT_EQ(found.empty, box.empty);
        if (box.empty)
          return;
        EXPECT_EQ(found.low, box.low);
        EXPECT_EQ(found.high, box.high);
        // The box grown by a voxel where the grid allows, as the analysis uses it.
        an::VoxelBox grown = box;
        for (int a = 0; a < 3; ++a)
        {
          grown.low[a] = box.low[a] > 0 ? box.low[a] - 1 : 0;
          grown.high[a] = std::min(box.high[a] + 1, grid.size[a] - 1);
        }
        const std::vector<bool> bits = an::boxBits(mask.data(), grid, grown);
        std::vector<bool> plain;
        for (std::size_t z = grown.low[2]; z <= grown.high[2]; ++z)
          for (std::size_t y = grown.low[1]; y <= grown.high[1]; ++y)
            for (std::size_t x = grown.low[0]; x <= grown.high[0]; ++x)
              plain.push_back(mask[grid.index(x, y, z)] != 0);
        EXPECT_TRUE(bits == plain);
      });
    }
  }
}

TEST(InputPreparation, BoxBitsSplitIntoTasksMatchPlainLoops)
{
  // More bits than one task's share, so that several tasks fill the words.
  TestVolume v = randomVolume(70, 60, 50, 0.5, 11);
  an::VoxelBox box;
  box.empty = false;
  box.low = {{3, 1, 2}};
  box.high = {{68, 58, 47}};
  std::vector<bool> plain;
  for (std::size_t z = box.low[2]; z <= box.high[2]; ++z)
    for (std::size_t y = box.low[1]; y <= box.high[1]; ++y)
      for (std::size_t x = box.low[0]; x <= box.high[0]; ++x)
        plain.push_back(v.voxels[v.grid.index(x, y, z)] != 0);
  for (int threads : threadCounts())
    tbb::task_arena(threads).execute([&] { EXPECT_TRUE(an::boxBits(v.voxels.data(), v.grid, box) == plain); });
}

namespace
{
// Every vessel of a forest with its elements, as text.
std::string forestText(const an::Forest& forest)
{
  std::ostringstream text;
  for (ArVesselTree tree : forest.trees)
  {
    ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
    while (it->hasNext())
    {
      ar<Vessel> v = it->next();
      text << "vessel " << v->getId() << " cyclic " << v->getCyclicId() << " type "
           << static_cast<int>(v->getProperties().type) << ":";
      for (const VesselElement& e : v->getElementsList())
        text << " " << e.position.x << "," << e.position.y << "," << e.position.z << "/" << e.diameter << "/"
             << e.extraValue;
      text << "\n";
    }
  }
  return text.str();
}
}

TEST(InputPreparation, AnIndexHandedOverGivesTheSameForestAsTheCallersIndex)
{
  // One system (its mask made in the index handed over) and two.
  TestVolume v(60, 30, 30);
  v.tube({{3, 15, 15}}, {{56, 15, 15}}, 4.0);
  v.tube({{30, 15, 15}}, {{30, 27, 27}}, 2.5, 2);
  v.tube({{10, 4, 4}}, {{50, 4, 20}}, 2.0);
  v.at(58, 28, 28) = 1;
  an::VesselSystem portal, hepatic;
  portal.name = "portal";
  portal.label = 1;
  hepatic.name = "hepatic";
  hepatic.label = 2;
  hepatic.type = VesselProperties::HEPA;
  an::Selection one;
  one.mode = an::Selection::Threshold;
  one.threshold = 1;
  an::Selection two;
  two.mode = an::Selection::Labels;
  two.systems = {portal, hepatic};
  for (const an::Selection& selection : {one, two})
  {
    std::vector<std::uint8_t> index(v.voxels.size());
    std::vector<std::size_t> perSystem;
    an::selectSystems(v.voxels.data(), v.voxels.size(), selection, index.data(), perSystem);
    const std::vector<an::VesselSystem> systems = selection.resultingSystems();
    an::AnalysisReport readOnlyReport, ownedReport;
    std::vector<std::size_t> readOnlySkeleton, ownedSkeleton;
    const an::Forest readOnly =
      an::analyzeForest(v.grid, index.data(), systems, an::AnalysisOptions(), &readOnlyReport, &readOnlySkeleton);
    const an::Forest owned = an::analyzeForest(v.grid, std::move(index), systems, an::AnalysisOptions(),
                                               &ownedReport, &ownedSkeleton);
    SCOPED_TRACE(std::to_string(systems.size()) + " systems");
    ASSERT_FALSE(readOnly.trees.empty());
    EXPECT_EQ(forestText(owned), forestText(readOnly));
    EXPECT_EQ(ownedSkeleton, readOnlySkeleton);
    ASSERT_EQ(ownedReport.systems.size(), readOnlyReport.systems.size());
    for (std::size_t s = 0; s < systems.size(); ++s)
    {
      EXPECT_EQ(describe(ownedReport.systems[s].components), describe(readOnlyReport.systems[s].components));
      EXPECT_EQ(ownedReport.systems[s].skeletonVoxels, readOnlyReport.systems[s].skeletonVoxels);
    }
  }
}

namespace
{
// The selection one voxel after the other, as first written: the oracle.
template <typename T>
std::string selectSerially(const std::vector<T>& values, const an::Selection& selection, std::vector<std::uint8_t>& index,
                           std::vector<std::size_t>& perSystem)
{
  const std::vector<an::VesselSystem> systems = selection.resultingSystems();
  index.assign(values.size(), 0);
  perSystem.assign(systems.size(), 0);
  bool haveForeground = false;
  T foreground = T(0);
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    const T v = values[i];
    if (selection.mode == an::Selection::Threshold)
      perSystem[0] += index[i] = static_cast<double>(v) >= selection.threshold;
    else if (selection.mode == an::Selection::Labels)
    {
      for (std::size_t s = 0; s < systems.size(); ++s)
        if (static_cast<double>(v) == systems[s].label)
        {
          index[i] = static_cast<std::uint8_t>(s + 1);
          ++perSystem[s];
          break;
        }
    }
    else if (v == T(0))
      index[i] = 0;
    else if (!haveForeground && !std::isnan(static_cast<double>(v)))
    {
      haveForeground = true;
      foreground = v;
      index[i] = 1;
      ++perSystem[0];
    }
    else if (haveForeground && v == foreground)
    {
      index[i] = 1;
      ++perSystem[0];
    }
    else
      return "not binary";
  }
  return "";
}

template <typename T>
void expectSelectionsMatch(const std::vector<T>& values, const char* name)
{
  an::Selection binary, threshold, labels;
  threshold.mode = an::Selection::Threshold;
  threshold.threshold = 2.5;
  labels.mode = an::Selection::Labels;
  an::VesselSystem a, b;
  a.label = 3;
  b.label = 1;
  labels.systems = {a, b};
  for (const an::Selection& selection : {binary, threshold, labels})
  {
    std::vector<std::uint8_t> expected;
    std::vector<std::size_t> expectedCounts;
    const std::string expectedError = selectSerially(values, selection, expected, expectedCounts);
    for (int threads : threadCounts())
    {
      SCOPED_TRACE(std::string(name) + ", mode " + std::to_string(int(selection.mode)) + ", " +
                   std::to_string(threads) + " threads");
      std::vector<std::uint8_t> index(values.size(), 9);
      std::vector<std::size_t> counts;
      std::string error;
      tbb::task_arena(threads).execute([&] {
        try
        {
          an::selectSystems(values.data(), values.size(), selection, index.data(), counts);
        }
        catch (const an::SelectionError& e)
        {
          error = e.what();
        }
      });
      EXPECT_EQ(error.empty(), expectedError.empty()) << error;
      if (!error.empty())
      {
        EXPECT_EQ(error.find("is not a binary segmentation: found the values "), 0u) << error;
        if constexpr (std::is_same_v<T, std::uint8_t>)
        {
          std::vector<std::uint8_t> inPlace = values;
          tbb::task_arena(threads).execute([&] {
            EXPECT_THROW(an::selectSystems(inPlace.data(), inPlace.size(), selection, inPlace.data(), counts),
                         an::SelectionError);
          });
          EXPECT_TRUE(inPlace == values) << "refused values stay as they were";
        }
        continue;
      }
      EXPECT_TRUE(index == expected);
      EXPECT_EQ(counts, expectedCounts);
      if constexpr (std::is_same_v<T, std::uint8_t>)
      {
        // In place, as the tool selects 8-bit images: the same result, and
        // on a refusal the values untouched (the message lists them).
        std::vector<std::uint8_t> inPlace = values;
        tbb::task_arena(threads).execute(
          [&] { an::selectSystems(inPlace.data(), inPlace.size(), selection, inPlace.data(), counts); });
        EXPECT_TRUE(inPlace == expected);
      }
    }
  }
}

template <typename T>
std::vector<T> randomValues(std::size_t count, const std::vector<T>& choices, unsigned seed)
{
  std::mt19937 random(seed);
  std::vector<T> values(count);
  for (T& v : values)
    v = random() % 3 == 0 ? choices[random() % choices.size()] : T(0);
  return values;
}
}

TEST(InputPreparation, SystemSelectionMatchesTheSerialSelection)
{
  // Sizes beyond one chunk of the parallel passes; foreground first met late.
  const std::size_t n = 300001;
  expectSelectionsMatch(randomValues<std::uint8_t>(n, {1}, 1), "binary 8-bit");
  expectSelectionsMatch(randomValues<std::uint8_t>(n, {255}, 2), "binary 8-bit 255");
  expectSelectionsMatch(randomValues<std::uint8_t>(n, {1, 3}, 3), "labels 8-bit");
  std::vector<std::uint8_t> late(n, 0);
  late[n - 2] = 4;
  late[n - 1] = 4;
  expectSelectionsMatch(late, "8-bit, foreground at the end");
  late[5] = 1;
  expectSelectionsMatch(late, "8-bit, two values far apart");
  expectSelectionsMatch(randomValues<std::int16_t>(n, {-3}, 4), "binary 16-bit negative");
  expectSelectionsMatch(randomValues<std::int16_t>(n, {1, 3, 1000}, 5), "labels 16-bit");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  expectSelectionsMatch(randomValues<float>(n, {0.5f}, 6), "binary float");
  expectSelectionsMatch(randomValues<float>(n, {1.0f, -0.0f}, 7), "float with negative zero");
  expectSelectionsMatch(randomValues<float>(n, {1.0f, nan}, 8), "float with NaN");
  std::vector<float> nanFirst(n, 0.0f);
  nanFirst[10] = nan;
  nanFirst[n - 1] = 1.0f;
  expectSelectionsMatch(nanFirst, "NaN before the foreground");
  expectSelectionsMatch(randomValues<double>(n, {3.0, 2.75}, 9), "doubles");
  expectSelectionsMatch(std::vector<std::uint8_t>(1000, 0), "empty");
}
