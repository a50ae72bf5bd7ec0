#ifndef RAMULUS_EXTRACTION_VECTORADJACENCYMATRIX_H
#define RAMULUS_EXTRACTION_VECTORADJACENCYMATRIX_H

// An n x n matrix of 32-bit edge values over the voxels of a branching
// cluster. Node i is the voxel at position i of the node list; every entry is
// 0 after construction. An index map finds the node index of a voxel; 65535
// means "not in the list", so a matrix holds at most 65535 nodes.
//
// Storage is by rows of the non-zero entries only: a skeleton voxel touches
// at most 26 others, so a cluster of n voxels holds O(n) entries, and a large
// branching region (the surface a cavity in a segmentation thins to) costs
// O(n) memory instead of n * n, and isConnected O(n + entries) instead of
// n * n reads. The answers are those of the full matrix.
//
// Ownership: the matrix owns its values and its index map, not the node list,
// which must outlive it (the BranchingCluster owns both).
//
// Failures: a node list holding a voxel twice (or more than 65535 voxels)
// writes a line to std::cout and ends the process with exit(1); reading a
// value outside the matrix writes a line to std::cout and answers 2147483647.

#include "extraction/ShortVectorList.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class VectorAdjacencyMatrix
{
public:
  explicit VectorAdjacencyMatrix(ShortVectorList* theNodeList);
  virtual ~VectorAdjacencyMatrix();

  virtual void setValueAt(const Vector3<short>& rowVoxel, const Vector3<short>& columnVoxel, int value);
  // Does nothing when row or column is not below n.
  virtual void setValueAt(unsigned short row, unsigned short column, int value);
  virtual int getValueAt(const Vector3<short>& rowVoxel, const Vector3<short>& columnVoxel);
  virtual int getValueAt(unsigned short row, unsigned short column);
  // Node index of the voxel, or 65535 when it is not in the list.
  virtual unsigned short getIndex(const Vector3<short>& voxel);
  // The voxel of node index (which must be below n).
  virtual Vector3<short> getVector(unsigned short index);
  virtual unsigned short getSize();
  // Whether every node is reachable from node 0 over entries greater than 0
  // (depth-first, with an explicit stack; true for an empty matrix).
  virtual bool isConnected();

  // The non-zero entries (column, value) of a row below n, in no particular
  // order: the neighbour lists the cluster's graph searches walk.
  typedef std::vector<std::pair<unsigned short, int> > Row;
  const Row& getRow(unsigned short row) const { return rows[row]; }

  // Hash of a voxel over the six bytes of its components in memory order.
  struct VoxelHash
  {
    std::size_t operator()(const Vector3<short>& v) const;
  };

private:
  VectorAdjacencyMatrix(const VectorAdjacencyMatrix&) = delete;
  VectorAdjacencyMatrix& operator=(const VectorAdjacencyMatrix&) = delete;

  unsigned short size;
  std::vector<Row> rows;
  ShortVectorList* nodeList;
  std::unordered_map<Vector3<short>, unsigned short, VoxelHash> indexMap;
};

#endif
