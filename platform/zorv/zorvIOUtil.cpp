#include "zorvIOUtil.h"

#include "zorvPngReader.h"
#include "zorvPointSetReader.h"
#include "zorvStlReader.h"

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include <fstream>

namespace zorv
{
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
  vtkSmartPointer<vtkPolyData> polyData = ReadStlPolyData(path);
  if (!polyData)
    return nullptr;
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
