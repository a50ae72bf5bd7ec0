#ifndef RAMULUS_MODEL_TREEFORWARD_H
#define RAMULUS_MODEL_TREEFORWARD_H

/// \file
/// Forward declarations of the tree templates (see model/TreeTemplates.h).

template <class T> class Node;
template <class T> class LinkedNode;
template <class T> class Tree;
template <class T> class LinkedTree;
template <class T> class TreeListener;
template <class T> class Iterator;
template <class T> class TreeIterator;
template <class T> class ArbitraryTreeIterator;
template <class T> class AbstractLinkedTreeIterator;
template <class T> class PreorderTreeIterator;
template <class T> class InorderTreeIterator;
template <class T> class PostorderTreeIterator;
template <class T> class LevelorderTreeIterator;
template <class T> class LeafTreeIterator;
template <class T> class ChildTreeIterator;
template <class T> class RootTreeIterator;
template <class T> class WalkTreeIterator;

#endif
