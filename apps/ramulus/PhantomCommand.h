#ifndef RAMULUS_APP_PHANTOMCOMMAND_H
#define RAMULUS_APP_PHANTOMCOMMAND_H

#include "Command.h"

#include <cstdint>
#include <string>

namespace phantom
{
struct Parameters;
}

// `ramulus phantom`: writes a synthetic vessel segmentation, a liver-like
// tissue mask and the ground-truth centre-lines into a folder.
class PhantomCommand
{
public:
  // `ramulus phantom` on the tool's command line.
  static Command declare(CLI::App& tool);
  // The phantom's --size and --seed, declared on `command` (`demo` has them
  // too), bound to `size` and `seed`, whose values are the defaults.
  static void declareSizeAndSeed(CLI::App& command, unsigned& size, std::uint64_t& seed);

  struct Files
  {
    std::string segmentation; // vessels.nii.gz
    std::string tissue;       // tissue.nii.gz
    std::string groundTruth;  // ground_truth.txt
    std::string groundTruthJson; // ground_truth.json
  };
  // Writes the phantom files into `folder` (created if needed) and returns
  // their paths. Used by `ramulus demo` too.
  static Files write(const std::string& folder, unsigned size, unsigned long seed, const double spacing[3],
                     bool quiet);
  // The same with every generator parameter (extents, spacing, seed and the
  // degradations) as given; the tissue mask is always written.
  static Files write(const std::string& folder, phantom::Parameters parameters, bool quiet);
};

#endif
