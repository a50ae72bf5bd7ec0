#include "SurfaceBenchReport.h"

#include <OffscreenPicture.h>
#include <SurfaceBenchStatistics.h>

#include <QProcess>
#include <QStandardPaths>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkXMLPolyDataWriter.h>
#include <vtkXYPlotActor.h>
#include <vtkActor2DCollection.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace surfacebench
{
namespace
{
// Creates the folder and its parents; false (and the reason) when it is not
// a folder afterwards.
bool makeDirectories(const std::string& path, std::string* why = nullptr)
{
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error && !std::filesystem::is_directory(path, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (error && why)
    *why = error.message();
  return !error;
}

// An X server for off-screen rendering when the process has no display:
// Xvfb, started on the first picture and stopped with the object.
class RenderDisplay
{
public:
  ~RenderDisplay()
  {
    if (m_Server.state() != QProcess::NotRunning)
    {
      m_Server.terminate();
      if (!m_Server.waitForFinished(5000))
      {
        m_Server.kill();
        m_Server.waitForFinished(5000);
      }
    }
  }

  /// True when pictures can be rendered; else `error` tells why.
  bool ready(std::string& error)
  {
    if (m_Tried)
    {
      error = m_Error;
      return m_Error.empty();
    }
    m_Tried = true;
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
      return true;
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty())
    {
      error = m_Error = "no display (DISPLAY is not set) and no Xvfb to start (Debian package xvfb)";
      return false;
    }
    // -displayfd 1: the server writes its display number once it accepts
    // connections. -noreset: every picture opens and closes its own
    // connection, and a server that resets when its last client leaves
    // refuses the next picture's connection while it resets (VTK then
    // aborts the run).
    m_Server.setProgram(program);
    m_Server.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    m_Server.start();
    QByteArray output;
    if (m_Server.waitForStarted(5000))
      for (int waited = 0; !output.contains('\n') && waited < 20 && m_Server.state() != QProcess::NotRunning;
           ++waited)
      {
        m_Server.waitForReadyRead(500);
        output += m_Server.readAllStandardOutput();
      }
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (!ok)
    {
      error = m_Error = "Xvfb did not start: " + m_Server.readAllStandardError().toStdString();
      return false;
    }
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    return true;
  }

private:
  QProcess m_Server;
  bool m_Tried = false;
  std::string m_Error;
};

void styleText(vtkTextProperty* text, int size)
{
  text->SetColor(0.1, 0.1, 0.1);
  text->SetFontSize(size);
  text->ShadowOff();
  text->BoldOff();
  text->ItalicOff();
}

std::string number(double value)
{
  std::ostringstream text;
  text << std::setprecision(4) << value;
  return text.str();
}

bool renderDistances(const DataSetReport& d, const std::string& title, vtkPolyData* cloud, double maximum,
                     const std::string& path)
{
  vtkNew<vtkRenderWindow> window;
  window->SetOffScreenRendering(1);
  window->SetSize(1000, 760);
  vtkNew<vtkRenderer> renderer;
  renderer->SetBackground(1, 1, 1);
  window->AddRenderer(renderer);

  addDistanceScene(renderer, cloud, d.reference ? d.reference->GetVtkPolyData(0) : nullptr, maximum, 4);
  if (auto* bar = vtkScalarBarActor::SafeDownCast(renderer->GetActors2D()->GetLastActor2D()))
  {
    bar->SetMaximumWidthInPixels(110);
    bar->UnconstrainedFontSizeOn();
    styleText(bar->GetTitleTextProperty(), 16);
    styleText(bar->GetLabelTextProperty(), 14);
  }

  vtkNew<vtkTextActor> caption;
  caption->SetInput(title.c_str());
  styleText(caption->GetTextProperty(), 18);
  caption->SetDisplayPosition(12, 730);
  renderer->AddActor2D(caption);

  // Seen from above (+z), the whole cloud in the left part of the picture.
  renderer->SetViewport(0, 0, 1, 1);
  vtkCamera* camera = renderer->GetActiveCamera();
  camera->SetPosition(0, 0, 1);
  camera->SetFocalPoint(0, 0, 0);
  camera->SetViewUp(0, 1, 0);
  camera->ParallelProjectionOn();
  renderer->ResetCamera(cloud->GetBounds());
  camera->SetParallelScale(camera->GetParallelScale() * 1.05);
  double focal[3];
  camera->GetFocalPoint(focal);
  double position[3];
  camera->GetPosition(position);
  // Move the cloud left of the colour bar.
  const double shift = camera->GetParallelScale() * 1000.0 / 760.0 * 0.14;
  camera->SetFocalPoint(focal[0] + shift, focal[1], focal[2]);
  camera->SetPosition(position[0] + shift, position[1], position[2]);
  return saveWindowAsPng(window, path);
}

bool renderHistogram(const std::vector<float>& distances, double maximum, const std::string& title,
                     const std::string& path, std::vector<std::size_t>& counts)
{
  const int bins = 40;
  counts.assign(bins, 0);
  const double width = maximum > 0 ? maximum / bins : 1;
  for (float d : distances)
    ++counts[static_cast<std::size_t>(std::min<double>(bins - 1, std::floor(d / width)))];

  // A step curve over the bin edges.
  vtkNew<vtkPoints> points;
  vtkNew<vtkFloatArray> values;
  values->SetName("Points");
  for (int b = 0; b < bins; ++b)
  {
    for (int side = 0; side < 2; ++side)
    {
      points->InsertNextPoint((b + side) * width, 0, 0);
      values->InsertNextValue(static_cast<float>(counts[b]));
    }
  }
  vtkNew<vtkPolyData> curve;
  curve->SetPoints(points);
  curve->GetPointData()->SetScalars(values);

  vtkNew<vtkRenderWindow> window;
  window->SetOffScreenRendering(1);
  window->SetSize(900, 560);
  vtkNew<vtkRenderer> renderer;
  renderer->SetBackground(1, 1, 1);
  window->AddRenderer(renderer);
  vtkNew<vtkXYPlotActor> plot;
  plot->AddDataSetInput(curve);
  plot->SetXValuesToValue();
  plot->SetPointComponent(0, 0);
  plot->SetTitle(title.c_str());
  plot->SetXTitle("Distance [mm]");
  plot->SetYTitle("Points");
  plot->SetXRange(0, bins * width);
  plot->SetYRange(0, static_cast<double>(*std::max_element(counts.begin(), counts.end())) * 1.05);
  plot->SetPlotColor(0, 0.15, 0.35, 0.75);
  plot->SetLineWidth(2);
  plot->SetNumberOfXLabels(6);
  plot->SetLabelFormat("%.4g");
  plot->SetPosition(0.03, 0.03);
  plot->SetPosition2(0.95, 0.92);
  plot->GetProperty()->SetColor(0.1, 0.1, 0.1);
  styleText(plot->GetTitleTextProperty(), 18);
  styleText(plot->GetAxisTitleTextProperty(), 14);
  styleText(plot->GetAxisLabelTextProperty(), 12);
  plot->SetAdjustTitlePosition(1);
  renderer->AddActor2D(plot);
  return saveWindowAsPng(window, path);
}

bool writeCloud(vtkPolyData* cloud, const std::string& path)
{
  vtkNew<vtkXMLPolyDataWriter> writer;
  writer->SetInputData(cloud);
  writer->SetFileName(path.c_str());
  writer->SetDataModeToBinary();
  return writer->Write() == 1;
}

const char* const Columns = "| ID | ID_internal | Mean [mm] | SD [mm] | RMS [mm] | Median [mm] | Max [mm] | Min [mm] | "
                            "#Points | Coverage [%] |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
} // namespace

std::vector<float> distancesFromSquared(const std::vector<double>& squared)
{
  std::vector<float> distances(squared.size());
  for (std::size_t i = 0; i < squared.size(); ++i)
    distances[i] = std::sqrt(static_cast<float>(squared[i]));
  return distances;
}

vtkSmartPointer<vtkPolyData> distanceCloud(const zorv::PointSet* points, const std::vector<float>& distances)
{
  vtkNew<vtkPoints> coordinates;
  coordinates->SetDataTypeToDouble();
  vtkNew<vtkCellArray> vertices;
  vtkNew<vtkFloatArray> values;
  values->SetName("Distance");
  if (points)
  {
    vtkIdType id = 0;
    for (const auto& entry : points->GetPoints(0))
    {
      if (static_cast<std::size_t>(id) >= distances.size())
        break;
      coordinates->InsertNextPoint(entry.second[0], entry.second[1], entry.second[2]);
      vertices->InsertNextCell(1, &id);
      values->InsertNextValue(distances[static_cast<std::size_t>(id)]);
      ++id;
    }
  }
  vtkSmartPointer<vtkPolyData> cloud = vtkSmartPointer<vtkPolyData>::New();
  cloud->SetPoints(coordinates);
  cloud->SetVerts(vertices);
  cloud->GetPointData()->AddArray(values);
  cloud->GetPointData()->SetActiveScalars("Distance");
  return cloud;
}

void addDistanceScene(vtkRenderer* renderer, vtkPolyData* cloud, vtkPolyData* reference, double maximum,
                      double pointSize)
{
  const vtkSmartPointer<vtkLookupTable> colours = distanceColours(0, maximum);
  if (reference)
  {
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(reference);
    mapper->ScalarVisibilityOff();
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(0.75, 0.75, 0.75);
    actor->GetProperty()->SetOpacity(0.3);
    actor->GetProperty()->LightingOff();
    renderer->AddActor(actor);
  }
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(cloud);
  mapper->SetLookupTable(colours);
  mapper->SetScalarModeToUsePointFieldData();
  mapper->SelectColorArray("Distance");
  mapper->ScalarVisibilityOn();
  mapper->UseLookupTableScalarRangeOn();
  vtkNew<vtkActor> points;
  points->SetMapper(mapper);
  points->GetProperty()->SetPointSize(static_cast<float>(pointSize));
  points->GetProperty()->LightingOff();
  renderer->AddActor(points);

  vtkNew<vtkScalarBarActor> bar;
  bar->SetLookupTable(colours);
  bar->SetTitle("Distance [mm]");
  bar->SetNumberOfLabels(6);
  bar->SetLabelFormat("%.3g");
  bar->SetPosition(0.86, 0.1);
  bar->SetWidth(0.12);
  bar->SetHeight(0.8);
  for (vtkTextProperty* text : {bar->GetTitleTextProperty(), bar->GetLabelTextProperty()})
  {
    text->SetColor(0.1, 0.1, 0.1);
    text->ShadowOff();
    text->ItalicOff();
    text->BoldOff();
  }
  renderer->AddActor2D(bar);
}

vtkSmartPointer<vtkLookupTable> distanceColours(double minimum, double maximum)
{
  vtkSmartPointer<vtkLookupTable> colours = vtkSmartPointer<vtkLookupTable>::New();
  colours->SetNumberOfTableValues(256);
  colours->SetHueRange(0.667, 0.0);
  colours->SetSaturationRange(1, 1);
  colours->SetValueRange(1, 1);
  colours->SetTableRange(minimum, maximum > minimum ? maximum : minimum + 1);
  colours->Build();
  return colours;
}

ReportOutcome writeReport(const ValidationOutcome& outcome, const std::string& dir)
{
  ReportOutcome result;
  result.page = dir + "/index.md";
  std::string why;
  if (!makeDirectories(dir, &why))
  {
    result.complete = false;
    result.problems.push_back("the folder " + dir + " cannot be made: " + why);
    return result;
  }
  RenderDisplay display;
  std::ostringstream page;
  page << "# Surface Bench report\n\nReference folder: `" << outcome.referenceFolder << "`";
  if (!outcome.reconstructionFolder.empty())
    page << ", reconstructions: `" << outcome.reconstructionFolder << "`";
  page << "\n\nDistances are from each reconstruction point to the CT surface, in mm.\n";

  for (const FolderResult& folder : outcome.folders)
  {
    page << "\n## " << folder.name << "\n\n";
    if (!folder.mappingFound)
      page << "mapping.csv not found.\n";
    if (!folder.records.empty())
    {
      page << Columns;
      for (const ValidationRecord& r : folder.records)
        page << "| " << r.id << " | " << r.idInternal << " | " << r.mean << " | " << r.sd << " | " << r.rms << " | "
             << r.median << " | " << r.max << " | " << r.min << " | " << r.pointCount << " | " << r.coverage << " |\n";
    }
    page << "\nResults " << (folder.resultWritten ? "appended to `" : "NOT written to `") << folder.resultFile << "`"
         << (folder.resultWritten ? "" : ": " + folder.resultError) << ".\n";
    const std::string folderDir = dir + "/" + folder.name;
    for (const DataSetReport& d : folder.dataSets)
    {
      if (!d.validated)
      {
        page << "\n### " << d.name << " (ID " << d.id << "): skipped\n\n" << d.skipReason << "\n";
        continue;
      }
      page << "\n### " << d.name << " (ID " << d.id << ")\n\n";
      for (const std::string& note : d.notes)
        page << "- " << note << "\n";
      if (!makeDirectories(folderDir))
      {
        result.complete = false;
        result.problems.push_back("the folder " + folderDir + " cannot be made");
        continue;
      }
      const std::vector<float> distances = distancesFromSquared(d.squaredDistances);
      const vtkSmartPointer<vtkPolyData> cloud = distanceCloud(d.points, distances);
      const double maximum = distances.empty() ? 1.0 : *std::max_element(distances.begin(), distances.end());
      const std::string base = folderDir + "/" + d.name;
      const std::string link = folder.name + "/" + d.name;
      if (writeCloud(cloud, base + "_distances.vtp"))
        page << "Per-point distances: [" << d.name << "_distances.vtp](" << link
             << "_distances.vtp) (point data \"Distance\", mm).\n\n";
      else
      {
        result.complete = false;
        result.problems.push_back(base + "_distances.vtp cannot be written");
      }
      std::string error;
      if (!display.ready(error))
      {
        result.complete = false;
        result.problems.push_back("pictures of " + folder.name + "/" + d.name + " not made: " + error);
        continue;
      }
      double sum = 0;
      for (float value : distances)
        sum += value;
      const std::string caption = folder.name + " / " + d.name + ": " + std::to_string(distances.size()) +
                                  " points, mean " + number(distances.empty() ? 0 : sum / distances.size()) +
                                  " mm, max " + number(maximum) + " mm";
      std::vector<std::size_t> counts;
      if (renderDistances(d, caption, cloud, maximum, base + "_distance.png"))
        page << "![distance to the CT surface](" << link << "_distance.png)\n\n";
      else
      {
        result.complete = false;
        result.problems.push_back(base + "_distance.png cannot be written");
      }
      if (renderHistogram(distances, maximum, "Distances of " + d.name, base + "_histogram.png", counts))
        page << "![histogram of the distances](" << link << "_histogram.png)\n";
      else
      {
        result.complete = false;
        result.problems.push_back(base + "_histogram.png cannot be written");
      }
    }
  }
  std::ofstream out(result.page, std::ios::trunc);
  out << page.str();
  out.close();
  if (out.fail())
  {
    result.complete = false;
    result.problems.push_back(result.page + " cannot be written");
  }
  return result;
}

} // namespace surfacebench
