#include "zorvIOUtil.h"

#include "zorvPngReader.h"
#include "zorvPointSetReader.h"

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include <fstream>

namespace zorv
{
namespace
{
bool isReadableFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}
} // namespace

Image::Pointer IOUtil::LoadImage(const std::string& path)
{
  // libpng directly: VTK's PNG reader crashes on a truncated file.
  return ReadPngImage(path);
}

Image::Pointer IOUtil::LoadImage(const std::string& path, std::string* error)
{
  return ReadPngImage(path, error);
}

Surface::Pointer IOUtil::LoadSurface(const std::string& path)
{
  if (!isReadableFile(path))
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
  Surface::Pointer surface = Surface::New();
  surface->SetVtkPolyData(polyData);
  return surface;
}

PointSet::Pointer IOUtil::LoadPointSet(const std::string& path)
{
  return PointSetReader::ReadFile(path);
}

bool IOUtil::SaveSurface(const Surface* surface, const std::string& path)
{
  vtkPolyData* polyData = surface ? surface->GetVtkPolyData(0) : nullptr;
  if (!polyData || polyData->GetNumberOfPolys() == 0)
    return false;
  {
    std::ofstream probe(path, std::ios::binary | std::ios::trunc);
    if (!probe)
      return false;
  }
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputData(polyData);
  vtkNew<vtkSTLWriter> writer;
  writer->SetInputConnection(triangles->GetOutputPort());
  writer->SetFileName(path.c_str());
  writer->SetFileTypeToBinary();
  const int warnings = vtkObject::GetGlobalWarningDisplay();
  vtkObject::GlobalWarningDisplayOff();
  const int ok = writer->Write();
  vtkObject::SetGlobalWarningDisplay(warnings);
  return ok == 1 && writer->GetErrorCode() == 0;
}

bool IOUtil::SavePointSet(const PointSet* pointSet, const std::string& path)
{
  return PointSetWriter::WriteFile(pointSet, path);
}

} // namespace zorv
