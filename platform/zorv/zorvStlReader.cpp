#include "zorvStlReader.h"

#include <vtkNew.h>
#include <vtkSTLReader.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace zorv
{
namespace
{
// Whether the file is complete for what it says it holds. An ASCII STL
// ("solid" first, printable 7-bit text and white space throughout) is read
// as text. Anything else may
// be read as binary: an 80-byte header, a 32-bit little-endian triangle
// count and 50 bytes per triangle. VTK allocates for the count before it
// reads, so a count beyond the file's length (a cut or damaged file, or text
// with other bytes in it) is refused here.
bool plausibleStl(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::vector<char> buffer(1 << 16);
  std::uint64_t size = 0;
  bool text = true;
  unsigned char head[84];
  std::size_t headBytes = 0;
  while (in)
  {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i)
    {
      const unsigned char c = static_cast<unsigned char>(buffer[i]);
      if (headBytes < sizeof head)
        head[headBytes++] = c;
      text = text && ((c >= 32 && c < 127) || c == 9 || c == 10 || c == 13);
    }
    size += got;
  }
  std::size_t start = 0;
  while (start < headBytes && (head[start] == ' ' || head[start] == '\t' || head[start] == '\n' || head[start] == '\r'))
    ++start;
  if (text && headBytes - start >= 5 && std::memcmp(head + start, "solid", 5) == 0)
    return true;
  if (headBytes < 84)
    return false;
  const std::uint64_t triangles = std::uint64_t(head[80]) | std::uint64_t(head[81]) << 8 |
                                  std::uint64_t(head[82]) << 16 | std::uint64_t(head[83]) << 24;
  return 84 + 50 * triangles <= size;
}
} // namespace

vtkSmartPointer<vtkPolyData> ReadStlPolyData(const std::string& path)
{
  if (!plausibleStl(path))
    return nullptr;
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName(path.c_str());
  // A broken file must not print VTK error windows or lines.
  const int warnings = vtkObject::GetGlobalWarningDisplay();
  vtkObject::GlobalWarningDisplayOff();
  reader->Update();
  vtkObject::SetGlobalWarningDisplay(warnings);
  vtkPolyData* output = reader->GetOutput();
  if (reader->GetErrorCode() != 0 || !output || output->GetNumberOfCells() == 0)
    return nullptr;
  vtkSmartPointer<vtkPolyData> polyData = vtkSmartPointer<vtkPolyData>::New();
  polyData->ShallowCopy(output);
  return polyData;
}
}
