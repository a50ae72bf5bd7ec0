// Fuzzes the geometry sidecar reader: a UserError or a geometry that,
// written and read again, is the same.
#include "InputFile.h"
#include "TreeFile.h"
#include "UserError.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  InputFile file(data, size, ".geometry");
  ImageGeometry geometry;
  try
  {
    if (!TreeFile::readGeometry(file.path(), geometry))
      std::abort(); // the file exists
  }
  catch (const UserError&)
  {
    return 0;
  }
  InputFile copy(nullptr, 0, ".copy.geometry");
  try
  {
    TreeFile::writeGeometry(geometry, copy.path());
  }
  catch (const UserError&)
  {
    return 0; // a value the writer refuses
  }
  ImageGeometry again;
  if (!TreeFile::readGeometry(copy.path(), again) || again.size != geometry.size)
    std::abort();
  return 0;
}
