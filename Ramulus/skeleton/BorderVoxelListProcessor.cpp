#include "skeleton/BorderVoxelListProcessor.h"

#include "skeleton/SelleSimplePointEvaluator.h"

#include <cstdlib>
#include <iostream>

BorderVoxelListProcessor::BorderVoxelListProcessor(VolumeAccessor<unsigned char>* volume_,
                                                   VolumeAccessor<float>* distanceField_)
    : volume(volume_), distanceField(distanceField_), simplePointEvaluator(nullptr), deletedCount(0)
{
  if (volume == nullptr || distanceField == nullptr)
  {
    // ISO 8859-1: the u umlaut is the single byte FC.
    std::cout << "BorderVoxelListProcessor::Konstruktor: ein Parameter wurde mit Wert Null \xFC"
                 "bergeben!"
              << std::endl;
    std::exit(1);
  }
  simplePointEvaluator = new SelleSimplePointEvaluator();
}

BorderVoxelListProcessor::~BorderVoxelListProcessor() { delete simplePointEvaluator; }

void BorderVoxelListProcessor::setSimplePointEvaluator(SimplePointEvaluator* evaluator)
{
  simplePointEvaluator = evaluator;
}

SimplePointEvaluator* BorderVoxelListProcessor::getSimplePointEvaluator() { return simplePointEvaluator; }

VolumeAccessor<unsigned char>* BorderVoxelListProcessor::getVolume() { return volume; }

VolumeAccessor<float>* BorderVoxelListProcessor::getDistanceField() { return distanceField; }

std::int32_t BorderVoxelListProcessor::getDeletedCount() { return deletedCount; }
