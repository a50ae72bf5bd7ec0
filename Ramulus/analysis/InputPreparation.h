#ifndef RAMULUS_ANALYSIS_INPUTPREPARATION_H
#define RAMULUS_ANALYSIS_INPUTPREPARATION_H

/// \file
/// From a segmentation's voxel values to the vessel systems to analyse.
///
/// A system index volume holds, per voxel, 0 for background or k (1..255) for
/// a voxel of system k - 1 of the list. The selection decides how values map:
///   Binary     background 0 and exactly one other value (one system)
///   Threshold  a value of at least `threshold` (one system)
///   Labels     each system its own exact value (one or several systems)
/// A single system is typed PORTA unless the caller names another type.
///
/// Component clean-up on one system's 0/1 mask, in place:
///   removeSmallComponents  object components (26-connected) with fewer than
///                          minVoxels voxels become background;
///   fillCavities           background components (6-connected) that do not
///                          touch the volume's border and have at most
///                          maxVoxels voxels become object.
/// Both find components on runs along x (one read of the volume, then work
/// per run) and leave only 0/1 in the mask. fillCavities adds the filled
/// voxels to report.objectVoxels, which removeSmallComponents sets.
///
/// Masks and boxes for the later stages: systemMask (one system's 0/1 mask
/// from the index volume, in place allowed), objectBox (the smallest box
/// around the non-zero voxels) and boxBits (a box of a mask as bits).
///
/// Threading: the volume passes run on TBB's scheduler (the threads of the
/// caller's task arena); every result is the same for any number of threads.
///
/// Error policy: SelectionError (std::runtime_error) for values that do not
/// fit the selection; the message starts with a verb phrase ("is not a binary
/// segmentation: ...") so callers can put the file name in front.

#include "analysis/AnalysisExport.h"
#include "analysis/Grid.h"

#include "model/VesselProperties.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ramulus
{
namespace analysis
{
/// One vessel system of a segmentation.
struct VesselSystem
{
  std::string name;                                       ///< how reports and messages name it
  VesselProperties::NType type = VesselProperties::PORTA; ///< the type its vessels get
  double label = 1.0; ///< the voxel value of the system (Labels only)
};

/// Which voxel values make which vessel system.
struct RAMULUS_ANALYSIS_EXPORT Selection
{
  /// How voxel values select the systems.
  enum Mode
  {
    Binary,    ///< background 0 and exactly one other value (one system)
    Threshold, ///< a value of at least `threshold` (one system)
    Labels     ///< each system its own exact value
  };
  Mode mode = Binary;     ///< how values are read
  double threshold = 0.0; ///< Threshold only
  std::vector<VesselSystem> systems; ///< Labels: one or more; otherwise ignored (one system "vessels")

  /// The systems the selection yields, in system-index order (index k + 1).
  std::vector<VesselSystem> resultingSystems() const;
};

/// Values that do not fit the selection, with the message to show.
class RAMULUS_ANALYSIS_EXPORT SelectionError : public std::runtime_error
{
public:
  /// An error with the message to show.
  explicit SelectionError(const std::string& message) : std::runtime_error(message) {}
};

/// The system index of each value; `count` voxels of `values` into `index`,
/// which may be `values` itself (8-bit values: selected in place; nothing is
/// written when the values do not fit the selection). Per system the number
/// of its voxels goes to voxelsPerSystem (resized).
template <typename T>
RAMULUS_ANALYSIS_EXPORT void selectSystems(const T* values, std::size_t count, const Selection& selection,
                                           std::uint8_t* index, std::vector<std::size_t>& voxelsPerSystem);

/// What the input preparation changed.
struct ComponentReport
{
  std::size_t components = 0;        ///< object components kept
  std::size_t removedComponents = 0; ///< below minVoxels
  std::size_t removedVoxels = 0;     ///< voxels of the removed components
  std::size_t filledCavities = 0;    ///< enclosed background cavities filled
  std::size_t filledVoxels = 0;      ///< voxels of the filled cavities
  std::size_t objectVoxels = 0; ///< after both steps
};

/// Clears the object components (26-connected) of fewer than `minVoxels`
/// voxels of `mask` and counts them in `report`.
RAMULUS_ANALYSIS_EXPORT void removeSmallComponents(unsigned char* mask, const Grid& grid, std::size_t minVoxels,
                                                   ComponentReport& report);
/// Fills the background components (6-connected) of `mask` that do not touch
/// the border and have at most `maxVoxels` voxels, and counts them in `report`.
RAMULUS_ANALYSIS_EXPORT void fillCavities(unsigned char* mask, const Grid& grid, std::size_t maxVoxels,
                                          ComponentReport& report);

/// The 0/1 mask of the voxels whose index value is k: `count` values of
/// `index` into `mask`, which may be `index` itself. Answers their number.
RAMULUS_ANALYSIS_EXPORT std::size_t systemMask(const std::uint8_t* index, std::size_t count, std::uint8_t k,
                                               unsigned char* mask);

/// A box of voxels, low and high corners included.
struct VoxelBox
{
  std::array<std::size_t, 3> low{{0, 0, 0}};  ///< first voxel along x, y, z
  std::array<std::size_t, 3> high{{0, 0, 0}}; ///< last voxel along x, y, z
  bool empty = true;                          ///< no voxel at all (low and high mean nothing)
};

/// The smallest box holding every non-zero voxel of `mask`.
RAMULUS_ANALYSIS_EXPORT VoxelBox objectBox(const unsigned char* mask, const Grid& grid);

/// The voxels of `box` (not empty, inside `grid`) as bits, true where `mask`
/// is non-zero, x fastest within the box.
RAMULUS_ANALYSIS_EXPORT std::vector<bool> boxBits(const unsigned char* mask, const Grid& grid, const VoxelBox& box);
}
}

#endif
