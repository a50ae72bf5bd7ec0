#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ARBITRARYTREEITERATOR_H
#define RAMULUS_MODEL_ARBITRARYTREEITERATOR_H

/// \file
/// \class ArbitraryTreeIterator
/// A tree iterator that can also be moved by hand (slots 29 and 30). Its only
/// implementation is WalkTreeIterator, which is always handed out and held
/// through this base.
template <class T>
class ArbitraryTreeIterator : public TreeIterator<T>
{
public:
  virtual bool goChild(int index) = 0; ///< Moves to the child at index.
  virtual bool goParent() = 0;         ///< Moves to the parent.
};

#endif
