// The phantom generator's degradations (tools/phantom): each spoils the
// drawn volume the way it says, records what it did, and leaves the trees
// (the ground truth) as they are.

#include "VesselPhantom.h"
#include "support/TopologyOracles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace
{

phantom::Parameters parameters(unsigned n, std::uint64_t seed, float voxelSizeZ = 1.0f)
{
  phantom::Parameters p;
  p.sizeX = p.sizeY = p.sizeZ = n;
  p.voxelSizeZ = voxelSizeZ;
  p.seed = seed;
  return p;
}

int components(const phantom::Phantom& p)
{
  return oracle::componentCount26(p.vessels, int(p.sizeX), int(p.sizeY), int(p.sizeZ));
}

long euler(const phantom::Phantom& p)
{
  return oracle::eulerCharacteristic26(p.vessels, int(p.sizeX), int(p.sizeY), int(p.sizeZ));
}

// Same trees: the degradations draw from a random stream of their own.
void expectSameTrees(const phantom::Phantom& a, const phantom::Phantom& b)
{
  ASSERT_EQ(a.branches.size(), b.branches.size());
  for (std::size_t i = 0; i < a.branches.size(); ++i)
  {
    EXPECT_EQ(a.branches[i].radius, b.branches[i].radius);
    EXPECT_EQ(a.branches[i].points.back().x, b.branches[i].points.back().x);
  }
}

bool surfaceVoxel(const phantom::Phantom& p, int x, int y, int z)
{
  const bool inside = p.isVessel(x, y, z);
  const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (const auto& o : d)
  {
    const int a = x + o[0], b = y + o[1], c = z + o[2];
    if (a < 0 || b < 0 || c < 0 || a >= int(p.sizeX) || b >= int(p.sizeY) || c >= int(p.sizeZ))
      continue;
    if (p.isVessel(a, b, c) != inside)
      return true;
  }
  return false;
}

TEST(VesselPhantomDegradations, SurfaceFlipsChangeOnlySurfaceVoxelsAtTheGivenRate)
{
  const phantom::Phantom clean = phantom::generate(parameters(64, 7));
  phantom::Parameters par = parameters(64, 7);
  par.degradations.surfaceFlips = 0.1f;
  const phantom::Phantom noisy = phantom::generate(par);
  expectSameTrees(clean, noisy);
  std::size_t changed = 0, toVessel = 0;
  for (unsigned z = 0; z < clean.sizeZ; ++z)
    for (unsigned y = 0; y < clean.sizeY; ++y)
      for (unsigned x = 0; x < clean.sizeX; ++x)
      {
        const std::size_t i = clean.index(x, y, z);
        if (clean.vessels[i] == noisy.vessels[i])
          continue;
        ++changed;
        toVessel += noisy.vessels[i] != 0;
        ASSERT_TRUE(surfaceVoxel(clean, int(x), int(y), int(z))) << x << " " << y << " " << z;
      }
  const phantom::DegradationRecord& r = noisy.record;
  EXPECT_EQ(changed, r.flippedToBackground + r.flippedToVessel);
  EXPECT_EQ(toVessel, r.flippedToVessel);
  // Binomial: within four standard deviations of 10 % of the surface.
  const double expected = 0.1 * double(r.surfaceVoxels), sigma = std::sqrt(expected * 0.9);
  EXPECT_NEAR(double(changed), expected, 4.0 * sigma);
  EXPECT_EQ(noisy.vesselVoxels, clean.vesselVoxels - r.flippedToBackground + r.flippedToVessel);

  par.degradations.surfaceFlips = 1.5f;
  EXPECT_THROW(phantom::generate(par), std::invalid_argument);
}

TEST(VesselPhantomDegradations, CavitiesAreEnclosedHolesAndGapsCutTreesApart)
{
  // Isotropic and with voxels twice as long along z.
  for (float voxelSizeZ : {1.0f, 1.6f})
  {
    const phantom::Phantom clean = phantom::generate(parameters(128, 3, voxelSizeZ));
    const int trees = components(clean);
    ASSERT_EQ(trees, 2);

    phantom::Parameters par = parameters(128, 3, voxelSizeZ);
    par.degradations.cavities = 3;
    const phantom::Phantom holed = phantom::generate(par);
    expectSameTrees(clean, holed);
    ASSERT_EQ(holed.record.cavities.size(), 3u);
    long holes = 0;
    std::size_t cleared = 0;
    for (const phantom::Cavity& c : holed.record.cavities)
    {
      EXPECT_LE(c.radius, holed.branches[std::size_t(c.branch)].radius - 1.5f * voxelSizeZ);
      holes += c.voxels > 0;
      cleared += c.voxels;
    }
    EXPECT_GT(holes, 0);
    EXPECT_EQ(holed.vesselVoxels, clean.vesselVoxels - cleared);
    // Each enclosed cavity adds one to the Euler characteristic; none
    // splits a tree.
    EXPECT_EQ(components(holed), trees) << voxelSizeZ;
    EXPECT_EQ(euler(holed), euler(clean) + holes) << voxelSizeZ;

    par.degradations.cavities = 0;
    par.degradations.gaps = 2;
    const phantom::Phantom cut = phantom::generate(par);
    ASSERT_EQ(cut.record.gaps.size(), 2u);
    EXPECT_NE(cut.record.gaps[0].branch, cut.record.gaps[1].branch);
    EXPECT_EQ(components(cut), trees + 2) << voxelSizeZ;
    // No vessel voxel is left in the slab across the tube.
    for (const phantom::Gap& g : cut.record.gaps)
    {
      EXPECT_FLOAT_EQ(g.width, 2.0f * voxelSizeZ);
      const int x = int(std::lround(g.centre.x)), y = int(std::lround(g.centre.y)),
                z = int(std::lround(g.centre.z / voxelSizeZ));
      EXPECT_FALSE(cut.isVessel(x, y, z));
    }
  }
}

TEST(VesselPhantomDegradations, ContactsJoinTheTreesAndLoopsCloseCycles)
{
  const phantom::Phantom clean = phantom::generate(parameters(128, 5));
  ASSERT_EQ(components(clean), 2);
  phantom::Parameters par = parameters(128, 5);
  par.degradations.contacts = 2;
  const phantom::Phantom touching = phantom::generate(par);
  expectSameTrees(clean, touching);
  ASSERT_EQ(touching.record.contacts.size(), 2u);
  EXPECT_EQ(components(touching), 1);
  for (const phantom::Contact& c : touching.record.contacts)
  {
    EXPECT_NE(touching.branches[std::size_t(c.branchA)].tree, touching.branches[std::size_t(c.branchB)].tree);
    EXPECT_LE(c.clearance, 4.0f);
    EXPECT_GT(c.voxels, 0u);
  }
  // Two bridges between two trees: one component with one cycle.
  EXPECT_EQ(euler(touching), euler(clean) - 2 - 1 + 1);

  par.degradations.contacts = 0;
  par.degradations.loops = 3;
  const phantom::Phantom looped = phantom::generate(par);
  // Loops are made only where a bridge closes a cycle of its own.
  ASSERT_GE(looped.record.contacts.size(), 1u);
  ASSERT_LE(looped.record.contacts.size(), 3u);
  for (const phantom::Contact& c : looped.record.contacts)
    EXPECT_EQ(looped.branches[std::size_t(c.branchA)].tree, looped.branches[std::size_t(c.branchB)].tree);
  EXPECT_EQ(components(looped), 2);
  EXPECT_EQ(euler(looped), euler(clean) - long(looped.record.contacts.size()));
}

TEST(VesselPhantomDegradations, LabelledSystemsTouchButEachTreeKeepsItsLabel)
{
  phantom::Parameters par = parameters(128, 5);
  par.degradations.contacts = 2;
  const phantom::Phantom binary = phantom::generate(par);
  par.degradations.labelSystems = true;
  const phantom::Phantom labelled = phantom::generate(par);
  std::vector<std::uint8_t> one(labelled.vessels.size()), two(labelled.vessels.size());
  bool touch = false;
  for (unsigned z = 0; z < labelled.sizeZ; ++z)
    for (unsigned y = 0; y < labelled.sizeY; ++y)
      for (unsigned x = 0; x < labelled.sizeX; ++x)
      {
        const std::size_t i = labelled.index(x, y, z);
        const std::uint8_t v = labelled.vessels[i];
        ASSERT_EQ(v != 0, binary.vessels[i] != 0);
        ASSERT_LE(v, 2);
        one[i] = v == 1;
        two[i] = v == 2;
        if (v == 1)
          for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx)
              {
                const int a = int(x) + dx, b = int(y) + dy, c = int(z) + dz;
                if (labelled.isVessel(a, b, c) &&
                    labelled.vessels[labelled.index(unsigned(a), unsigned(b), unsigned(c))] == 2)
                  touch = true;
              }
      }
  EXPECT_TRUE(touch);
  const int n = int(labelled.sizeX);
  EXPECT_EQ(oracle::componentCount26(one, n, n, n), 1);
  EXPECT_EQ(oracle::componentCount26(two, n, n, n), 1);
  // Away from the bridges a voxel carries the label of its nearest tree.
  for (unsigned z = 0; z < labelled.sizeZ; z += 3)
    for (unsigned y = 0; y < labelled.sizeY; y += 3)
      for (unsigned x = 0; x < labelled.sizeX; x += 3)
      {
        const std::uint8_t v = labelled.vessels[labelled.index(x, y, z)];
        if (!v)
          continue;
        int branch = -1;
        const phantom::Point w = labelled.world(int(x), int(y), int(z));
        const float d = labelled.distanceToCentreline(w, &branch);
        if (d <= labelled.branches[std::size_t(branch)].radius)
        {
          EXPECT_EQ(v, labelled.branches[std::size_t(branch)].tree + 1);
        }
      }
}

