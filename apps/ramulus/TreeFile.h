#ifndef RAMULUS_APP_TREEFILE_H
#define RAMULUS_APP_TREEFILE_H

#include "ImageGeometry.h"

#include <Ramulus/Ramulus.h>

#include <string>
#include <vector>

// Vessel trees on disk in the library's text format ("QUNO-ZEB 2000 Tree").
//
// The library's reader trusts its input; this class checks what a user's file
// may get wrong (missing file, other header, text cut short, no root) and
// reports it as a UserError.
//
// Next to a tree written by `ramulus analyze` lies `<tree>.geometry`: the
// geometry of the segmentation the tree came from. Tree positions are
// millimetres along that image's axes (voxel index times spacing); the
// sidecar lets later commands place them in physical space and check that a
// tissue mask covers the same voxels. It is JSON with a format name and a
// version; the text sidecars of version 1 are still read.
class TreeFile
{
public:
  static void write(ArVesselTree tree, const std::string& path);
  static ArVesselTree read(const std::string& path);
  // A forest: the trees' texts one after the other, tree 0 first (a file of
  // one tree is a forest of one). readForest checks every tree as read does.
  static void writeForest(const std::vector<ArVesselTree>& trees, const std::string& path);
  static std::vector<ArVesselTree> readForest(const std::string& path);

  static std::string geometryPath(const std::string& treePath) { return treePath + ".geometry"; }
  static void writeGeometry(const ImageGeometry& geometry, const std::string& path);
  // False when there is no sidecar; UserError when it exists but is malformed
  // or of a version this reader does not know.
  static bool readGeometry(const std::string& path, ImageGeometry& geometry);
};

#endif
