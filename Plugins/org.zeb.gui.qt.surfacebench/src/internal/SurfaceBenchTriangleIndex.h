#ifndef SURFACEBENCH_TRIANGLEINDEX_H
#define SURFACEBENCH_TRIANGLEINDEX_H

// A read-only search structure over the triangles of a surface for
// closest-point queries from many threads at once.
//
// The triangles are binned in a uniform grid. A query visits the bins ring
// by ring around the query's bin and measures each triangle met with a fast
// point-triangle distance, until no unvisited bin can hold a closer
// triangle. The triangles whose distance lies within a rounding tolerance of
// the smallest are then measured again with the cell's own
// vtkCell::EvaluatePosition, exactly as vtkCellLocator::FindClosestPoint
// measures its candidates, and the smallest of those values is the answer:
// the same squared distance that vtkCellLocator::FindClosestPoint returns.
//
// Built only for surfaces whose cells are all well-shaped triangles (build
// returns null otherwise, and the caller uses vtkCellLocator): for very thin
// triangles the cell's own measure can deviate from the true distance by
// more than the tolerance.

#include <vtkSmartPointer.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class vtkGenericCell;
class vtkPolyData;

namespace surfacebench
{

class TriangleIndex
{
public:
  /// Per-thread working memory of the queries.
  class Scratch
  {
  public:
    explicit Scratch(const TriangleIndex& index);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

  private:
    friend class TriangleIndex;
    vtkSmartPointer<vtkGenericCell> cell;
    std::vector<std::uint32_t> seen;
    std::uint32_t stamp = 0;
    std::vector<std::pair<double, std::uint32_t>> candidates;
  };

  /// Null when the polygon data is empty or holds other cells than
  /// well-shaped triangles. The polygon data must stay unchanged while the
  /// index is used; its cells must have been built (BuildCells).
  static std::unique_ptr<TriangleIndex> build(vtkPolyData* polyData);

  /// The squared distance of x to the surface, as vtkCellLocator gives it.
  /// Thread-safe with one Scratch per thread.
  double squaredDistance(const double x[3], Scratch& scratch) const;

private:
  TriangleIndex() = default;

  vtkPolyData* m_PolyData = nullptr;
  std::vector<std::array<double, 9>> m_Triangles; // vertex coordinates
  double m_Origin[3] = {0, 0, 0};
  double m_BinSize[3] = {1, 1, 1};
  int m_Bins[3] = {1, 1, 1};
  std::vector<std::uint32_t> m_BinStart; // CSR: triangles of bin b are m_BinTriangles[m_BinStart[b]..m_BinStart[b+1])
  std::vector<std::uint32_t> m_BinTriangles;
  double m_Tolerance = 0; // length
};

} // namespace surfacebench

#endif
