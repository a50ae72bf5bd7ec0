#ifndef RAMULUS_SKELETON_EULERCHARACTERISTICEVALUATOR_H
#define RAMULUS_SKELETON_EULERCHARACTERISTICEVALUATOR_H

// Whether deleting the centre voxel would change the Euler characteristic of
// its neighbourhood. Virtual operations, in this order: destructor,
// changesEulerCharacteristic.

class EulerCharacteristicEvaluator
{
public:
  virtual ~EulerCharacteristicEvaluator() {}
  virtual bool changesEulerCharacteristic(const unsigned char* neighbourhood) = 0;
};

#endif
