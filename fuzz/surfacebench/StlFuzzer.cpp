// Fuzzes the STL surface reader (the CT surfaces): any bytes give no surface
// or one with triangles and points; VTK reads from a file, so each input is
// written to a file of this process first.
#include "zorvStlReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const std::string path =
    (std::filesystem::temp_directory_path() / ("fuzz_stl_" + std::to_string(getpid()) + ".stl")).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vtkSmartPointer<vtkPolyData> surface = zorv::ReadStlPolyData(path);
  std::remove(path.c_str());
  if (!surface)
    return 0;
  if (surface->GetNumberOfCells() == 0 || surface->GetNumberOfPoints() == 0)
    std::abort();
  double bounds[6];
  surface->GetBounds(bounds);
  return 0;
}
