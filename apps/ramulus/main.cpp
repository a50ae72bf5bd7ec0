// ramulus: vessel analysis on image files with the Ramulus library.
#include "AnalyzeCommand.h"
#include "AnnotateCommand.h"
#include "DemoCommand.h"
#include "PhantomCommand.h"
#include "RelabelCommand.h"
#include "TerritoriesCommand.h"
#include "UserError.h"

#include <itkObject.h>
#include <vtkObject.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>

namespace
{
const char* overview()
{
  return "usage: ramulus COMMAND [OPTIONS]\n"
         "\n"
         "Vessel analysis of 3-D images: skeletons, vessel trees, vascular territories.\n"
         "\n"
         "Commands:\n"
         "  analyze SEGMENTATION --out DIR      skeletonize a binary vessel segmentation, extract and\n"
         "                                      clean the vessel tree, write it in several formats\n"
         "  territories --tissue MASK --tree TREE --out-ids IDS\n"
         "                                      assign every tissue voxel to its nearest vessel\n"
         "  annotate TREE --segments MAP --resection PLAN\n"
         "                                      give vessels their segment and resection status\n"
         "  relabel IDS --tree TREE --by segment|type|resection --out OUT\n"
         "                                      relabel a vessel-ID volume through the tree\n"
         "  phantom --out DIR                   write a synthetic vessel phantom with ground truth\n"
         "  demo [--work DIR]                   phantom, analyze, territories, relabel and a picture\n"
         "\n"
         "Images are read and written in any format ITK knows by its file name extension\n"
         "(.nii, .nii.gz, .nrrd, .nhdr, .mha, .mhd, ...).\n"
         "\n"
         "Run 'ramulus COMMAND --help' for the options of a command.\n";
}
}

int main(int argc, char** argv)
{
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0)
  {
    std::cout << overview();
    return argc < 2 ? 1 : 0;
  }
  const std::string command = argv[1];
  // A file-size limit makes writes fail with a reason instead of killing us;
  // ITK and VTK print no blocks of their own: failures come as our one line.
  std::signal(SIGXFSZ, SIG_IGN);
  itk::Object::GlobalWarningDisplayOff();
  vtkObject::GlobalWarningDisplayOff();
  try
  {
    if (command == "analyze")
      return AnalyzeCommand::run(argc - 2, argv + 2);
    if (command == "territories")
      return TerritoriesCommand::run(argc - 2, argv + 2);
    if (command == "annotate")
      return AnnotateCommand::run(argc - 2, argv + 2);
    if (command == "relabel")
      return RelabelCommand::run(argc - 2, argv + 2);
    if (command == "phantom")
      return PhantomCommand::run(argc - 2, argv + 2);
    if (command == "demo")
      return DemoCommand::run(argc - 2, argv + 2);
    std::cerr << "ramulus: unknown command '" << command << "' (see 'ramulus --help')\n";
    return 2;
  }
  catch (const UserError& e)
  {
    std::cerr << "ramulus " << command << ": " << e.what() << "\n";
    return 1;
  }
  catch (const std::bad_alloc&)
  {
    std::cerr << "ramulus " << command << ": out of memory\n";
    return 1;
  }
  catch (const std::exception& e)
  {
    std::cerr << "ramulus " << command << ": " << e.what() << "\n";
    return 1;
  }
}
