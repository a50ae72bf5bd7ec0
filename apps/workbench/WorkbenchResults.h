#ifndef WORKBENCHRESULTS_H
#define WORKBENCHRESULTS_H

// The workbench's "Results" panel: after a validation run, a table with one
// row per data set shown (pairs of nodes "<N>_reference" and
// "<N>_reconstruction") and a render view of the selected data set's
// reconstruction points coloured by their distance to the CT surface, with
// a colour bar in mm. The numbers are measured here, from the displayed
// surfaces, the same way the run measures them (distance of every
// reconstruction point to the closest point of the CT surface). The panel
// only reads the nodes; it never changes them.
//
// It refreshes once the event loop runs again after nodes were added or
// changed (the run blocks the GUI thread, so that is after the run). GUI
// thread only.

#include <zorvDataStorage.h>
#include <zorvSurface.h>

#include <QStringList>
#include <QWidget>

#include <vtkSmartPointer.h>

#include <string>
#include <vector>

class QTableWidget;
class QVTKOpenGLNativeWidget;
class vtkGenericOpenGLRenderWindow;
class vtkPolyData;
class vtkRenderer;

class WorkbenchResults : public QWidget
{
  Q_OBJECT

public:
  WorkbenchResults(zorv::DataStorage::Pointer storage, QWidget* parent = nullptr);
  ~WorkbenchResults() override;

  QTableWidget* GetTable() const { return m_Table; }
  /// The table as text, one line per data set: name;points;mean;rms;median;max.
  QStringList GetRows() const;
  /// The distance view (a VTK render widget).
  QWidget* GetDistanceView() const;
  /// The render window of the distance view.
  vtkGenericOpenGLRenderWindow* GetRenderWindow() const;

public slots:
  /// Measures the data sets shown now and fills the table.
  void Refresh();

private slots:
  void ShowSelected();

private:
  struct DataSet
  {
    std::string name;
    zorv::Surface::Pointer reference;
    vtkSmartPointer<vtkPolyData> cloud; ///< points with the "Distance" array
    double maximum = 0;
  };

  void ScheduleRefresh();

  zorv::DataStorage::Pointer m_Storage;
  std::vector<zorv::DataStorage::ListenerId> m_Listeners;
  bool m_RefreshPending = false;
  QTableWidget* m_Table;
  QVTKOpenGLNativeWidget* m_View;
  vtkSmartPointer<vtkGenericOpenGLRenderWindow> m_Window;
  vtkSmartPointer<vtkRenderer> m_Renderer;
  std::vector<DataSet> m_DataSets;
};

#endif
