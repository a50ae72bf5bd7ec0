#include "analysis/InputPreparation.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace ramulus
{
namespace analysis
{
std::vector<VesselSystem> Selection::resultingSystems() const
{
  if (mode == Labels)
    return systems;
  VesselSystem one;
  one.name = "vessels";
  one.type = systems.size() == 1 ? systems.front().type : VesselProperties::PORTA;
  return {one};
}

namespace
{
// The distinct values of an image, at most eight shown, for messages.
template <typename T>
std::string listValues(const T* values, std::size_t count)
{
  std::set<double> distinct;
  for (std::size_t i = 0; i < count && distinct.size() < 1000; ++i)
    distinct.insert(static_cast<double>(values[i]));
  std::ostringstream text;
  std::size_t shown = 0;
  for (double v : distinct)
  {
    text << (shown ? ", " : "") << v;
    if (++shown == 8)
      break;
  }
  if (distinct.size() > shown)
    text << " and " << (distinct.size() - shown) << " more";
  return text.str();
}
}

template <typename T>
void selectSystems(const T* values, std::size_t count, const Selection& selection, std::uint8_t* index,
                   std::vector<std::size_t>& voxelsPerSystem)
{
  const std::vector<VesselSystem> systems = selection.resultingSystems();
  if (systems.empty() || systems.size() > 255)
    throw SelectionError("needs between 1 and 255 vessel systems");
  voxelsPerSystem.assign(systems.size(), 0);
  switch (selection.mode)
  {
  case Selection::Threshold:
  {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
      n += index[i] = static_cast<double>(values[i]) >= selection.threshold ? 1 : 0;
    voxelsPerSystem[0] = n;
    break;
  }
  case Selection::Binary:
  {
    // Every voxel 0 or the one foreground value (the first non-zero value met).
    bool haveForeground = false;
    T foreground = T(0);
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
      const T v = values[i];
      if (v == T(0))
        index[i] = 0;
      else if (!haveForeground && !std::isnan(static_cast<double>(v)))
      {
        haveForeground = true;
        foreground = v;
        index[i] = 1;
        ++n;
      }
      else if (haveForeground && v == foreground)
      {
        index[i] = 1;
        ++n;
      }
      else
        throw SelectionError("is not a binary segmentation: found the values " + listValues(values, count));
    }
    voxelsPerSystem[0] = n;
    break;
  }
  case Selection::Labels:
  {
    for (std::size_t i = 0; i < count; ++i)
    {
      const double v = static_cast<double>(values[i]);
      std::uint8_t k = 0;
      for (std::size_t s = 0; s < systems.size(); ++s)
        if (v == systems[s].label)
        {
          k = static_cast<std::uint8_t>(s + 1);
          ++voxelsPerSystem[s];
          break;
        }
      index[i] = k;
    }
    break;
  }
  }
}

template RAMULUS_ANALYSIS_EXPORT void selectSystems<float>(const float*, std::size_t, const Selection&, std::uint8_t*,
                                                           std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::uint8_t>(const std::uint8_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::uint16_t>(const std::uint16_t*, std::size_t, const Selection&,
                                                                   std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::int16_t>(const std::int16_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::int32_t>(const std::int32_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<double>(const double*, std::size_t, const Selection&, std::uint8_t*,
                                                            std::vector<std::size_t>&);

namespace
{
// Connected components of the voxels of one value, found on runs: maximal
// stretches of that value along x. Runs of neighbouring rows that touch are
// joined with a union-find; with faceOnly (6 neighbours) runs must overlap,
// otherwise (26 neighbours) they may also meet at an edge or corner. Every
// voxel is read once and the work beyond that is per run, so a component
// over most of the volume costs no more than a scan of it.
class RunComponents
{
public:
  RunComponents(const unsigned char* mask, const Grid& grid, unsigned char value, bool faceOnly)
    : nx(grid.size[0]), ny(grid.size[1]), nz(grid.size[2])
  {
    const std::size_t rows = ny * nz;
    rowFirst.resize(rows + 1);
    for (std::size_t r = 0; r < rows; ++r)
    {
      rowFirst[r] = runs.size();
      const unsigned char* line = mask + r * nx;
      std::size_t x = 0;
      while (x < nx)
      {
        while (x < nx && line[x] != value)
          ++x;
        if (x == nx)
          break;
        const std::size_t begin = x;
        while (x < nx && line[x] == value)
          ++x;
        runs.push_back(Run{r, begin, x});
      }
    }
    rowFirst[rows] = runs.size();
    parent.resize(runs.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
      parent[i] = i;
    const std::size_t reach = faceOnly ? 0 : 1;
    for (std::size_t z = 0; z < nz; ++z)
      for (std::size_t y = 0; y < ny; ++y)
      {
        const std::size_t r = z * ny + y;
        if (y > 0)
          joinRows(r, r - 1, reach);
        if (z > 0)
        {
          joinRows(r, r - ny, reach);
          if (!faceOnly)
          {
            if (y > 0)
              joinRows(r, r - ny - 1, reach);
            if (y + 1 < ny)
              joinRows(r, r - ny + 1, reach);
          }
        }
      }
    // Sizes and border contact per root.
    size.assign(runs.size(), 0);
    border.assign(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
      const std::size_t root = find(i);
      size[root] += runs[i].end - runs[i].begin;
      const std::size_t y = runs[i].row % ny, z = runs[i].row / ny;
      if (runs[i].begin == 0 || runs[i].end == nx || y == 0 || z == 0 || y + 1 == ny || z + 1 == nz)
        border[root] = 1;
    }
  }

  std::size_t runCount() const { return runs.size(); }
  bool isRoot(std::size_t i) { return find(i) == i; }
  std::size_t root(std::size_t i) { return find(i); }
  std::size_t componentSize(std::size_t root) const { return size[root]; }
  bool touchesBorder(std::size_t root) const { return border[root] != 0; }
  void fill(unsigned char* mask, std::size_t i, unsigned char value) const
  {
    unsigned char* line = mask + runs[i].row * nx;
    for (std::size_t x = runs[i].begin; x < runs[i].end; ++x)
      line[x] = value;
  }

private:
  struct Run
  {
    std::size_t row, begin, end; // [begin, end) along x
  };

  std::size_t find(std::size_t i)
  {
    while (parent[i] != i)
    {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }

  void join(std::size_t a, std::size_t b)
  {
    a = find(a);
    b = find(b);
    if (a != b)
      parent[std::max(a, b)] = std::min(a, b);
  }

  // Joins the touching runs of two rows (both lists sorted along x).
  void joinRows(std::size_t r, std::size_t s, std::size_t reach)
  {
    std::size_t i = rowFirst[r], j = rowFirst[s];
    const std::size_t iEnd = rowFirst[r + 1], jEnd = rowFirst[s + 1];
    while (i < iEnd && j < jEnd)
    {
      const Run& a = runs[i];
      const Run& b = runs[j];
      if (b.begin < a.end + reach && a.begin < b.end + reach)
        join(i, j);
      if (a.end < b.end)
        ++i;
      else
        ++j;
    }
  }

  std::size_t nx, ny, nz;
  std::vector<Run> runs;
  std::vector<std::size_t> rowFirst, parent, size;
  std::vector<unsigned char> border;
};
}

void removeSmallComponents(unsigned char* mask, const Grid& grid, std::size_t minVoxels, ComponentReport& report)
{
  RunComponents components(mask, grid, 1, false);
  report.components = 0;
  std::size_t objects = 0;
  for (std::size_t i = 0; i < components.runCount(); ++i)
  {
    const std::size_t root = components.root(i);
    const std::size_t size = components.componentSize(root);
    if (size < minVoxels)
    {
      components.fill(mask, i, 0);
      if (root == i)
      {
        ++report.removedComponents;
        report.removedVoxels += size;
      }
    }
    else if (root == i)
    {
      ++report.components;
      objects += size;
    }
  }
  report.objectVoxels = objects;
}

void fillCavities(unsigned char* mask, const Grid& grid, std::size_t maxVoxels, ComponentReport& report)
{
  RunComponents background(mask, grid, 0, true);
  for (std::size_t i = 0; i < background.runCount(); ++i)
  {
    const std::size_t root = background.root(i);
    const std::size_t size = background.componentSize(root);
    if (background.touchesBorder(root) || size > maxVoxels)
      continue;
    background.fill(mask, i, 1);
    if (root == i)
    {
      ++report.filledCavities;
      report.filledVoxels += size;
      report.objectVoxels += size;
    }
  }
}
}
}
