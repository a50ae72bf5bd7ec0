#include "zorvIOUtil.h"

#include "zorvPointSetReader.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPNGReader.h>
#include <vtkPointData.h>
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
  if (!isReadableFile(path))
    return nullptr;
  vtkNew<vtkPNGReader> reader;
  if (!reader->CanReadFile(path.c_str()))
    return nullptr;
  reader->SetFileName(path.c_str());
  reader->Update();
  if (reader->GetErrorCode() != 0)
    return nullptr;
  vtkImageData* data = reader->GetOutput();
  vtkDataArray* scalars = data ? data->GetPointData()->GetScalars() : nullptr;
  if (!scalars)
    return nullptr;
  int dims[3];
  data->GetDimensions(dims);
  const int channels = scalars->GetNumberOfComponents();
  if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1 || channels < 1)
    return nullptr;
  const vtkIdType tuples = scalars->GetNumberOfTuples();
  if (tuples != vtkIdType(dims[0]) * dims[1] * dims[2])
    return nullptr;
  // VTK stores the rows bottom-up (row 0 is the last row of the file); turn
  // them back into file order so that row 0 is the first stored row.
  std::vector<double> values(static_cast<std::size_t>(tuples) * channels);
  const vtkIdType rowLength = dims[0];
  for (vtkIdType slice = 0; slice < dims[2]; ++slice)
    for (vtkIdType row = 0; row < dims[1]; ++row)
    {
      const vtkIdType source = (slice * dims[1] + (dims[1] - 1 - row)) * rowLength;
      const vtkIdType target = (slice * dims[1] + row) * rowLength;
      for (vtkIdType i = 0; i < rowLength; ++i)
        for (int c = 0; c < channels; ++c)
          values[static_cast<std::size_t>(target + i) * channels + c] = scalars->GetComponent(source + i, c);
    }
  Image::Pointer image = Image::New();
  if (!image->Initialize(dims[0], dims[1], dims[2], channels, std::move(values)))
    return nullptr;
  return image;
}

Surface::Pointer IOUtil::LoadSurface(const std::string& path)
{
  if (!isReadableFile(path))
    return nullptr;
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName(path.c_str());
  // A broken file must not print VTK error windows or lines.
  reader->GlobalWarningDisplayOff();
  reader->Update();
  reader->GlobalWarningDisplayOn();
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
  writer->GlobalWarningDisplayOff();
  const int ok = writer->Write();
  writer->GlobalWarningDisplayOn();
  return ok == 1 && writer->GetErrorCode() == 0;
}

bool IOUtil::SavePointSet(const PointSet* pointSet, const std::string& path)
{
  return PointSetWriter::WriteFile(pointSet, path);
}

} // namespace zorv
