#include "SurfaceBenchTriangleIndex.h"

#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkGenericCell.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace surfacebench
{
namespace
{
inline double dot(const double* a, const double* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Squared distance of p to the triangle (a, b, c): the closest point by the
// triangle's Voronoi regions (vertices, edges, face).
double pointTriangleSquared(const double* p, const double* t)
{
  const double* a = t;
  const double* b = t + 3;
  const double* c = t + 6;
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  double q[3];
  const auto at = [&q, p]() { return (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]); };
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0)
    return dot(ap, ap);
  const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3)
    return dot(bp, bp);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0)
  {
    const double v = d1 / (d1 - d3);
    q[0] = a[0] + v * ab[0], q[1] = a[1] + v * ab[1], q[2] = a[2] + v * ab[2];
    return at();
  }
  const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6)
    return dot(cp, cp);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0)
  {
    const double w = d2 / (d2 - d6);
    q[0] = a[0] + w * ac[0], q[1] = a[1] + w * ac[1], q[2] = a[2] + w * ac[2];
    return at();
  }
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
  {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    q[0] = b[0] + w * (c[0] - b[0]), q[1] = b[1] + w * (c[1] - b[1]), q[2] = b[2] + w * (c[2] - b[2]);
    return at();
  }
  const double denom = 1.0 / (va + vb + vc);
  const double v = vb * denom, w = vc * denom;
  q[0] = a[0] + ab[0] * v + ac[0] * w, q[1] = a[1] + ab[1] * v + ac[1] * w, q[2] = a[2] + ab[2] * v + ac[2] * w;
  return at();
}