TEST(VesselPhantomDegradations, PartialVolumeKeepsVoxelsHalfInsideATube)
{
  phantom::Parameters par = parameters(32, 2);
  par.minRadius = 0.5f;
  par.degradations.partialVolume = true;
  const phantom::Phantom p = phantom::generate(par);
  ASSERT_GT(p.branches.size(), 3u);
  // Brute force: a voxel is vessel when, for some piece of some branch, at
  // least 32 of its 4 x 4 x 4 samples lie within the branch's radius.
  std::size_t count = 0;
  for (unsigned z = 0; z < p.sizeZ; ++z)
    for (unsigned y = 0; y < p.sizeY; ++y)
      for (unsigned x = 0; x < p.sizeX; ++x)
      {
        bool inside = false;
        for (const phantom::Branch& b : p.branches)
        {
          for (std::size_t k = 1; k < b.points.size() && !inside; ++k)
          {
            phantom::Phantom piece;
            phantom::Branch segment = b;
            segment.points = {b.points[k - 1], b.points[k]};
            piece.branches = {segment};
            int samples = 0;
            for (int c = 0; c < 4; ++c)
              for (int bb = 0; bb < 4; ++bb)
                for (int a = 0; a < 4; ++a)
                {
                  const phantom::Point s{float(x + (a + 0.5) / 4.0 - 0.5), float(y + (bb + 0.5) / 4.0 - 0.5),
                                         float(z + (c + 0.5) / 4.0 - 0.5)};
                  samples += piece.distanceToCentreline(s) <= b.radius;
                }
            inside = samples >= 32;
          }
          if (inside)
            break;
        }
        ASSERT_EQ(inside, p.isVessel(int(x), int(y), int(z))) << x << " " << y << " " << z;
        count += inside;
      }
  EXPECT_EQ(count, p.vesselVoxels);
}

