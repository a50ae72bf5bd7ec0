#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_TREELISTENER_H
#define RAMULUS_MODEL_TREELISTENER_H

/// \file
/// \class TreeListener
/// Told after edits of a tree: setRoot and the editing operations of the
/// iterators. The tree stores listeners by pointer and never owns them. The
/// iterator passed to treeChanged belongs to the notifying code and is valid
/// only during the call: a listener must neither keep nor delete it.
template <class T>
class TreeListener
{
public:
  virtual ~TreeListener() {}
  /// Called after an edit, with an iterator at the edited place.
  virtual void treeChanged(TreeIterator<T>* it) = 0;
};

#endif
