#include "extraction/VectorAdjacencyMatrix.h"

#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

std::size_t VectorAdjacencyMatrix::VoxelHash::operator()(const Vector3<short>& v) const
{
  const short components[3] = {v.x, v.y, v.z};
  std::size_t h = 0;
  for (short c : components)
  {
    const unsigned short u = static_cast<unsigned short>(c);
    const signed char bytes[2] = {static_cast<signed char>(u & 0xFF), static_cast<signed char>(u >> 8)};
    for (signed char b : bytes)
      h = (2 * h) ^ static_cast<std::size_t>(static_cast<long>(b));
  }
  return h;
}

VectorAdjacencyMatrix::VectorAdjacencyMatrix(ShortVectorList* theNodeList)
  : size(static_cast<unsigned short>(theNodeList->size())), values(nullptr), nodeList(theNodeList)
{
  // Node indices are 16 bits wide and 65535 marks "not in the list": a longer
  // list would wrap its indices and silently mix up nodes.
  if (theNodeList->size() > 65535)
  {
    std::cout << "ERror in VectorAdjacencyMatrix::VectorAdjacencyMatrix(ShortVectorList* theNodeList): "
              << theNodeList->size() << " nodes, more than 65535 could not be inserted!" << std::endl;
    exit(1);
  }
  const std::size_t n = size;
  values = new int[n * n]();
  indexMap.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    const Vector3<short>& v = (*nodeList)[i];
    if (!indexMap.insert(std::make_pair(v, static_cast<unsigned short>(i))).second)
    {
      std::cout << "ERror in VectorAdjacencyMatrix::VectorAdjacencyMatrix(ShortVectorList* theNodeList): vector "
                << "(" << v.x << "," << v.y << "," << v.z << ")"
                << " could not be inserted!" << std::endl;
      exit(1);
    }
  }
}

VectorAdjacencyMatrix::~VectorAdjacencyMatrix() { delete[] values; }

void VectorAdjacencyMatrix::setValueAt(const Vector3<short>& rowVoxel, const Vector3<short>& columnVoxel, int value)
{
  setValueAt(getIndex(rowVoxel), getIndex(columnVoxel), value);
}

void VectorAdjacencyMatrix::setValueAt(unsigned short row, unsigned short column, int value)
{
  if (row >= size || column >= size)
    return;
  values[static_cast<std::size_t>(row) * size + column] = value;
}

int VectorAdjacencyMatrix::getValueAt(const Vector3<short>& rowVoxel, const Vector3<short>& columnVoxel)
{
  return getValueAt(getIndex(rowVoxel), getIndex(columnVoxel));
}

int VectorAdjacencyMatrix::getValueAt(unsigned short row, unsigned short column)
{
  if (row >= size || column >= size)
  {
    std::cout << "Error in VectorAdjacencyMatrix::getValueAt(...): incorrect row or column value!" << std::endl;
    return 2147483647;
  }
  return values[static_cast<std::size_t>(row) * size + column];
}

unsigned short VectorAdjacencyMatrix::getIndex(const Vector3<short>& voxel)
{
  std::unordered_map<Vector3<short>, unsigned short, VoxelHash>::const_iterator it = indexMap.find(voxel);
  return it == indexMap.end() ? static_cast<unsigned short>(65535) : it->second;
}

Vector3<short> VectorAdjacencyMatrix::getVector(unsigned short index) { return (*nodeList)[index]; }

unsigned short VectorAdjacencyMatrix::getSize() { return size; }

bool VectorAdjacencyMatrix::isConnected()
{
  const unsigned short n = size;
  if (n == 0)
    return true;
  // Depth-first search from node 0 with an explicit stack of (node, next
  // column to look at); it marks the nodes in the same order as the obvious
  // recursion but needs no call stack proportional to the cluster size.
  std::vector<bool> marked(n, false);
  std::vector<std::pair<unsigned short, unsigned int> > stack;
  marked[0] = true;
  unsigned int markedCount = 1;
  stack.push_back(std::make_pair(static_cast<unsigned short>(0), 0u));
  while (!stack.empty())
  {
    const unsigned short v = stack.back().first;
    unsigned int w = stack.back().second;
    while (w < n && (marked[w] || getValueAt(v, static_cast<unsigned short>(w)) <= 0))
      ++w;
    if (w >= n)
    {
      stack.pop_back();
      continue;
    }
    stack.back().second = w + 1;
    marked[w] = true;
    ++markedCount;
    stack.push_back(std::make_pair(static_cast<unsigned short>(w), 0u));
  }
  return markedCount == n;
}
