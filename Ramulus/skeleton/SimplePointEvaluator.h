#ifndef RAMULUS_SKELETON_SIMPLEPOINTEVALUATOR_H
#define RAMULUS_SKELETON_SIMPLEPOINTEVALUATOR_H

/// \file
/// \class SimplePointEvaluator
/// Decides from the 26 neighbour values of a voxel (numbering in
/// Neighbourhood.h) whether thinning may delete it: its deletion keeps the
/// topology and does not shorten a line at its end. Virtual operations, in
/// this order: destructor, isSimple.

class SimplePointEvaluator
{
public:
  virtual ~SimplePointEvaluator() {}
  /// Whether thinning may delete the voxel with these 26 neighbour values.
  virtual bool isSimple(const unsigned char* neighbourhood) = 0;
};

#endif
