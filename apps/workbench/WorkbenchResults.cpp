#include "WorkbenchResults.h"

#include <SurfaceBenchReport.h>
#include <SurfaceBenchStatistics.h>
#include <SurfaceBenchValidation.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <new>

namespace
{
const char* const ReconstructionSuffix = "_reconstruction";
const char* const ReferenceSuffix = "_reference";

QString number(double value)
{
  return QString::number(value, 'g', 6);
}
} // namespace

WorkbenchResults::WorkbenchResults(zorv::DataStorage::Pointer storage, QWidget* parent)
  : QWidget(parent),
    m_Storage(storage),
    m_Table(new QTableWidget(0, 6, this)),
    m_View(new QVTKOpenGLNativeWidget(this)),
    m_Window(vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New()),
    m_Renderer(vtkSmartPointer<vtkRenderer>::New())
{
  setObjectName("workbenchResults");
  m_Table->setObjectName("resultsTable");
  m_Table->setHorizontalHeaderLabels(
    {"Data set", "#Points", "Mean [mm]", "RMS [mm]", "Median [mm]", "Max [mm]"});
  m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_Table->verticalHeader()->hide();
  m_View->setObjectName("distanceView");
  m_View->setMinimumSize(320, 260);
  m_View->setRenderWindow(m_Window);
  m_Renderer->SetBackground(1, 1, 1);
  m_Window->AddRenderer(m_Renderer);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(m_Table, 1);
  layout->addWidget(m_View, 2);
  connect(m_Table, SIGNAL(itemSelectionChanged()), this, SLOT(ShowSelected()));

  if (m_Storage)
  {
    m_Listeners.push_back(m_Storage->AddNodeAddedListener([this](zorv::DataNode*) { ScheduleRefresh(); }));
    m_Listeners.push_back(m_Storage->AddNodeChangedListener([this](zorv::DataNode*) { ScheduleRefresh(); }));
    m_Listeners.push_back(m_Storage->AddNodeRemovedListener([this](zorv::DataNode*) { ScheduleRefresh(); }));
  }
}

WorkbenchResults::~WorkbenchResults()
{
  if (m_Storage)
    for (zorv::DataStorage::ListenerId id : m_Listeners)
      m_Storage->RemoveListener(id);
}

QWidget* WorkbenchResults::GetDistanceView() const
{
  return m_View;
}

vtkGenericOpenGLRenderWindow* WorkbenchResults::GetRenderWindow() const
{
  return m_Window;
}

void WorkbenchResults::ScheduleRefresh()
{
  if (m_RefreshPending)
    return;
  m_RefreshPending = true;
  QTimer::singleShot(0, this, SLOT(Refresh()));
}

QStringList WorkbenchResults::GetRows() const
{
  QStringList rows;
  for (int row = 0; row < m_Table->rowCount(); ++row)
  {
    QStringList fields;
    for (int column = 0; column < m_Table->columnCount(); ++column)
      fields << (m_Table->item(row, column) ? m_Table->item(row, column)->text() : QString());
    rows << fields.join(';');
  }
  return rows;
}

void WorkbenchResults::Refresh()
{
  m_RefreshPending = false;
  const QString selected = m_Table->currentRow() >= 0 && m_Table->item(m_Table->currentRow(), 0)
                             ? m_Table->item(m_Table->currentRow(), 0)->text()
                             : QString();
  m_DataSets.clear();
  m_Table->blockSignals(true);
  m_Table->setRowCount(0);
  if (m_Storage)
  {
    const std::string suffix = ReconstructionSuffix;
    for (const zorv::DataNode::Pointer& node : m_Storage->GetAll())
    {
      const std::string name = node->GetName();
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const std::string N = name.substr(0, name.size() - suffix.size());
      zorv::DataNode* referenceNode = m_Storage->GetNamedNode(N + ReferenceSuffix);
      auto* reconstruction = dynamic_cast<zorv::Surface*>(node->GetData());
      auto* reference = referenceNode ? dynamic_cast<zorv::Surface*>(referenceNode->GetData()) : nullptr;
      vtkPolyData* triangulated = reconstruction ? reconstruction->GetVtkPolyData(0) : nullptr;
      if (!reference || !triangulated || !triangulated->GetPoints())
        continue;
      try
      {
        // The triangulation's points are the measured reconstruction points.
        zorv::PointSet::Pointer points = zorv::PointSet::New();
        for (vtkIdType i = 0; i < triangulated->GetNumberOfPoints(); ++i)
          points->SetPoint(static_cast<zorv::PointSet::PointIdentifier>(i),
                           zorv::PointSet::PointType(triangulated->GetPoint(i)));
        const std::vector<double> squared = surfacebench::squaredDistancesToSurface(reference, points);
        const surfacebench::ValidationRecord record = surfacebench::computeDistanceStatistics(squared);
        const std::vector<float> distances = surfacebench::distancesFromSquared(squared);
        DataSet dataSet;
        dataSet.name = N;
        dataSet.reference = reference;
        dataSet.cloud = surfacebench::distanceCloud(points, distances);
        dataSet.maximum = record.max;
        m_DataSets.push_back(dataSet);

        const int row = m_Table->rowCount();
        m_Table->insertRow(row);
        const QString texts[] = {QString::fromStdString(N), QString::number(record.pointCount), number(record.mean),
                                 number(record.rms),        number(record.median),             number(record.max)};
        for (int column = 0; column < 6; ++column)
        {
          auto* item = new QTableWidgetItem(texts[column]);
          if (column > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
          m_Table->setItem(row, column, item);
        }
      }
      catch (const std::bad_alloc&)
      {
        // Too large to measure here: the data set is left out of the table.
      }
    }
  }
  m_Table->blockSignals(false);
  int select = m_DataSets.empty() ? -1 : static_cast<int>(m_DataSets.size()) - 1;
  for (int row = 0; row < m_Table->rowCount(); ++row)
    if (m_Table->item(row, 0)->text() == selected)
      select = row;
  if (select >= 0)
    m_Table->selectRow(select);
  ShowSelected();
}

void WorkbenchResults::ShowSelected()
{
  m_Renderer->RemoveAllViewProps();
  const int row = m_Table->currentRow();
  if (row >= 0 && row < static_cast<int>(m_DataSets.size()))
  {
    const DataSet& d = m_DataSets[static_cast<std::size_t>(row)];
    surfacebench::addDistanceScene(m_Renderer, d.cloud, d.reference->GetVtkPolyData(0), d.maximum, 3);
    m_Renderer->ResetCamera(d.cloud->GetBounds());
  }
  m_Window->Render();
}
