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
  : size(static_cast<unsigned short>(theNodeList->size())), nodeList(theNodeList)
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
  rows.resize(n);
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

VectorAdjacencyMatrix::~VectorAdjacencyMatrix() {}

void VectorAdjacencyMatrix::setValueAt(const Vector3<short>& rowVoxel, const Vector3<short>& columnVoxel, int value)
{
  setValueAt(getIndex(rowVoxel), getIndex(columnVoxel), value);
}

void VectorAdjacencyMatrix::setValueAt(unsigned short row, unsigned short column, int value)
{
  if (row >= size || column >= size)
    return;
  Row& r = rows[row];
  for (std::size_t k = 0; k < r.size(); ++k)
  {
    if (r[k].first != column)
      continue;
    if (value != 0)
    {
      r[k].second = value;
    }
    else
    {
      r[k] = r.back();
      r.pop_back();
    }
    return;
  }
  if (value != 0)
    r.push_back(std::make_pair(column, value));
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
  for (const std::pair<unsigned short, int>& entry : rows[row])
    if (entry.first == column)
      return entry.second;
  return 0;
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
  // Depth-first search from node 0 with an explicit stack, so the call stack
  // does not grow with the cluster.
  std::vector<bool> marked(n, false);
  std::vector<unsigned short> stack(1, 0);
  marked[0] = true;
  unsigned int markedCount = 1;
  while (!stack.empty())
  {
    const unsigned short v = stack.back();
    stack.pop_back();
    for (const std::pair<unsigned short, int>& entry : rows[v])
    {
      if (entry.second <= 0 || marked[entry.first])
        continue;
      marked[entry.first] = true;
      ++markedCount;
      stack.push_back(entry.first);
    }
  }
  return markedCount == n;
}