TEST(VesselPhantomDegradations, GroundTruthJsonHoldsTreesBifurcationsAndRecords)
{
  phantom::Parameters par = parameters(96, 3);
  par.degradations.gaps = 1;
  par.degradations.cavities = 1;
  par.degradations.contacts = 1;
  par.degradations.labelSystems = true;
  const phantom::Phantom p = phantom::generate(par);
  std::ostringstream out;
  phantom::writeGroundTruthJson(p, out);
  const nlohmann::json json = nlohmann::json::parse(out.str());
  std::size_t bifurcations = 0;
  for (const phantom::Branch& b : p.branches)
    bifurcations += b.children.size() >= 2;
  ASSERT_EQ(json.at("bifurcations").size(), bifurcations);
  for (const nlohmann::json& b : json.at("bifurcations"))
    EXPECT_GE(b.at("children").size(), 2u) << b;
  const nlohmann::json& systems = json.at("systems");
  const auto hasSystem = [&systems](int tree, const char* name, int label) {
    return std::count(systems.begin(), systems.end(),
                      nlohmann::json{{"tree", tree}, {"name", name}, {"label", label}}) == 1;
  };
  EXPECT_TRUE(hasSystem(0, "portal", 1)) << systems;
  EXPECT_TRUE(hasSystem(1, "hepatic", 2)) << systems;
  const nlohmann::json& contacts = json.at("degradations").at("contacts");
  EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(),
                          [](const nlohmann::json& c) { return c.at("kind") == "between trees"; }))
    << contacts;
  EXPECT_EQ(json.at("degradations").at("gaps").at(0).at("branch"), p.record.gaps.at(0).branch);
}

} // namespace
