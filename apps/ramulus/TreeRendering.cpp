#include "TreeRendering.h"

#include "UserError.h"

#include <OffscreenPicture.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFlyingEdges3D.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTubeFilter.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vtkMath.h>

bool TreeRendering::displayAvailable()
{
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void TreeRendering::render(const FlatTree& tree, const std::vector<std::uint8_t>& tissueMask,
                           const ImageGeometry& geometry, const std::string& pngPath, int width, int height)
{
  if (!displayAvailable())
    throw UserError("no X display for the picture (run under xvfb-run)");

  vtkNew<vtkRenderer> renderer;
  renderer->SetBackground(1.0, 1.0, 1.0);

  // Centre-lines as tubes whose radius follows the vessel's.
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  vtkNew<vtkFloatArray> radius;
  radius->SetName("radius");
  vtkNew<vtkIntArray> ids;
  ids->SetName("vessel_id");
  int maximumId = 1;
  for (const FlatVessel& v : tree.vessels)
  {
    if (v.samples.size() < 2)
      continue;
    lines->InsertNextCell(static_cast<vtkIdType>(v.samples.size()));
    for (const FlatSample& s : v.samples)
    {
      lines->InsertCellPoint(points->InsertNextPoint(s.position.data()));
      radius->InsertNextValue(static_cast<float>(std::max(s.diameter / 2.0, 0.2)));
    }
    ids->InsertNextValue(v.id);
    maximumId = std::max(maximumId, v.id);
  }
  vtkNew<vtkPolyData> centrelines;
  centrelines->SetPoints(points);
  centrelines->SetLines(lines);
  centrelines->GetPointData()->SetScalars(radius);
  centrelines->GetCellData()->AddArray(ids);

  vtkNew<vtkTubeFilter> tubes;
  tubes->SetInputData(centrelines);
  tubes->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
  tubes->SetNumberOfSides(10);
  tubes->CappingOn();

  vtkNew<vtkLookupTable> colours;
  colours->SetNumberOfTableValues(maximumId + 1);
  colours->SetTableRange(0, maximumId);
  colours->Build();
  for (int i = 0; i <= maximumId; ++i)
  {
    // Neighbouring ids get clearly different hues (golden-ratio steps).
    const double hue = std::fmod(i * 0.618033988749895, 1.0);
    double rgb[3];
    vtkMath::HSVToRGB(hue, 0.75, 0.85, rgb, rgb + 1, rgb + 2);
    colours->SetTableValue(i, rgb[0], rgb[1], rgb[2], 1.0);
  }
  vtkNew<vtkPolyDataMapper> tubeMapper;
  tubeMapper->SetInputConnection(tubes->GetOutputPort());
  tubeMapper->SetScalarModeToUseCellFieldData();
  tubeMapper->SelectColorArray("vessel_id");
  tubeMapper->SetLookupTable(colours);
  tubeMapper->SetScalarRange(0, maximumId);
  tubeMapper->UseLookupTableScalarRangeOn();
  vtkNew<vtkActor> tubeActor;
  tubeActor->SetMapper(tubeMapper);
  renderer->AddActor(tubeActor);

  // The tissue mask's surface, translucent, in the same physical space: the
  // image grid is built in index-times-spacing space and the direction and
  // origin go into the actor's matrix.
  vtkNew<vtkMatrix4x4> placement;
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      placement->SetElement(r, c, geometry.direction[3 * r + c]);
    placement->SetElement(r, 3, geometry.origin[r]);
  }
  if (!tissueMask.empty())
  {
    vtkNew<vtkImageData> image;
    image->SetDimensions(static_cast<int>(geometry.size[0]), static_cast<int>(geometry.size[1]),
                         static_cast<int>(geometry.size[2]));
    image->SetSpacing(geometry.spacing.data());
    vtkNew<vtkUnsignedCharArray> values;
    values->SetNumberOfValues(static_cast<vtkIdType>(tissueMask.size()));
    std::copy(tissueMask.begin(), tissueMask.end(), values->GetPointer(0));
    image->GetPointData()->SetScalars(values);
    vtkNew<vtkFlyingEdges3D> surface;
    surface->SetInputData(image);
    surface->SetValue(0, 0.5);
    surface->ComputeNormalsOn();
    vtkNew<vtkPolyDataMapper> surfaceMapper;
    surfaceMapper->SetInputConnection(surface->GetOutputPort());
    surfaceMapper->ScalarVisibilityOff();
    vtkNew<vtkActor> surfaceActor;
    surfaceActor->SetMapper(surfaceMapper);
    surfaceActor->SetUserMatrix(placement);
    surfaceActor->GetProperty()->SetColor(0.75, 0.45, 0.35);
    surfaceActor->GetProperty()->SetOpacity(0.18);
    renderer->AddActor(surfaceActor);
  }
  // The centre-lines are already physical; only the surface needed placing.

  vtkNew<vtkRenderWindow> window;
  window->SetOffScreenRendering(1);
  window->SetSize(width, height);
  window->AddRenderer(renderer);
  renderer->ResetCamera();
  renderer->GetActiveCamera()->Elevation(25);
  renderer->GetActiveCamera()->Azimuth(30);
  renderer->ResetCamera();
  renderer->GetActiveCamera()->Zoom(1.2);
  if (!saveWindowAsPng(window, pngPath))
    throw UserError("cannot write '" + pngPath + "'");
}
