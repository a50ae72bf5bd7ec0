// Fuzzes reading a tree file as the commands do (header check, then the
// library's reader): a UserError or a tree that, written and read again,
// has the same number of vessels.
#include "InputFile.h"
#include "TreeFile.h"
#include "UserError.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  InputFile file(data, size, ".txt");
  ArVesselTree tree;
  try
  {
    tree = TreeFile::read(file.path());
  }
  catch (const UserError&)
  {
    return 0;
  }
  if (!tree.get() || tree->size() == 0)
    std::abort();
  std::ostringstream text;
  text << tree;
  std::istringstream again(text.str());
  ArVesselTree reread;
  again >> reread;
  if (!reread.get() || reread->size() != tree->size())
    std::abort();
  return 0;
}
