#ifndef RAMULUS_TESTS_EXTRACTION_SKELETONFIXTURE_H
#define RAMULUS_TESTS_EXTRACTION_SKELETONFIXTURE_H

// A small hand-made skeleton for the extraction tests: an unsigned 8-bit
// skeleton volume (1 at skeleton voxels), a float distance field and the
// matching DistancePoint3D records, all owned by the fixture.

#include "descriptor/zorvIpPicDescriptor.h"
#include "model/Vector3.h"
#include "skeleton/BorderVoxelHashMap.h"
#include "skeleton/DistancePoint3D.h"
#include "support/Pics.h"
#include "volume/VolumeAccessor.h"

#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>

class TestSkeleton
{
public:
  TestSkeleton(unsigned nx, unsigned ny, unsigned nz)
    : skeleton(new VolumeAccessor<unsigned char>(support::newPic(nx, ny, nz, ZORV_PIC_UNSIGNED_INT, 8), 0, true)),
      distances(new VolumeAccessor<float>(support::newPic(nx, ny, nz, ZORV_PIC_FLOAT, 32), 0.0f, true))
  {
  }
  ~TestSkeleton()
  {
    for (DistancePoint3D* p : points)
      delete p;
  }

  // Makes (x, y, z) a skeleton voxel with the given distance to the border.
  void set(int x, int y, int z, float distance = 1.0f)
  {
    const short sx = static_cast<short>(x), sy = static_cast<short>(y), sz = static_cast<short>(z);
    skeleton->setVoxel(sx, sy, sz, 1);
    distances->setVoxel(sx, sy, sz, distance);
    points.push_back(new DistancePoint3D(sx, sy, sz, distance, 0.0f, 0.0f));
  }
  void set(const Vector3<short>& v, float distance = 1.0f) { set(v.x, v.y, v.z, distance); }

  unsigned char at(int x, int y, int z) const
  {
    return skeleton->getVoxel(static_cast<short>(x), static_cast<short>(y), static_cast<short>(z));
  }
  unsigned char at(const Vector3<short>& v) const { return at(v.x, v.y, v.z); }

  VolumeAccessor<unsigned char>* volume() { return skeleton.get(); }
  VolumeAccessor<float>* field() { return distances.get(); }
  std::list<DistancePoint3D*>* records() { return &points; }
  // The records as a map, as getTree builds it (owned by the fixture).
  BorderVoxelHashMap* map()
  {
    recordMap.reset(new BorderVoxelHashMap());
    for (DistancePoint3D* p : points)
      recordMap->insert(p);
    return recordMap.get();
  }

private:
  std::unique_ptr<VolumeAccessor<unsigned char> > skeleton;
  std::unique_ptr<VolumeAccessor<float> > distances;
  std::list<DistancePoint3D*> points;
  std::unique_ptr<BorderVoxelHashMap> recordMap;
};

#endif
