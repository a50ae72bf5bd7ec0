#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ILLEGALARGUMENTEXCEPTION_H
#define RAMULUS_MODEL_ILLEGALARGUMENTEXCEPTION_H

/// \file
/// Thrown as a pointer to a new object (the catcher deletes it) when a walk
/// iterator is asked for an inner iterator of a kind it cannot walk with
/// (inorder, leaf or none).
class IllegalArgumentException
{
};

#endif
