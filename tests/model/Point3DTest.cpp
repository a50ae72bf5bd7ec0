#include "model/Point3D.h"
#include "model/Vector3.h"

#include <gtest/gtest.h>

namespace
{
// A subclass whose y getter lies: the comparison must see it.
class ShiftedY : public Point3D
{
public:
  using Point3D::Point3D;
  short getY() const override { return static_cast<short>(y + 1); }
};
} // namespace

TEST(Point3D, EqualsWhenAllThreeComponentsAreEqual)
{
  EXPECT_TRUE(Point3D(1, 2, 3) == Point3D(1, 2, 3));
  EXPECT_FALSE(Point3D(1, 2, 3) == Point3D(1, 2, 4));
  EXPECT_FALSE(Point3D(0, 2, 3) == Point3D(1, 2, 3));
  EXPECT_TRUE(Point3D() == Point3D(0, 0, 0));
}

TEST(Point3D, ComparesThroughTheVirtualGetters)
{
  ShiftedY shifted(1, 2, 3);
  EXPECT_TRUE(Point3D(1, 3, 3) == shifted);
  EXPECT_FALSE(Point3D(1, 2, 3) == shifted);
}

TEST(Point3D, SettersStoreAndCopiesAreIndependent)
{
  Point3D p;
  p.setXYZ(-4, 5, 32767);
  Point3D q(p);
  q.setX(7);
  q.setY(-8);
  q.setZ(-32768);
  EXPECT_EQ(-4, p.getX());
  EXPECT_EQ(5, p.getY());
  EXPECT_EQ(32767, p.getZ());
  EXPECT_EQ(7, q.getX());
  EXPECT_EQ(-8, q.getY());
  EXPECT_EQ(-32768, q.getZ());
  p = q;
  EXPECT_TRUE(p == q);
}

TEST(Vector3, EqualityIsExactPerComponent)
{
  EXPECT_TRUE(Vector3<float>(1.0f, 2.0f, 3.0f) == Vector3<float>(1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(Vector3<float>(1.0f, 2.0f, 3.0f) == Vector3<float>(1.0f, 2.0f, 3.0000002f));
  EXPECT_TRUE(Vector3<short>(1, -2, 3) == Vector3<short>(1, -2, 3));
  EXPECT_EQ(Vector3<float>(0, 0, 0), Vector3<float>());
}
