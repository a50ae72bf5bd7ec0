#include "territory/TissueElement.h"

TissueElement::~TissueElement() {}

Vector3<float>& TissueElement::getPosition()
{
  return position;
}

void TissueElement::setPosition(const float& x, const float& y, const float& z)
{
  position.x = x;
  position.y = y;
  position.z = z;
}

void TissueElement::setPosition(const Vector3<float>& position)
{
  this->position = position;
}

float TissueElement::getDistance() const
{
  return distance;
}

void TissueElement::setDistance(const float& distance)
{
  this->distance = distance;
}

unsigned short TissueElement::getVesselID() const
{
  return vesselId;
}

void TissueElement::setVesselID(const unsigned short& vesselId)
{
  this->vesselId = vesselId;
}

unsigned char TissueElement::getTissueValue() const
{
  return tissueValue;
}

void TissueElement::setTissueValue(const unsigned char& tissueValue)
{
  this->tissueValue = tissueValue;
}
