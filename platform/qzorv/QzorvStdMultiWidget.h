#ifndef QZORVSTDMULTIWIDGET_H
#define QZORVSTDMULTIWIDGET_H

// The workbench's standard multi-widget: a VTK render window that shows the
// visible nodes of a data storage in 3-D, together with the three widget
// planes (translucent orthogonal planes through the centre of the shown
// geometry that mark the slice positions).
//
// What is drawn: every node whose data is a zorv::Surface (its polygon data
// at time step 0) or a zorv::PointSet (its points at time step 0, as
// vertices), with the node's "color" (default white), "opacity" (default 1)
// and "visible" (default true) properties. The widget follows the data
// storage through its listeners: adding, changing and removing nodes updates
// the actors and schedules a render.
//
// InitializeViews points the camera at a geometry's bounds. The widget does
// not own the data storage beyond a reference; it removes its listeners when
// destroyed or given another storage. GUI thread only.

#include <zorvBaseGeometry.h>
#include <zorvDataStorage.h>

#include <QWidget>

#include <memory>

class QVTKOpenGLNativeWidget;
class vtkGenericOpenGLRenderWindow;
class vtkRenderer;

class QzorvStdMultiWidget : public QWidget
{
  Q_OBJECT

public:
  explicit QzorvStdMultiWidget(QWidget* parent = nullptr);
  ~QzorvStdMultiWidget() override;

  /// Shows or hides the three widget planes.
  void SetWidgetPlanesVisibility(bool visible);
  bool GetWidgetPlanesVisibility() const { return m_PlanesVisible; }

  /// The storage whose visible nodes are drawn (null: none).
  void SetDataStorage(zorv::DataStorage::Pointer storage);
  zorv::DataStorage::Pointer GetDataStorage() const { return m_Storage; }

  /// Points the camera at the bounds of `geometry` (an empty or null geometry
  /// frames all visible actors) and moves the widget planes to its centre.
  void InitializeViews(const zorv::BaseGeometry* geometry);

  /// Schedules a render of the window (served once control returns to the
  /// event loop; several requests give one render).
  void RequestUpdate();

public slots:
  /// Renders the window now.
  void Render();

public:

  /// Number of nodes that currently have an actor, and how many of those are
  /// shown.
  int GetNumberOfActors() const;
  int GetNumberOfVisibleActors() const;

  QVTKOpenGLNativeWidget* GetRenderWidget() const { return m_RenderWidget; }
  vtkGenericOpenGLRenderWindow* GetRenderWindow() const;
  vtkRenderer* GetRenderer() const;

private:
  struct Pipeline;

  void NodeAdded(zorv::DataNode* node);
  void NodeChanged(zorv::DataNode* node);
  void NodeRemoved(zorv::DataNode* node);
  void UpdateActor(zorv::DataNode* node);
  void RemoveListeners();
  void PlacePlanes(const double bounds[6]);

  QVTKOpenGLNativeWidget* m_RenderWidget;
  std::unique_ptr<Pipeline> m_Pipeline;
  zorv::DataStorage::Pointer m_Storage;
  zorv::DataStorage::ListenerId m_Listeners[3] = {0, 0, 0};
  bool m_PlanesVisible = true;
  bool m_RenderPending = false;
};

#endif
