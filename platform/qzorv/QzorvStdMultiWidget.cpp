#include "QzorvStdMultiWidget.h"

#include <zorvPointSet.h>
#include <zorvSurface.h>

#include <QTimer>
#include <QVBoxLayout>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <map>

struct QzorvStdMultiWidget::Pipeline
{
  vtkSmartPointer<vtkGenericOpenGLRenderWindow> window = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
  vtkSmartPointer<vtkRenderer> renderer = vtkSmartPointer<vtkRenderer>::New();
  vtkSmartPointer<vtkPlaneSource> planes[3];
  vtkSmartPointer<vtkActor> planeActors[3];
  std::map<const zorv::DataNode*, vtkSmartPointer<vtkActor>> actors;
};

namespace
{
// Polygon data that draws the node's data, or null for data the widget does
// not draw.
vtkSmartPointer<vtkPolyData> DrawableOf(zorv::BaseData* data)
{
  if (auto* surface = dynamic_cast<zorv::Surface*>(data))
  {
    return surface->GetVtkPolyData(0);
  }
  if (auto* pointSet = dynamic_cast<zorv::PointSet*>(data))
  {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto vertices = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& entry : pointSet->GetPoints(0))
    {
      const vtkIdType id = points->InsertNextPoint(entry.second[0], entry.second[1], entry.second[2]);
      vertices->InsertNextCell(1, &id);
    }
    auto polyData = vtkSmartPointer<vtkPolyData>::New();
    polyData->SetPoints(points);
    polyData->SetVerts(vertices);
    return polyData;
  }
  return nullptr;
}
} // namespace

QzorvStdMultiWidget::QzorvStdMultiWidget(QWidget* parent)
  : QWidget(parent), m_RenderWidget(new QVTKOpenGLNativeWidget(this)), m_Pipeline(new Pipeline)
{
  setObjectName("QzorvStdMultiWidget");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_RenderWidget);
  m_RenderWidget->setObjectName("renderWindow");
  m_RenderWidget->setMinimumSize(200, 200);

  m_Pipeline->renderer->SetBackground(0.05, 0.05, 0.12);
  m_Pipeline->renderer->SetBackground2(0.35, 0.38, 0.48);
  m_Pipeline->renderer->GradientBackgroundOn();
  m_Pipeline->window->AddRenderer(m_Pipeline->renderer);
  m_RenderWidget->setRenderWindow(m_Pipeline->window);

  // Red, green and blue planes, as the three slice directions are coloured.
  const double colours[3][3] = {{1.0, 0.2, 0.2}, {0.2, 1.0, 0.2}, {0.3, 0.4, 1.0}};
  for (int i = 0; i < 3; ++i)
  {
    m_Pipeline->planes[i] = vtkSmartPointer<vtkPlaneSource>::New();
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(m_Pipeline->planes[i]->GetOutputPort());
    m_Pipeline->planeActors[i] = vtkSmartPointer<vtkActor>::New();
    m_Pipeline->planeActors[i]->SetMapper(mapper);
    m_Pipeline->planeActors[i]->GetProperty()->SetColor(colours[i][0], colours[i][1], colours[i][2]);
    m_Pipeline->planeActors[i]->GetProperty()->SetOpacity(0.25);
    m_Pipeline->renderer->AddActor(m_Pipeline->planeActors[i]);
  }
  const double initial[6] = {-50, 50, -50, 50, -50, 50};
  PlacePlanes(initial);
  m_Pipeline->renderer->ResetCamera(initial);
}

QzorvStdMultiWidget::~QzorvStdMultiWidget()
{
  RemoveListeners();
}

void QzorvStdMultiWidget::SetWidgetPlanesVisibility(bool visible)
{
  m_PlanesVisible = visible;
  for (auto& actor : m_Pipeline->planeActors)
  {
    actor->SetVisibility(visible ? 1 : 0);
  }
  RequestUpdate();
}

void QzorvStdMultiWidget::SetDataStorage(zorv::DataStorage::Pointer storage)
{
  RemoveListeners();
  for (auto& entry : m_Pipeline->actors)
  {
    m_Pipeline->renderer->RemoveActor(entry.second);
  }
  m_Pipeline->actors.clear();
  m_Storage = storage;
  if (m_Storage)
  {
    m_Listeners[0] = m_Storage->AddNodeAddedListener([this](zorv::DataNode* node) { NodeAdded(node); });
    m_Listeners[1] = m_Storage->AddNodeChangedListener([this](zorv::DataNode* node) { NodeChanged(node); });
    m_Listeners[2] = m_Storage->AddNodeRemovedListener([this](zorv::DataNode* node) { NodeRemoved(node); });
    for (const zorv::DataNode::Pointer& node : m_Storage->GetAll())
    {
      UpdateActor(node);
    }
  }
  RequestUpdate();
}

