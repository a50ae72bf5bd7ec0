#include "model/ar.h"

std::map<void*, int> arBase::counter;

arBase& arBase::operator=(const arBase&)
{
  return *this;
}
