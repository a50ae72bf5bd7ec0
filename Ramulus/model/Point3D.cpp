#include "model/Point3D.h"

Point3D::Point3D() : x(0), y(0), z(0) {}

Point3D::Point3D(short x_, short y_, short z_) : x(x_), y(y_), z(z_) {}

Point3D::Point3D(const Point3D& other) : x(other.x), y(other.y), z(other.z) {}

Point3D& Point3D::operator=(const Point3D& other)
{
  x = other.x;
  y = other.y;
  z = other.z;
  return *this;
}

Point3D::~Point3D() {}

void Point3D::setXYZ(short x_, short y_, short z_)
{
  x = x_;
  y = y_;
  z = z_;
}

void Point3D::setX(short v) { x = v; }
short Point3D::getX() const { return x; }
void Point3D::setY(short v) { y = v; }
short Point3D::getY() const { return y; }
void Point3D::setZ(short v) { z = v; }
short Point3D::getZ() const { return z; }

bool Point3D::operator==(const Point3D& other) const
{
  if (other.getX() != getX())
    return false;
  if (other.getY() != getY())
    return false;
  return other.getZ() == getZ();
}
