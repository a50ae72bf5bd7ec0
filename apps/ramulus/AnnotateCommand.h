#ifndef RAMULUS_APP_ANNOTATECOMMAND_H
#define RAMULUS_APP_ANNOTATECOMMAND_H

#include "Command.h"
#include "ImageGeometry.h"

#include <Ramulus/Ramulus.h>

#include <ostream>
#include <string>
#include <vector>


// `ramulus annotate`: gives every vessel its segment from a label image of
// segments and its resection status from a resection plan mask, both placed
// through the images' physical geometry (any grid).
//
// Segment: the label holding most of the vessel's centre-line samples (each
// sample votes with the label of its nearest voxel). Samples outside the map
// or on label 0 do not vote; a tie goes to the smallest of the tied labels; a
// vessel without any vote has no segment. The tree stores label + 1 (its 1
// means "not defined"), see TerritoryTable.
//
// Resection: "resected" (3) when more than half of the vessel's samples lie
// on non-zero voxels of the plan, "kept" (2) otherwise.
class AnnotateCommand
{
public:
  struct Options
  {
    std::string segments;  // segment label image, optional
    std::string resection; // resection plan mask, optional
    std::string transform; // registration matrix (physical to physical), optional
    bool sameGrid = false; // a tree without geometry lies in the images' grid
    bool any() const { return !segments.empty() || !resection.empty(); }
  };

  struct Summary
  {
    int vessels = 0;
    int withSegment = 0;
    int withoutSegment = 0; // no sample on a labelled voxel
    int ties = 0;           // decided by the smallest label
    int resected = 0;
    int kept = 0;
  };

  // `ramulus annotate` on the tool's command line.
  static Command declare(CLI::App& tool);

  // Declares the options shared with `analyze` (--segments, --resection) in
  // `group` of `command`, bound to `options`.
  static void declareImages(CLI::App& command, Options& options, const std::string& group);

  // Annotates the trees in place; treeGeometry places their positions.
  static Summary annotate(std::vector<ArVesselTree>& trees, const ImageGeometry& treeGeometry,
                          const Options& options);
  static void printSummary(const Summary& summary, const Options& options, std::ostream& out);
};

#endif
