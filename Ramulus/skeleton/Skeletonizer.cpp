#include "skeleton/Skeletonizer.h"

#include "model/Point3D.h"

#include "Utilities/IpFunc/zorvIpFunc.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{

// The distance field is written only at object voxels (every voxel a border
// layer reaches). Vessels fill a few percent of an image, so with the small
// pages of the system only the pages around them are ever touched: a huge
// page would zero 2 MB (and keep them resident) for every few rows that hold
// a vessel, and first touch of fresh memory is the dearest part of writing
// the field. Asks for small pages (a hint only, where the system offers it).
void adviseSmallPages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_NOHUGEPAGE)
  const std::uintptr_t page = 4096;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_NOHUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

} // namespace

Skeletonizer::Skeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst, bool withoutDistanceField_)
    : borderVoxelListProcessor(nullptr), volume(nullptr), distanceField(nullptr),
      withoutDistanceField(withoutDistanceField_)
{
  if (inputImage == nullptr)
  {
    // UTF-8: the u umlaut is the two bytes C3 BC.
    std::cout << "Skeletonizer::Skeletonizer(zorvIpPicDescriptor*, BordeVoxelListProcessor*) fehlgeschlagen: NULL "
                 "\xC3\xBC"
                 "bergeben!"
              << std::endl;
    std::exit(1);
  }
  if (inputImage->dim != 3)
  {
    std::cout << "Sorry, only 3D-Volumes are supported!" << std::endl;
    std::exit(1);
  }
  // Voxel records hold 16-bit coordinates: a longer axis would wrap them.
  if (inputImage->n[0] > MaximumVolumeExtent || inputImage->n[1] > MaximumVolumeExtent ||
      inputImage->n[2] > MaximumVolumeExtent)
  {
    std::cout << "Sorry, only volumes of at most 32767 voxels per axis are supported!" << std::endl;
    std::exit(1);
  }
  zorvIpPicDescriptor* volumePic = convertVolume(inputImage, ZORV_PIC_UNSIGNED_INT, 8);

  if (!withoutDistanceField && volumePic != nullptr)
  {
    zorvIpPicDescriptor* field = zorvIpPicNew();
    if (field == nullptr)
    {
      std::cout << "Skeletonizer::Skeletonizer(...): no memory for the distance field!" << std::endl;
      std::exit(1);
    }
    field->type = ZORV_PIC_FLOAT;
    field->bitsPerElement = 32;
    field->dim = volumePic->dim;
    field->n[0] = volumePic->n[0];
    field->n[1] = volumePic->n[1];
    field->n[2] = volumePic->n[2];
    // Zero-filled, elements x 4 bytes; refuses sizes beyond 32 bits instead
    // of allocating a wrapped size.
    if (!_zorvIpPicAllocData(field, 1))
    {
      zorvIpPicFree(field);
      std::cout << "Skeletonizer::Skeletonizer(...): no memory for the distance field!" << std::endl;
      std::exit(1);
    }
    adviseSmallPages(field->data, std::size_t(_zorvIpPicElements(field)) * 4);
    distanceField = new VolumeAccessor<float>(field, 0.0f, false);
  }
  else
    distanceField = new VolumeAccessor<float>();

  volume = new VolumeAccessor<unsigned char>(volumePic, 0, false);
  borderVoxelListProcessor = new OrderedBorderVoxelListProcessor(volume, distanceField, manyNeighboursFirst);
}

Skeletonizer::~Skeletonizer()
{
  delete borderVoxelListProcessor;
  // An accessor that owns its image frees it itself when deleted; the ones
  // made here own none, so both images stay with the caller.
  delete volume;
  delete distanceField;
}

zorvIpPicDescriptor* Skeletonizer::convertVolume(zorvIpPicDescriptor* pic, zorvIpPicType_t type,
                                                 unsigned int bitsPerElement)
{
  if (pic == nullptr)
    return nullptr;
  if (pic->type == type && pic->bitsPerElement == bitsPerElement)
    return pic;
  zorvIpPicDescriptor* converted = zorvIpFuncConvert(pic, type, bitsPerElement);
  if (converted != nullptr)
    zorvIpPicFree(pic);
  return converted;
}

void Skeletonizer::setBorderVoxelListProcessor(BorderVoxelListProcessor* processor)
{
  if (processor == borderVoxelListProcessor)
    return;
  delete borderVoxelListProcessor;
  borderVoxelListProcessor = processor;
}

zorvIpPicDescriptor* Skeletonizer::getVolumePic() { return volume->getPic(); }

zorvIpPicDescriptor* Skeletonizer::getDistanceFieldPic() { return distanceField->getPic(); }

VolumeAccessor<unsigned char>* Skeletonizer::getVolume() { return volume; }

VolumeAccessor<float>* Skeletonizer::getDistanceField() { return distanceField; }

BorderVoxelListProcessor* Skeletonizer::getBorderVoxelListProcessor() { return borderVoxelListProcessor; }

void Skeletonizer::setVolumeVoxelSizeX(float size)
{
  volume->setVoxelSizeX(size);
  distanceField->setVoxelSizeX(size);
}

void Skeletonizer::setVolumeVoxelSizeY(float size)
{
  volume->setVoxelSizeY(size);
  distanceField->setVoxelSizeY(size);
}

void Skeletonizer::setVolumeVoxelSizeZ(float size)
{
  volume->setVoxelSizeZ(size);
  distanceField->setVoxelSizeZ(size);
}