// True for a triangle whose smallest height is a fair share of its longest
// edge (no sliver, no degenerate triangle).
bool wellShaped(const double* t)
{
  const double ab[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
  const double ac[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
  const double bc[3] = {t[6] - t[3], t[7] - t[4], t[8] - t[5]};
  const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
  const double area2 = std::sqrt(dot(n, n)); // twice the area
  const double longest = std::sqrt(std::max({dot(ab, ab), dot(ac, ac), dot(bc, bc)}));
  // height to the longest edge = area2 / longest
  return longest > 0 && area2 / longest > 1e-4 * longest;
}
} // namespace

TriangleIndex::Scratch::Scratch(const TriangleIndex& index)
  : cell(vtkSmartPointer<vtkGenericCell>::New()), seen(index.m_Triangles.size(), 0)
{
}

TriangleIndex::Scratch::~Scratch() = default;

std::unique_ptr<TriangleIndex> TriangleIndex::build(vtkPolyData* polyData)
{
  if (!polyData || polyData->GetNumberOfCells() == 0 || !polyData->GetPoints() ||
      polyData->GetNumberOfCells() >= std::numeric_limits<std::uint32_t>::max() / 2)
    return nullptr;
  std::unique_ptr<TriangleIndex> index(new TriangleIndex);
  index->m_PolyData = polyData;
  const vtkIdType cells = polyData->GetNumberOfCells();
  index->m_Triangles.resize(static_cast<std::size_t>(cells));
  double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()};
  double hi[3] = {-lo[0], -lo[1], -lo[2]};
  vtkNew<vtkIdList> ids;
  for (vtkIdType c = 0; c < cells; ++c)
  {
    if (polyData->GetCellType(c) != VTK_TRIANGLE)
      return nullptr;
    polyData->GetCellPoints(c, ids);
    if (ids->GetNumberOfIds() != 3)
      return nullptr;
    std::array<double, 9>& t = index->m_Triangles[static_cast<std::size_t>(c)];
    for (int k = 0; k < 3; ++k)
    {
      polyData->GetPoints()->GetPoint(ids->GetId(k), t.data() + 3 * k);
      for (int axis = 0; axis < 3; ++axis)
      {
        if (!std::isfinite(t[3 * k + axis]))
          return nullptr;
        lo[axis] = std::min(lo[axis], t[3 * k + axis]);
        hi[axis] = std::max(hi[axis], t[3 * k + axis]);
      }
    }
    if (!wellShaped(t.data()))
      return nullptr;
  }
  // About two triangles per occupied bin on a surface: bins of the size of
  // a few triangles' edges.
  double extent = 0, volume = 1;
  for (int axis = 0; axis < 3; ++axis)
    extent = std::max(extent, hi[axis] - lo[axis]);
  if (!(extent > 0))
    return nullptr;
  for (int axis = 0; axis < 3; ++axis)
    volume *= std::max(hi[axis] - lo[axis], extent * 1e-3);
  const double target = std::max(1.0, static_cast<double>(cells) * 2.0);
  const double bin = std::cbrt(volume / target);
  // A surface fills its box sparsely: scale so that the bins along the two
  // longest axes give about one triangle per bin there.
  double spans[3];
  for (int axis = 0; axis < 3; ++axis)
    spans[axis] = std::max(hi[axis] - lo[axis], extent * 1e-3);
  std::sort(spans, spans + 3);
  const double surfaceBin = std::sqrt(spans[1] * spans[2] / target) * 1.4;
  const double size = std::max(bin, surfaceBin);
  std::size_t total = 1;
  for (int axis = 0; axis < 3; ++axis)
  {
    const double span = hi[axis] - lo[axis];
    index->m_Bins[axis] = std::max(1, std::min(1024, static_cast<int>(std::ceil(span / size))));
    index->m_BinSize[axis] = span > 0 ? span / index->m_Bins[axis] : 1.0;
    index->m_Origin[axis] = lo[axis];
    total *= static_cast<std::size_t>(index->m_Bins[axis]);
  }
  if (total > (std::size_t(1) << 26))
    return nullptr;
  index->m_Tolerance = 1e-9 * (1.0 + std::max({std::fabs(lo[0]), std::fabs(lo[1]), std::fabs(lo[2]),
                                               std::fabs(hi[0]), std::fabs(hi[1]), std::fabs(hi[2])}));

  // Triangles into every bin their box overlaps (two passes: count, fill).
  const auto binRange = [&index](const std::array<double, 9>& t, int from[3], int to[3]) {
    for (int axis = 0; axis < 3; ++axis)
    {
      const double a = std::min({t[axis], t[3 + axis], t[6 + axis]});
      const double b = std::max({t[axis], t[3 + axis], t[6 + axis]});
      const auto clampBin = [&index, axis](double v) {
        const int i = static_cast<int>(std::floor((v - index->m_Origin[axis]) / index->m_BinSize[axis]));
        return std::max(0, std::min(index->m_Bins[axis] - 1, i));
      };
      from[axis] = clampBin(a);
      to[axis] = clampBin(b);
    }
  };
  index->m_BinStart.assign(total + 1, 0);
  for (int pass = 0; pass < 2; ++pass)
  {
    std::vector<std::uint32_t> fill;
    if (pass == 1)
    {
      for (std::size_t b = 0; b < total; ++b)
        index->m_BinStart[b + 1] += index->m_BinStart[b];
      index->m_BinTriangles.resize(index->m_BinStart[total]);
      fill.assign(index->m_BinStart.begin(), index->m_BinStart.end() - 1);
    }
    for (std::size_t c = 0; c < index->m_Triangles.size(); ++c)
    {
      int from[3], to[3];
      binRange(index->m_Triangles[c], from, to);
      for (int k = from[2]; k <= to[2]; ++k)
        for (int j = from[1]; j <= to[1]; ++j)
          for (int i = from[0]; i <= to[0]; ++i)
          {
            const std::size_t b =
              (static_cast<std::size_t>(k) * index->m_Bins[1] + static_cast<std::size_t>(j)) * index->m_Bins[0] +
              static_cast<std::size_t>(i);
            if (pass == 0)
              ++index->m_BinStart[b + 1];
            else
              index->m_BinTriangles[fill[b]++] = static_cast<std::uint32_t>(c);
          }
    }
  }
  return index;
}

