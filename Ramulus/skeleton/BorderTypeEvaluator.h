#ifndef RAMULUS_SKELETON_BORDERTYPEEVALUATOR_H
#define RAMULUS_SKELETON_BORDERTYPEEVALUATOR_H

// The six border-direction tests with which the ordered border voxel
// processor orders deletions: test d says whether the voxel lies on the
// object's border facing direction d. Virtual operations, in this order:
// destructor, isZPlusBorder, isZMinusBorder, isXPlusBorder, isXMinusBorder,
// isYPlusBorder, isYMinusBorder.

class BorderTypeEvaluator
{
public:
  virtual ~BorderTypeEvaluator() {}
  virtual bool isZPlusBorder(const unsigned char* neighbourhood) = 0;
  virtual bool isZMinusBorder(const unsigned char* neighbourhood) = 0;
  virtual bool isXPlusBorder(const unsigned char* neighbourhood) = 0;
  virtual bool isXMinusBorder(const unsigned char* neighbourhood) = 0;
  virtual bool isYPlusBorder(const unsigned char* neighbourhood) = 0;
  virtual bool isYMinusBorder(const unsigned char* neighbourhood) = 0;
};

#endif
