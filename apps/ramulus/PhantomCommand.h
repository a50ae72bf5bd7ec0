#ifndef RAMULUS_APP_PHANTOMCOMMAND_H
#define RAMULUS_APP_PHANTOMCOMMAND_H

#include <string>

// `ramulus phantom`: writes a synthetic vessel segmentation, a liver-like
// tissue mask and the ground-truth centre-lines into a folder.
class PhantomCommand
{
public:
  static const char* help();
  static int run(int argc, char** argv);

  struct Files
  {
    std::string segmentation; // vessels.nii.gz
    std::string tissue;       // tissue.nii.gz
    std::string groundTruth;  // ground_truth.txt
  };
  // Writes the phantom files into `folder` (created if needed) and returns
  // their paths. Used by `ramulus demo` too.
  static Files write(const std::string& folder, unsigned size, unsigned long seed, const double spacing[3],
                     bool quiet);
};

#endif
