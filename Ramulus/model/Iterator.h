#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ITERATOR_H
#define RAMULUS_MODEL_ITERATOR_H

/// \file
/// \class Iterator
/// The plain iterator interface: destructor, hasNext, next, remove.
template <class T>
class Iterator
{
public:
  virtual ~Iterator() {}
  virtual bool hasNext() = 0; ///< Whether next() has a node to move to.
  /// Throws NoSuchElementException when there is no next node.
  virtual T next() = 0;
  virtual bool remove() = 0; ///< Removes the current node (see the implementation).
};

#endif
