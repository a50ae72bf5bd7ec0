#include "analysis/ForestAnalysis.h"

#include "analysis/Cycles.h"
#include "analysis/DistanceMap.h"
#include "analysis/ExtractionLimits.h"
#include "analysis/SpurPruner.h"
#include "analysis/TipRecovery.h"

#include "descriptor/zorvIpPicDescriptor.h"
#include "extraction/BreadthFirstTreeExtractor.h"
#include "model/Point3D.h"
#include "model/TreeIterator.h"
#include "postprocessing/RelevanceVesselTreeCleaner.h"
#include "skeleton/CleaningSelleSkeletonizer.h"
#include "skeleton/DistancePoint3D.h"
#include "skeleton/SelleSkeletonizer.h"
#include "volume/VolumeAccessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace ramulus
{
namespace analysis
{
namespace
{
// Frees a descriptor and its voxels, or only the descriptor when the voxels
// are borrowed.
struct PicDeleter
{
  bool borrowed = false;
  void operator()(zorvIpPicDescriptor* pic) const
  {
    if (borrowed && pic)
      pic->data = nullptr;
    zorvIpPicFree(pic);
  }
};
using Pic = std::unique_ptr<zorvIpPicDescriptor, PicDeleter>;

// A descriptor of an 8-bit volume without voxels yet; a borrowed one never
// frees the voxels it is given.
Pic byteVolumeDescriptor(std::size_t nx, std::size_t ny, std::size_t nz, bool borrowed)
{
  Pic pic(zorvIpPicNew(), PicDeleter{borrowed});
  if (!pic)
    throw std::runtime_error("out of memory for an image descriptor");
  pic->type = ZORV_PIC_UNSIGNED_INT;
  pic->bitsPerElement = 8;
  pic->dim = 3;
  pic->n[0] = static_cast<std::uint32_t>(nx);
  pic->n[1] = static_cast<std::uint32_t>(ny);
  pic->n[2] = static_cast<std::uint32_t>(nz);
  return pic;
}

Pic newByteVolume(std::size_t nx, std::size_t ny, std::size_t nz, bool clear = true)
{
  Pic pic = byteVolumeDescriptor(nx, ny, nz, false);
  if (!_zorvIpPicAllocData(pic.get(), clear ? 1 : 0))
    throw std::runtime_error("an image of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                             std::to_string(nz) + " voxels is too large for the memory available");
  return pic;
}

// A descriptor of an 8-bit volume over voxels that stay the caller's.
Pic borrowedByteVolume(unsigned char* voxels, std::size_t nx, std::size_t ny, std::size_t nz)
{
  Pic pic = byteVolumeDescriptor(nx, ny, nz, true);
  pic->data = voxels;
  return pic;
}

// One skeleton voxel: its index in the grid, the thinning's distance vector
// (for the library's extractor) and the squared distance-map radius.
struct SkeletonVoxel
{
  std::size_t index;
  float dx, dy, dz;
  float radius2;
};

struct Component
{
  std::size_t system = 0;
  std::vector<SkeletonVoxel> voxels;
  std::array<long, 3> low{{0, 0, 0}}, high{{0, 0, 0}};
  long startVoxel = -1; // position in voxels of the start's nearest voxel, or -1
};

std::array<long, 3> coordinates(const Grid& grid, std::size_t i)
{
  return {{static_cast<long>(i % grid.size[0]), static_cast<long>((i / grid.size[0]) % grid.size[1]),
           static_cast<long>(i / (grid.size[0] * grid.size[1]))}};
}

// The skeleton components of one system's thinned volume (values 1; other
// values are not skeleton). Visited voxels are set to 2.
void collectComponents(unsigned char* volume, const Grid& grid, std::size_t system,
                       const std::unordered_map<std::size_t, const DistancePoint3D*>& records,
                       std::vector<Component>& components)
{
  const long nx = static_cast<long>(grid.size[0]), ny = static_cast<long>(grid.size[1]),
             nz = static_cast<long>(grid.size[2]);
  const std::size_t n = grid.voxelCount();
  for (std::size_t seed = 0; seed < n; ++seed)
  {
    if (volume[seed] != 1)
      continue;
    Component c;
    c.system = system;
    std::vector<std::size_t> queue{seed};
    volume[seed] = 2;
    c.low = c.high = coordinates(grid, seed);
    for (std::size_t head = 0; head < queue.size(); ++head)
    {
      const std::size_t i = queue[head];
      const std::array<long, 3> p = coordinates(grid, i);
      for (int a = 0; a < 3; ++a)
      {
        c.low[a] = std::min(c.low[a], p[a]);
        c.high[a] = std::max(c.high[a], p[a]);
      }
      SkeletonVoxel v{i, 0.0f, 0.0f, 0.0f, 0.0f};
      auto r = records.find(i);
      if (r != records.end())
      {
        v.dx = r->second->getDistanceX();
        v.dy = r->second->getDistanceY();
        v.dz = r->second->getDistanceZ();
      }
      c.voxels.push_back(v);
      for (long dz = -1; dz <= 1; ++dz)
        for (long dy = -1; dy <= 1; ++dy)
          for (long dx = -1; dx <= 1; ++dx)
          {
            const long x = p[0] + dx, y = p[1] + dy, z = p[2] + dz;
            if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
              continue;
            const std::size_t j = static_cast<std::size_t>((z * ny + y) * nx + x);
            if (volume[j] == 1)
            {
              volume[j] = 2;
              queue.push_back(j);
            }
          }
    }
    components.push_back(std::move(c));
  }
}

// The 3 x 3 x 3 maximum of a box's distance map at box voxel (x, y, z).
float ridgeAt(const Grid& box, const std::vector<float>& distance2, long x, long y, long z)
{
  float r2 = 0.0f;
  for (long dz = -1; dz <= 1; ++dz)
    for (long dy = -1; dy <= 1; ++dy)
      for (long dx = -1; dx <= 1; ++dx)
      {
        const long a = x + dx, b = y + dy, c = z + dz;
        if (a < 0 || b < 0 || c < 0 || a >= long(box.size[0]) || b >= long(box.size[1]) || c >= long(box.size[2]))
          continue;
        r2 = std::max(r2, distance2[box.index(std::size_t(a), std::size_t(b), std::size_t(c))]);
      }
  return r2;
}

// Thinning ends a line about a radius short of the vessel's end. Each end
// voxel of the component is continued along the line's last direction
// (over up to four voxels back) through vessel voxels, as long as the
// distance map keeps its level (a tube's end cap starts where it falls by
// half a voxel) and the new voxel touches no other skeleton voxel; at most
// the end's radius plus two voxels.
void extendEnds(Component& c, const Grid& grid, const Grid& box, const std::array<std::size_t, 3>& low,
                const std::vector<bool>& bits, const std::vector<float>& distance2)
{
  std::unordered_set<std::size_t> members;
  for (const SkeletonVoxel& v : c.voxels)
    members.insert(v.index);
  const long nx = long(grid.size[0]), ny = long(grid.size[1]), nz = long(grid.size[2]);
  auto neighbours = [&](std::size_t i, std::vector<std::size_t>& out) {
    out.clear();
    const std::array<long, 3> p = coordinates(grid, i);
    for (long dz = -1; dz <= 1; ++dz)
      for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx)
        {
          const long x = p[0] + dx, y = p[1] + dy, z = p[2] + dz;
          if ((dx || dy || dz) && x >= 0 && y >= 0 && z >= 0 && x < nx && y < ny && z < nz)
          {
            const std::size_t j = grid.index(std::size_t(x), std::size_t(y), std::size_t(z));
            if (members.count(j))
              out.push_back(j);
          }
        }
  };
  const double smallest = std::min(grid.spacing[0], std::min(grid.spacing[1], grid.spacing[2]));
  const std::size_t originalCount = c.voxels.size();
  std::vector<std::size_t> around;
  for (std::size_t k = 0; k < originalCount; ++k)
  {
    const SkeletonVoxel end = c.voxels[k];
    neighbours(end.index, around);
    if (around.size() != 1)
      continue;
    // Back along the line for the direction.
    std::size_t previous = end.index, current = around.front();
    for (int step = 1; step < 4; ++step)
    {
      neighbours(current, around);
      if (around.size() != 2)
        break;
      const std::size_t next = around[0] == previous ? around[1] : around[0];
      previous = current;
      current = next;
    }
    const std::array<long, 3> a = coordinates(grid, end.index), b = coordinates(grid, current);
    std::array<double, 3> direction{{double(a[0] - b[0]), double(a[1] - b[1]), double(a[2] - b[2])}};
    const double largest =
      std::max(std::fabs(direction[0]), std::max(std::fabs(direction[1]), std::fabs(direction[2])));
    if (largest == 0.0)
      continue;
    for (double& d : direction)
      d /= largest; // at most one voxel per step along each axis
    const double level = std::sqrt(double(end.radius2));
    const int steps = int(std::ceil(level / smallest)) + 2;
    std::array<double, 3> p{{double(a[0]), double(a[1]), double(a[2])}};
    std::size_t last = end.index;
    for (int s = 0; s < steps; ++s)
    {
      for (int i = 0; i < 3; ++i)
        p[i] += direction[i];
      const long x = std::lround(p[0]), y = std::lround(p[1]), z = std::lround(p[2]);
      if (x < long(low[0]) || y < long(low[1]) || z < long(low[2]) || x >= long(low[0] + box.size[0]) ||
          y >= long(low[1] + box.size[1]) || z >= long(low[2] + box.size[2]))
        break;
      const long bx = x - long(low[0]), by = y - long(low[1]), bz = z - long(low[2]);
      const std::size_t boxIndex = box.index(std::size_t(bx), std::size_t(by), std::size_t(bz));
      const std::size_t i = grid.index(std::size_t(x), std::size_t(y), std::size_t(z));
      if (!bits[boxIndex] || members.count(i))
        break;
      if (std::sqrt(double(distance2[boxIndex])) < level - 0.5 * smallest)
        break; // into the end cap (or a bump of the surface)
      neighbours(i, around);
      if (around.size() != 1 || around.front() != last)
        break;
      c.voxels.push_back(SkeletonVoxel{i, end.dx, end.dy, end.dz, ridgeAt(box, distance2, bx, by, bz)});
      members.insert(i);
      for (int axis = 0; axis < 3; ++axis)
      {
        const long q[3] = {x, y, z};
        c.low[axis] = std::min(c.low[axis], q[axis]);
        c.high[axis] = std::max(c.high[axis], q[axis]);
      }
      last = i;
    }
  }
}

// The eroded ends of one system's skeleton components (TipRecovery.h): each
// path joins the component of the voxel it attaches to. The recovered voxels
// are added to the system's part of `skeleton` (from skeletonStart on),
// which stays in memory order.
std::size_t recoverSystemTips(std::vector<Component>& components, std::size_t firstComponent, const Grid& grid,
                       const Grid& box, const std::array<std::size_t, 3>& low, const std::vector<bool>& bits,
                       const std::vector<float>& distance2, double margin, std::vector<std::size_t>* skeleton,
                       std::size_t skeletonStart)
{
  auto boxIndex = [&](std::size_t i) {
    const std::array<long, 3> p = coordinates(grid, i);
    return box.index(std::size_t(p[0]) - low[0], std::size_t(p[1]) - low[1], std::size_t(p[2]) - low[2]);
  };
  std::unordered_map<std::size_t, std::size_t> owner; // box index -> component
  std::vector<std::size_t> voxels;
  for (std::size_t c = firstComponent; c < components.size(); ++c)
    for (const SkeletonVoxel& v : components[c].voxels)
    {
      const std::size_t b = boxIndex(v.index);
      owner[b] = c;
      voxels.push_back(b);
    }
  const std::vector<TipPath> paths = recoverTips(box, bits, distance2, voxels, margin);
  if (paths.empty())
    return 0;
  std::size_t added = 0;
  const long bx = long(box.size[0]), by = long(box.size[1]);
  for (const TipPath& path : paths)
  {
    auto o = owner.find(path.attachment);
    if (o == owner.end())
      continue;
    Component& c = components[o->second];
    for (std::size_t b : path.voxels)
    {
      const long x = long(b % std::size_t(bx)), y = long((b / std::size_t(bx)) % std::size_t(by)),
                 z = long(b / std::size_t(bx * by));
      const long q[3] = {x + long(low[0]), y + long(low[1]), z + long(low[2])};
      const std::size_t i = grid.index(std::size_t(q[0]), std::size_t(q[1]), std::size_t(q[2]));
      // The thinning's distance vector as the distance map gives it (for the
      // library's own diameter), the radius as every element's.
      const float d = std::sqrt(distance2[b]);
      c.voxels.push_back(SkeletonVoxel{i, d, 0.0f, 0.0f, ridgeAt(box, distance2, x, y, z)});
      for (int a = 0; a < 3; ++a)
      {
        c.low[a] = std::min(c.low[a], q[a]);
        c.high[a] = std::max(c.high[a], q[a]);
      }
      owner[b] = o->second;
      ++added;
      if (skeleton)
        skeleton->push_back(i);
    }
  }
  if (skeleton)
    std::sort(skeleton->begin() + std::ptrdiff_t(skeletonStart), skeleton->end());
  return added;
}

double distanceMm(const Grid& grid, const std::array<long, 3>& voxel, const std::array<double, 3>& point)
{
  double sum = 0.0;
  for (int a = 0; a < 3; ++a)
  {
    const double d = (static_cast<double>(voxel[a]) - point[a]) * grid.spacing[a];
    sum += d * d;
  }
  return std::sqrt(sum);
}

std::string voxelText(const std::array<double, 3>& p)
{
  std::ostringstream text;
  text << p[0] << "," << p[1] << "," << p[2];
  return text.str();
}

// Marks the component and voxel nearest to the start; StartError when the
// start is not near any vessel.
void placeStart(const Grid& grid, const std::array<double, 3>& start, std::vector<Component>& components)
{
  double best = std::numeric_limits<double>::infinity();
  std::size_t bestComponent = 0, bestVoxel = 0;
  for (std::size_t c = 0; c < components.size(); ++c)
    for (std::size_t v = 0; v < components[c].voxels.size(); ++v)
    {
      const double d = distanceMm(grid, coordinates(grid, components[c].voxels[v].index), start);
      if (d < best)
      {
        best = d;
        bestComponent = c;
        bestVoxel = v;
      }
    }
  if (components.empty())
    throw StartError("there is no vessel to start at " + voxelText(start));
  const double diagonal = std::sqrt(grid.spacing[0] * grid.spacing[0] + grid.spacing[1] * grid.spacing[1] +
                                    grid.spacing[2] * grid.spacing[2]);
  const double radius = std::sqrt(components[bestComponent].voxels[bestVoxel].radius2);
  if (best > radius + 2.0 * diagonal)
  {
    std::ostringstream text;
    text << "the start point " << voxelText(start) << " (voxel indices) is not near any vessel: the nearest centre "
         << "line is " << best << " mm away, at voxel "
         << voxelText({{double(coordinates(grid, components[bestComponent].voxels[bestVoxel].index)[0]),
                        double(coordinates(grid, components[bestComponent].voxels[bestVoxel].index)[1]),
                        double(coordinates(grid, components[bestComponent].voxels[bestVoxel].index)[2])}})
         << " with a radius of " << radius << " mm";
    throw StartError(text.str());
  }
  components[bestComponent].startVoxel = static_cast<long>(bestVoxel);
}

// Renumbers the vessels of `tree` from nextId on in preorder; cyclic ids
// follow their vessel, and a cyclic id naming no vessel of the tree is cleared.
void renumber(ArVesselTree tree, int& nextId)
{
  std::map<int, int> newId;
  std::vector<ar<Vessel>> vessels;
  {
    ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
    while (it->hasNext())
    {
      ar<Vessel> v = it->next();
      newId[v->getId()] = nextId++;
      vessels.push_back(v);
    }
  }
  for (ar<Vessel>& v : vessels)
  {
    v->setId(newId[v->getId()]);
    if (v->getCyclicId() != -1)
    {
      auto target = newId.find(v->getCyclicId());
      v->setCyclicId(target == newId.end() ? -1 : target->second);
    }
  }
}

// Extracts one component as a tree (empty handle when the extractor fails;
// `failure` then says why, where known).
ArVesselTree extractComponent(const Grid& grid, const Component& c, const VesselSystem& system, TreeInfo& info,
                              std::string& failure)
{
  const std::array<long, 3> offset{{c.low[0] - 1, c.low[1] - 1, c.low[2] - 1}};
  std::array<std::size_t, 3> size;
  for (int a = 0; a < 3; ++a)
    size[a] = static_cast<std::size_t>(c.high[a] - c.low[a] + 3);
  Pic pic = newByteVolume(size[0], size[1], size[2]);
  unsigned char* crop = static_cast<unsigned char*>(pic->data);
  auto cropIndex = [&](std::size_t i) {
    const std::array<long, 3> p = coordinates(grid, i);
    return static_cast<std::size_t>(((p[2] - offset[2]) * static_cast<long>(size[1]) + (p[1] - offset[1])) *
                                      static_cast<long>(size[0]) +
                                    (p[0] - offset[0]));
  };
  for (const SkeletonVoxel& v : c.voxels)
    crop[cropIndex(v.index)] = 1;

  // The root: the start's voxel, else the end point of largest radius.
  long root = c.startVoxel;
  if (root < 0)
  {
    float bestRadius = -1.0f;
    for (std::size_t k = 0; k < c.voxels.size(); ++k)
    {
      const std::array<long, 3> p = coordinates(grid, c.voxels[k].index);
      int neighbours = 0;
      for (long dz = -1; dz <= 1; ++dz)
        for (long dy = -1; dy <= 1; ++dy)
          for (long dx = -1; dx <= 1; ++dx)
            if (dx || dy || dz)
              neighbours += crop[((p[2] + dz - offset[2]) * static_cast<long>(size[1]) + (p[1] + dy - offset[1])) *
                                   static_cast<long>(size[0]) +
                                 (p[0] + dx - offset[0])];
      if (neighbours == 1 && c.voxels[k].radius2 > bestRadius)
      {
        bestRadius = c.voxels[k].radius2;
        root = static_cast<long>(k);
      }
    }
  }

  // Skeletons the extractor cannot trace (it would end the process, or fail
  // with a message about its internals) are left out with the reason.
  failure = untraceableSkeleton(crop, size, root >= 0);
  if (!failure.empty())
    return ArVesselTree();

  std::unordered_map<std::size_t, float> radius2;
  radius2.reserve(c.voxels.size());
  std::list<DistancePoint3D*> records;
  for (const SkeletonVoxel& v : c.voxels)
  {
    const std::array<long, 3> p = coordinates(grid, v.index);
    records.push_back(new DistancePoint3D(static_cast<short>(p[0] - offset[0]), static_cast<short>(p[1] - offset[1]),
                                          static_cast<short>(p[2] - offset[2]), v.dx, v.dy, v.dz));
    radius2[v.index] = v.radius2;
  }
  struct RecordsDeleter
  {
    std::list<DistancePoint3D*>& list;
    ~RecordsDeleter()
    {
      for (DistancePoint3D* r : list)
        delete r;
    }
  } recordsDeleter{records};

  VolumeAccessor<unsigned char> volume(pic.release(), 0, true);
  const float sx = static_cast<float>(grid.spacing[0]), sy = static_cast<float>(grid.spacing[1]),
              sz = static_cast<float>(grid.spacing[2]);
  volume.setVoxelSizeX(sx);
  volume.setVoxelSizeY(sy);
  volume.setVoxelSizeZ(sz);
  std::unique_ptr<Point3D> start;
  if (root >= 0)
  {
    const std::array<long, 3> p = coordinates(grid, c.voxels[static_cast<std::size_t>(root)].index);
    start.reset(new Point3D(static_cast<short>(p[0] - offset[0]), static_cast<short>(p[1] - offset[1]),
                            static_cast<short>(p[2] - offset[2])));
  }
  BreadthFirstTreeExtractor extractor;
  ArVesselTree tree;
  try
  {
    tree = extractor.getTree(&volume, &records, start.get());
  }
  catch (const std::exception&)
  {
    return ArVesselTree();
  }
  if (!tree.get() || tree->size() == 0)
    return ArVesselTree();

  // Back into the whole grid; the distance-map radius as the diameter, the
  // extractor's diameter kept as the extra value; the system's type.
  bool first = true;
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> vessel = it->next();
    vessel->getProperties().type = system.type;
    for (VesselElement& e : vessel->getElementsList())
    {
      const long x = std::lround(e.position.x / sx) + offset[0];
      const long y = std::lround(e.position.y / sy) + offset[1];
      const long z = std::lround(e.position.z / sz) + offset[2];
      const std::size_t i = grid.index(static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                       static_cast<std::size_t>(z));
      e.position = Vector3<float>(static_cast<float>(x) * sx, static_cast<float>(y) * sy, static_cast<float>(z) * sz);
      e.extraValue = e.diameter;
      auto r = radius2.find(i);
      e.diameter = r != radius2.end() ? 2.0f * std::sqrt(r->second) : e.diameter;
      if (first)
      {
        info.rootVoxel = {{x, y, z}};
        first = false;
      }
    }
  }
  info.rootFromStart = c.startVoxel >= 0;
  info.skeletonVoxels = c.voxels.size();
  info.extractedVessels = tree->size();
  return tree;
}
}

namespace
{
Forest analyze(const Grid& grid, const std::uint8_t* systemIndex, std::vector<std::uint8_t>* ownedIndex,
               const std::vector<VesselSystem>& systems, const AnalysisOptions& options, AnalysisReport* report,
               std::vector<std::size_t>* skeleton, const StageHook& stage)
{
  auto announce = [&](const std::string& name, const std::string& text) {
    if (stage)
      stage(name, text);
  };
  const std::size_t n = grid.voxelCount();
  AnalysisReport localReport;
  AnalysisReport& rep = report ? *report : localReport;
  rep.systems.assign(systems.size(), SystemReport());
  if (skeleton)
    skeleton->clear();

  std::vector<Component> components;
  for (std::size_t s = 0; s < systems.size(); ++s)
  {
    SystemReport& sr = rep.systems[s];
    sr.system = systems[s];
    const std::string label = systems.size() > 1 ? " (" + systems[s].name + ")" : std::string();
    announce("prepare", "preparing the vessel voxels" + label);
    // A single system's mask is made in the index volume handed over, which
    // the thinning then takes as its volume: no second volume is allocated.
    const bool inPlace = ownedIndex && systems.size() == 1;
    Pic mask = inPlace ? borrowedByteVolume(ownedIndex->data(), grid.size[0], grid.size[1], grid.size[2])
                       : newByteVolume(grid.size[0], grid.size[1], grid.size[2], false); // every voxel written
    unsigned char* m = static_cast<unsigned char*>(mask->data);
    sr.selectedVoxels = systemMask(systemIndex, n, static_cast<std::uint8_t>(s + 1), m);
    if (ownedIndex && !inPlace && s + 1 == systems.size())
      std::vector<std::uint8_t>().swap(*ownedIndex); // the last system's mask is made
    removeSmallComponents(m, grid, options.minVoxels, sr.components);
    if (options.fillCavities)
      fillCavities(m, grid, options.maxCavityVoxels, sr.components);
    if (sr.components.objectVoxels == 0)
      continue;

    // The mask as bits for the distance map, which is computed once the
    // skeletonizer and its volume are gone (they need not share the memory).
    // Only the box around the vessel voxels with one voxel of margin: its
    // margin is background, so every distance inside is the same as in the
    // whole volume.
    const VoxelBox objects = objectBox(m, grid);
    std::array<std::size_t, 3> low = objects.low, high = objects.high;
    Grid box = grid;
    for (int a = 0; a < 3; ++a)
    {
      low[a] = low[a] > 0 ? low[a] - 1 : 0;
      high[a] = std::min(high[a] + 1, grid.size[a] - 1);
      box.size[a] = high[a] - low[a] + 1;
    }
    VoxelBox margin;
    margin.low = low;
    margin.high = high;
    margin.empty = false;
    const std::vector<bool> bits = boxBits(m, grid, margin);

    announce("skeletonize", "skeletonizing " + std::to_string(sr.components.objectVoxels) + " vessel voxels" + label);
    const std::size_t firstComponent = components.size();
    const std::size_t skeletonStart = skeleton ? skeleton->size() : 0;
    {
      // The 8-bit mask is the skeletonizer's volume (thinned in place); we free it.
      const PicDeleter deleter = mask.get_deleter();
      zorvIpPicDescriptor* volumePic = mask.release();
      Pic volumeOwner(volumePic, deleter);
      std::unique_ptr<SelleSkeletonizer> skeletonizer;
      if (options.cleaningIterations >= 0)
        skeletonizer.reset(new CleaningSelleSkeletonizer(volumePic, options.manyNeighboursFirst,
                                                         static_cast<unsigned>(options.cleaningIterations), true));
      else
        skeletonizer.reset(new SelleSkeletonizer(volumePic, options.manyNeighboursFirst, true));
      skeletonizer->setVolumeVoxelSizeX(static_cast<float>(grid.spacing[0]));
      skeletonizer->setVolumeVoxelSizeY(static_cast<float>(grid.spacing[1]));
      skeletonizer->setVolumeVoxelSizeZ(static_cast<float>(grid.spacing[2]));
      skeletonizer->skeletonize();
      unsigned char* thinned = static_cast<unsigned char*>(volumePic->data);
      std::unordered_map<std::size_t, const DistancePoint3D*> records;
      for (const DistancePoint3D* r : *skeletonizer->getSkeletalVoxels())
        records[grid.index(static_cast<std::size_t>(r->getX()), static_cast<std::size_t>(r->getY()),
                           static_cast<std::size_t>(r->getZ()))] = r;
      for (std::size_t i = 0; i < n; ++i)
        if (thinned[i] == 1)
        {
          ++sr.skeletonVoxels;
          if (skeleton)
            skeleton->push_back(i);
        }
      collectComponents(thinned, grid, s, records, components);
    }
    if (inPlace)
      std::vector<std::uint8_t>().swap(*ownedIndex); // the thinned volume

    announce("distance map", "distance map of " + std::to_string(sr.components.objectVoxels) + " vessel voxels" +
                               label);
    {
      const std::vector<float> distance2 = squaredDistanceMap(bits, box);
      for (std::size_t c = firstComponent; c < components.size(); ++c)
        for (SkeletonVoxel& v : components[c].voxels)
        {
          const std::array<long, 3> p = coordinates(grid, v.index);
          // The largest value of the 3 x 3 x 3 neighbourhood: the thinned
          // line runs up to about half a voxel off the medial axis, and the
          // neighbourhood's maximum is the value on it.
          const long bx = p[0] - long(low[0]), by = p[1] - long(low[1]), bz = p[2] - long(low[2]);
          float r2 = 0.0f;
          for (long dz = -1; dz <= 1; ++dz)
            for (long dy = -1; dy <= 1; ++dy)
              for (long dx = -1; dx <= 1; ++dx)
              {
                const long x = bx + dx, y = by + dy, z = bz + dz;
                if (x < 0 || y < 0 || z < 0 || x >= long(box.size[0]) || y >= long(box.size[1]) ||
                    z >= long(box.size[2]))
                  continue;
                r2 = std::max(r2, distance2[box.index(std::size_t(x), std::size_t(y), std::size_t(z))]);
              }
          v.radius2 = r2;
        }
      if (options.extendEnds)
        for (std::size_t c = firstComponent; c < components.size(); ++c)
          extendEnds(components[c], grid, box, low, bits, distance2);
      if (options.recoverTips)
        sr.skeletonVoxels += recoverSystemTips(components, firstComponent, grid, box, low, bits, distance2,
                          options.tipMargin * std::max(grid.spacing[0], std::max(grid.spacing[1], grid.spacing[2])),
                          skeleton, skeletonStart);
    }
  }

  if (options.hasStart)
    placeStart(grid, options.start, components);

  // Trees in system order, then largest first.
  std::stable_sort(components.begin(), components.end(), [](const Component& a, const Component& b) {
    return a.system != b.system ? a.system < b.system : a.voxels.size() > b.voxels.size();
  });

  announce("extract", "tracking vessels in " + std::to_string(components.size()) + " skeleton components");
  Forest forest;
  forest.grid = grid;
  int nextId = 1;
  const double diagonal = std::sqrt(grid.spacing[0] * grid.spacing[0] + grid.spacing[1] * grid.spacing[1] +
                                    grid.spacing[2] * grid.spacing[2]);
  for (Component& c : components)
  {
    TreeInfo info;
    const VesselSystem& system = systems[c.system];
    info.system = system.name;
    info.type = system.type;
    std::string failure;
    ArVesselTree tree = extractComponent(grid, c, system, info, failure);
    std::vector<SkeletonVoxel>().swap(c.voxels);
    if (!tree.get())
    {
      SystemReport& r = rep.systems[c.system];
      if (r.failedComponents++ == 0)
        r.firstFailure = failure;
      continue;
    }
    if (options.spurFactor > 0.0)
      info.removedSpurs = pruneSpurs(tree, options.spurFactor, options.pruneCycles);
    if (options.clean)
    {
      RelevanceVesselTreeCleaner cleaner(options.relevance, options.keepCycles);
      cleaner.cleanTree(tree);
    }
    // A vessel parent joined to its one child as its own parent keeps the
    // child's cyclic id, and a removed or joined target leaves a dangling one.
    const CycleRepair repair = repairCycles(tree, diagonal * 1.001);
    info.cyclesRedirected = repair.redirected;
    info.cyclesCleared = repair.cleared;
    renumber(tree, nextId);
    ++rep.systems[c.system].trees;
    forest.trees.push_back(tree);
    forest.info.push_back(info);
  }
  return forest;
}
}

Forest analyzeForest(const Grid& grid, const std::uint8_t* systemIndex, const std::vector<VesselSystem>& systems,
                     const AnalysisOptions& options, AnalysisReport* report, std::vector<std::size_t>* skeleton,
                     const StageHook& stage)
{
  return analyze(grid, systemIndex, nullptr, systems, options, report, skeleton, stage);
}

Forest analyzeForest(const Grid& grid, std::vector<std::uint8_t>&& systemIndex,
                     const std::vector<VesselSystem>& systems, const AnalysisOptions& options, AnalysisReport* report,
                     std::vector<std::size_t>* skeleton, const StageHook& stage)
{
  if (systemIndex.size() != grid.voxelCount())
    throw std::invalid_argument("the system index volume does not have the grid's voxel count");
  std::vector<std::uint8_t> owned(std::move(systemIndex));
  return analyze(grid, owned.data(), &owned, systems, options, report, skeleton, stage);
}
}
}
