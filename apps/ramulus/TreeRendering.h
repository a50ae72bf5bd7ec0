#ifndef RAMULUS_APP_TREERENDERING_H
#define RAMULUS_APP_TREERENDERING_H

#include "FlatTree.h"
#include "ImageGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

// An offscreen picture of a vessel tree: the centre-lines as tubes of their
// radius, coloured by vessel id, over a translucent surface of the tissue
// mask, saved as PNG. Needs an X display (Xvfb is enough).
class TreeRendering
{
public:
  static bool displayAvailable();
  static void render(const FlatTree& tree, const std::vector<std::uint8_t>& tissueMask, const ImageGeometry& geometry,
                     const std::string& pngPath, int width = 1024, int height = 768);
};

#endif
