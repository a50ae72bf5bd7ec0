#ifndef RAMULUS_APP_FLATTREE_H
#define RAMULUS_APP_FLATTREE_H

#include "ImageGeometry.h"

#include <array>
#include <string>
#include <vector>

// A vessel forest laid out flat for the file writers: tree by tree, vessels
// in preorder (parents before children), each with its tree index and its
// centre-line samples in physical space. Built once from the library's trees,
// so every writer sees the same numbers. A vessel with a cyclic id closes a
// cycle from its last sample to sample cyclicElement of vessel cyclicId.
struct FlatSample
{
  std::array<double, 3> position; // millimetres, physical (image origin and direction applied)
  double diameter;                // millimetres: 2 x the distance-map radius for analysed trees
  double libraryDiameter = 0.0;   // millimetres: the library extractor's diameter (0 when unknown)
};

struct FlatVessel
{
  int id = -1;
  int parentId = -1; // -1 for the root vessel
  int cyclicId = -1;
  int segment = 0; // the segment map's label the vessel was annotated with, 0 for none
  int type = 2;
  int resectionStatus = 1;
  int tree = 0;           // index of its tree in the forest
  int cyclicElement = -1; // the sample of vessel cyclicId where this vessel's cycle closes
  std::vector<FlatSample> samples;

  double length() const;
  double straightLength() const; // first to last sample
  double tortuosity() const;     // length / straight length; 1 for a vessel without extent
  double meanLibraryDiameter() const;
  double meanDiameter() const;
  double minDiameter() const;
  double maxDiameter() const;
};

struct FlatTree
{
  std::vector<FlatVessel> vessels; // tree by tree, each in preorder

  int branchingCount() const; // vessels with two or more children
  double totalLength() const;
  // Index of the vessel with this id, or -1.
  int indexOf(int id) const;
};

// The writers. Each writes the complete file to `path` (the caller takes care
// of temporary names) and throws UserError when the file cannot be written.
namespace FlatTreeWriters
{
void writeCsv(const FlatTree& tree, const std::string& path);
void writeSwc(const FlatTree& tree, const std::string& path, const std::string& source);
void writeGraphMl(const FlatTree& tree, const std::string& path);
void writeVtp(const FlatTree& tree, const std::string& path);
}

#endif