void QzorvStdMultiWidget::InitializeViews(const zorv::BaseGeometry* geometry)
{
  if (geometry && !geometry->IsEmpty())
  {
    double bounds[6];
    geometry->GetBounds(bounds);
    PlacePlanes(bounds);
    // Look at the data obliquely from the front, z up, so that surfaces in
    // a plane still show their relief; ResetCamera then fits the distance.
    double centre[3];
    geometry->GetCenter(centre);
    vtkCamera* camera = m_Pipeline->renderer->GetActiveCamera();
    camera->SetFocalPoint(centre);
    camera->SetPosition(centre[0] + 0.6, centre[1] - 1.0, centre[2] + 0.9);
    camera->SetViewUp(0.0, 0.0, 1.0);
    m_Pipeline->renderer->ResetCamera(bounds);
  }
  else
  {
    m_Pipeline->renderer->ResetCamera();
  }
  RequestUpdate();
}

void QzorvStdMultiWidget::RequestUpdate()
{
  // Requests are collected and served by one render once control returns
  // to the event loop (a validation run adds many nodes in one go).
  if (!m_RenderPending)
  {
    m_RenderPending = true;
    QTimer::singleShot(0, this, SLOT(Render()));
  }
}

void QzorvStdMultiWidget::Render()
{
  m_RenderPending = false;
  // The VTK window renders into the widget's frame buffer, then the widget
  // shows it; before the widget has an OpenGL context VTK skips the render.
  m_Pipeline->window->Render();
  m_RenderWidget->update();
}

int QzorvStdMultiWidget::GetNumberOfActors() const
{
  return static_cast<int>(m_Pipeline->actors.size());
}

int QzorvStdMultiWidget::GetNumberOfVisibleActors() const
{
  int visible = 0;
  for (const auto& entry : m_Pipeline->actors)
  {
    visible += entry.second->GetVisibility() ? 1 : 0;
  }
  return visible;
}

vtkGenericOpenGLRenderWindow* QzorvStdMultiWidget::GetRenderWindow() const
{
  return m_Pipeline->window;
}

vtkRenderer* QzorvStdMultiWidget::GetRenderer() const
{
  return m_Pipeline->renderer;
}

void QzorvStdMultiWidget::NodeAdded(zorv::DataNode* node)
{
  UpdateActor(node);
  RequestUpdate();
}

void QzorvStdMultiWidget::NodeChanged(zorv::DataNode* node)
{
  UpdateActor(node);
  RequestUpdate();
}

void QzorvStdMultiWidget::NodeRemoved(zorv::DataNode* node)
{
  auto found = m_Pipeline->actors.find(node);
  if (found != m_Pipeline->actors.end())
  {
    m_Pipeline->renderer->RemoveActor(found->second);
    m_Pipeline->actors.erase(found);
  }
  RequestUpdate();
}

void QzorvStdMultiWidget::UpdateActor(zorv::DataNode* node)
{
  if (!node)
  {
    return;
  }
  vtkSmartPointer<vtkPolyData> drawable = DrawableOf(node->GetData());
  auto found = m_Pipeline->actors.find(node);
  if (!drawable)
  {
    if (found != m_Pipeline->actors.end())
    {
      m_Pipeline->renderer->RemoveActor(found->second);
      m_Pipeline->actors.erase(found);
    }
    return;
  }
  vtkSmartPointer<vtkActor> actor;
  if (found == m_Pipeline->actors.end())
  {
    actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(vtkSmartPointer<vtkPolyDataMapper>::New());
    m_Pipeline->renderer->AddActor(actor);
    m_Pipeline->actors[node] = actor;
  }
  else
  {
    actor = found->second;
  }
  vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->SetInputData(drawable);
  zorv::DataNode::Color colour = {1.0f, 1.0f, 1.0f};
  node->GetColor(colour);
  float opacity = 1.0f;
  node->GetOpacity(opacity);
  actor->GetProperty()->SetColor(colour[0], colour[1], colour[2]);
  actor->GetProperty()->SetOpacity(opacity);
  actor->GetProperty()->SetPointSize(3.0f);
  actor->SetVisibility(node->IsVisible() ? 1 : 0);
}

void QzorvStdMultiWidget::RemoveListeners()
{
  if (m_Storage)
  {
    for (auto& id : m_Listeners)
    {
      if (id != 0)
      {
        m_Storage->RemoveListener(id);
      }
      id = 0;
    }
  }
}

void QzorvStdMultiWidget::PlacePlanes(const double bounds[6])
{
  const double cx = 0.5 * (bounds[0] + bounds[1]);
  const double cy = 0.5 * (bounds[2] + bounds[3]);
  const double cz = 0.5 * (bounds[4] + bounds[5]);
  // Axial (z = cz), sagittal (x = cx) and coronal (y = cy) planes spanning
  // the bounds.
  m_Pipeline->planes[0]->SetOrigin(bounds[0], bounds[2], cz);
  m_Pipeline->planes[0]->SetPoint1(bounds[1], bounds[2], cz);
  m_Pipeline->planes[0]->SetPoint2(bounds[0], bounds[3], cz);
  m_Pipeline->planes[1]->SetOrigin(cx, bounds[2], bounds[4]);
  m_Pipeline->planes[1]->SetPoint1(cx, bounds[3], bounds[4]);
  m_Pipeline->planes[1]->SetPoint2(cx, bounds[2], bounds[5]);
  m_Pipeline->planes[2]->SetOrigin(bounds[0], cy, bounds[4]);
  m_Pipeline->planes[2]->SetPoint1(bounds[1], cy, bounds[4]);
  m_Pipeline->planes[2]->SetPoint2(bounds[0], cy, bounds[5]);
}
