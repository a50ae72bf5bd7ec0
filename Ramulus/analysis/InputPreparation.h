#ifndef RAMULUS_ANALYSIS_INPUTPREPARATION_H
#define RAMULUS_ANALYSIS_INPUTPREPARATION_H

// From a segmentation's voxel values to the vessel systems to analyse.
//
// A system index volume holds, per voxel, 0 for background or k (1..255) for
// a voxel of system k - 1 of the list. The selection decides how values map:
//   Binary     background 0 and exactly one other value (one system)
//   Threshold  a value of at least `threshold` (one system)
//   Labels     each system its own exact value (one or several systems)
// A single system is typed PORTA unless the caller names another type.
//
// Component clean-up on one system's 0/1 mask, in place:
//   removeSmallComponents  object components (26-connected) with fewer than
//                          minVoxels voxels become background;
//   fillCavities           background components (6-connected) that do not
//                          touch the volume's border and have at most
//                          maxVoxels voxels become object.
// Both find components on runs along x (one read of the volume, then work
// per run) and leave only 0/1 in the mask. fillCavities adds the filled
// voxels to report.objectVoxels, which removeSmallComponents sets.
//
// Error policy: SelectionError (std::runtime_error) for values that do not
// fit the selection; the message starts with a verb phrase ("is not a binary
// segmentation: ...") so callers can put the file name in front.

#include "analysis/AnalysisExport.h"
#include "analysis/Grid.h"

#include "model/VesselProperties.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ramulus
{
namespace analysis
{
struct VesselSystem
{
  std::string name;
  VesselProperties::NType type = VesselProperties::PORTA;
  double label = 1.0; // the voxel value of the system (Labels only)
};

struct RAMULUS_ANALYSIS_EXPORT Selection
{
  enum Mode
  {
    Binary,
    Threshold,
    Labels
  };
  Mode mode = Binary;
  double threshold = 0.0;
  std::vector<VesselSystem> systems; // Labels: one or more; otherwise ignored (one system "vessels")

  // The systems the selection yields, in system-index order (index k + 1).
  std::vector<VesselSystem> resultingSystems() const;
};

class RAMULUS_ANALYSIS_EXPORT SelectionError : public std::runtime_error
{
public:
  explicit SelectionError(const std::string& message) : std::runtime_error(message) {}
};

// The system index of each value; `count` voxels of `values` into `index`.
// Per system the number of its voxels goes to voxelsPerSystem (resized).
template <typename T>
RAMULUS_ANALYSIS_EXPORT void selectSystems(const T* values, std::size_t count, const Selection& selection,
                                           std::uint8_t* index, std::vector<std::size_t>& voxelsPerSystem);

struct ComponentReport
{
  std::size_t components = 0;        // object components kept
  std::size_t removedComponents = 0; // below minVoxels
  std::size_t removedVoxels = 0;
  std::size_t filledCavities = 0;
  std::size_t filledVoxels = 0;
  std::size_t objectVoxels = 0; // after both steps
};

RAMULUS_ANALYSIS_EXPORT void removeSmallComponents(unsigned char* mask, const Grid& grid, std::size_t minVoxels,
                                                   ComponentReport& report);
RAMULUS_ANALYSIS_EXPORT void fillCavities(unsigned char* mask, const Grid& grid, std::size_t maxVoxels,
                                          ComponentReport& report);
}
}

#endif