double TriangleIndex::squaredDistance(const double x[3], Scratch& scratch) const
{
  if (++scratch.stamp == 0)
  {
    std::fill(scratch.seen.begin(), scratch.seen.end(), 0);
    scratch.stamp = 1;
  }
  scratch.candidates.clear();
  int centre[3];
  for (int axis = 0; axis < 3; ++axis)
  {
    const double v = std::floor((x[axis] - m_Origin[axis]) / m_BinSize[axis]);
    centre[axis] = static_cast<int>(std::max(0.0, std::min(static_cast<double>(m_Bins[axis] - 1), v)));
  }
  double best = std::numeric_limits<double>::max(); // squared
  double keep = best; // (sqrt(best) + tolerance)^2: candidates up to this
  const int maxRing = std::max({m_Bins[0], m_Bins[1], m_Bins[2]});
  for (int ring = 0; ring <= maxRing; ++ring)
  {
    int from[3], to[3];
    bool any = false;
    for (int axis = 0; axis < 3; ++axis)
    {
      from[axis] = std::max(0, centre[axis] - ring);
      to[axis] = std::min(m_Bins[axis] - 1, centre[axis] + ring);
    }
    for (int k = from[2]; k <= to[2]; ++k)
      for (int j = from[1]; j <= to[1]; ++j)
      {
        const bool shellKJ = k == centre[2] - ring || k == centre[2] + ring || j == centre[1] - ring ||
                             j == centre[1] + ring;
        for (int i = from[0]; i <= to[0]; ++i)
        {
          // Only the bins of this ring's shell.
          if (!shellKJ && i != centre[0] - ring && i != centre[0] + ring)
            continue;
          any = true;
          const std::size_t b =
            (static_cast<std::size_t>(k) * m_Bins[1] + static_cast<std::size_t>(j)) * m_Bins[0] + static_cast<std::size_t>(i);
          for (std::uint32_t n = m_BinStart[b]; n < m_BinStart[b + 1]; ++n)
          {
            const std::uint32_t t = m_BinTriangles[n];
            if (scratch.seen[t] == scratch.stamp)
              continue;
            scratch.seen[t] = scratch.stamp;
            const double d2 = pointTriangleSquared(x, m_Triangles[t].data());
            if (d2 <= keep)
            {
              scratch.candidates.emplace_back(d2, t);
              if (d2 < best)
              {
                best = d2;
                const double reach = std::sqrt(best) + m_Tolerance;
                keep = reach * reach;
              }
            }
          }
        }
      }
    if (!any && ring > 0)
      break;
    // Every bin outside this ring's box is farther than the box's faces
    // that are not on the grid's border.
    double bound = std::numeric_limits<double>::max();
    for (int axis = 0; axis < 3; ++axis)
    {
      if (centre[axis] - ring > 0)
        bound = std::min(bound, std::max(0.0, x[axis] - (m_Origin[axis] + (centre[axis] - ring) * m_BinSize[axis])));
      if (centre[axis] + ring < m_Bins[axis] - 1)
        bound = std::min(bound,
                         std::max(0.0, m_Origin[axis] + (centre[axis] + ring + 1) * m_BinSize[axis] - x[axis]));
    }
    if (best < std::numeric_limits<double>::max() && bound > std::sqrt(best) + m_Tolerance)
      break;
  }

  // The candidates within the tolerance of the smallest, measured as
  // vtkCellLocator measures them.
  double minimum = std::numeric_limits<double>::max();
  const double limit = std::sqrt(best) + m_Tolerance;
  double closest[3], pcoords[3], weights[3];
  int subId = 0;
  for (const auto& candidate : scratch.candidates)
  {
    if (std::sqrt(candidate.first) > limit)
      continue;
    m_PolyData->GetCell(candidate.second, scratch.cell);
    double dist2 = 0;
    const int status = scratch.cell->EvaluatePosition(x, closest, subId, pcoords, dist2, weights);
    if (status != -1 && dist2 < minimum)
      minimum = dist2;
  }
  return minimum;
}

} // namespace surfacebench
