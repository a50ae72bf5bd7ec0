#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_NOSUCHELEMENTEXCEPTION_H
#define RAMULUS_MODEL_NOSUCHELEMENTEXCEPTION_H

/// \file
/// Thrown by value by next() past the end of an iteration and by goChild and
/// goParent of a walk that has no node.
class NoSuchElementException
{
};

#endif
