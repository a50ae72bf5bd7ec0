// The workbench as a user meets it: a real window on an X server (Xvfb,
// started here), the Surface Bench view opened from the plug-in folder, the
// folders filled into its line edits, "Run Validation" pressed with a mouse
// click, then the result files, the data storage's nodes and a screenshot
// of the window checked. The screenshot stays in the build folder
// (workbench_window.png) for a person to look at.

#include <SyntheticData.h>

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

namespace
{
const char* const OutputDir = WINDOW_TEST_OUTPUT_DIR "/window_run";

// An X server of our own, on a display number it picks itself.
class VirtualDisplay
{
public:
  ~VirtualDisplay()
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

  /// Starts the server; false with a reason when it does not come up.
  bool Start(const QString& program, QString* error)
  {
    m_Server.setProgram(program);
    // -displayfd 1: the server writes the display number it took to its
    // standard output once it accepts connections.
    m_Server.setArguments({"-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"});
    m_Server.start();
    if (!m_Server.waitForStarted(5000))
    {
      *error = "Xvfb did not start: " + m_Server.errorString();
      return false;
    }
    QByteArray output;
    for (int waited = 0; !output.contains('\n') && waited < 15; ++waited)
    {
      m_Server.waitForReadyRead(1000);
      output += m_Server.readAllStandardOutput();
      if (m_Server.state() == QProcess::NotRunning)
      {
        break;
      }
    }
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (!ok)
    {
      *error = "Xvfb gave no display number: " + QString::fromLocal8Bit(m_Server.readAllStandardError());
      return false;
    }
    m_Display = QString(":%1").arg(number);
    return true;
  }

  QString Display() const { return m_Display; }

private:
  QProcess m_Server;
  QString m_Display;
};

QStringList ReadLines(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
  {
    return {};
  }
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(WorkbenchWindow, RunsTheValidationFromTheRealWindowAndShowsTheSurfaces)
{
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty())
  {
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real-window test cannot run here";
  }

  QDir(OutputDir).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(OutputDir));
  const std::string root = QDir(OutputDir).canonicalPath().toStdString();
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 600;
  options.planeCells = 10;
  const std::vector<sbdata::DataSetTruth> truths =
    sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options);
  ASSERT_FALSE(truths.empty());

  VirtualDisplay display;
  QString error;
  ASSERT_TRUE(display.Start(xvfb, &error)) << error.toStdString();

  const QString runtime = QString::fromStdString(root + "/runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display.Display());
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_RUNTIME_DIR", runtime);
  // In a sanitizer build the window's process would report the memory that
  // D-Bus and the OpenGL driver keep until exit; our code's leaks are
  // checked in test_surfacebench_shell, which builds the same window
  // without a display. Memory errors are still reported here.
  const QString sanitizer = environment.value("ASAN_OPTIONS");
  environment.insert("ASAN_OPTIONS", sanitizer.isEmpty() ? "detect_leaks=0" : sanitizer + ":detect_leaks=0");
  const QString screenshot = QString::fromStdString(root + "/workbench_window.png");
  const QString report = QString::fromStdString(root + "/report.txt");

  QProcess workbench;
  workbench.setProcessEnvironment(environment);
  workbench.setProcessChannelMode(QProcess::MergedChannels);
  workbench.start(WORKBENCH_EXECUTABLE,
                  {"--plugins", SURFACEBENCH_PLUGIN_DIR, "--open-view", "Surface Bench", "--reference",
                   QString::fromStdString(root + "/reference"), "--reconstruction",
                   QString::fromStdString(root + "/reconstructions"), "--run", "--show-nodes", "--screenshot",
                   screenshot, "--report", report, "--quit-after-run"});
  ASSERT_TRUE(workbench.waitForStarted(10000)) << workbench.errorString().toStdString();
  const bool finished = workbench.waitForFinished(120000);
  if (!finished)
  {
    workbench.kill();
    workbench.waitForFinished(5000);
  }
  const std::string output = workbench.readAll().toStdString();
  ASSERT_TRUE(finished) << "the workbench did not quit in time\n" << output;
  ASSERT_EQ(workbench.exitStatus(), QProcess::NormalExit) << output;
  ASSERT_EQ(workbench.exitCode(), 0) << output;
  // The log lines reached the workbench's log stream; the run counts the
  // sub-folders of the criterion folders as its steps.
  int steps = 0;
  for (const char* folder : {"Stereo_SD_d_blood", "Stereo_SD_d_all"})
  {
    steps += QDir(QString::fromStdString(root + "/reference/") + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
  }
  const std::string found = QString("Found 2 valid folders with %1 reconstructions.").arg(steps).toStdString();
  EXPECT_NE(output.find(found), std::string::npos) << output;

  // The report the workbench wrote about its state.
  QMap<QString, QStringList> entries;
  for (const QString& line : ReadLines(report))
  {
    entries[line.section(": ", 0, 0)] << line.section(": ", 1);
  }
  EXPECT_EQ(entries.value("ran"), QStringList{"1"});
  EXPECT_TRUE(entries.value("dialog").isEmpty()) << entries.value("dialog").join("\n").toStdString();
  EXPECT_TRUE(entries.value("failure").isEmpty()) << entries.value("failure").join("\n").toStdString();
  QStringList afterRun;
  QStringList shown;
  for (const sbdata::DataSetTruth& truth : truths)
  {
    const QString name = QString::fromStdString(truth.name);
    afterRun << QString("%1_reference surface %2 visible 0").arg(name).arg(2 * options.planeCells * options.planeCells);
    shown << QString("%1_reference surface %2 visible 1").arg(name).arg(2 * options.planeCells * options.planeCells);
  }
  QStringList reconstructionsAfterRun;
  for (const QString& line : entries.value("after-run"))
  {
    if (line.contains("_reconstruction surface "))
    {
      EXPECT_TRUE(line.endsWith(" visible 0")) << line.toStdString();
      reconstructionsAfterRun << line;
    }
    else
    {
      EXPECT_TRUE(afterRun.contains(line)) << line.toStdString();
    }
  }
  EXPECT_EQ(entries.value("after-run").size(), static_cast<int>(2 * truths.size()));
  EXPECT_EQ(reconstructionsAfterRun.size(), static_cast<int>(truths.size()));
  for (const QString& line : entries.value("node"))
  {
    EXPECT_TRUE(line.endsWith(" visible 1")) << line.toStdString();
  }
  EXPECT_EQ(entries.value("actors"), QStringList{QString("%1 visible %1").arg(2 * truths.size())});
  EXPECT_EQ(entries.value("widget-planes"), QStringList{"0"}) << "the view hides the widget planes";
  EXPECT_EQ(entries.value("progress"), QStringList{"1 of 1"}) << "the run completes the progress bar";
  EXPECT_GE(entries.value("log-lines").value(0).toInt(), 1 + 3 * static_cast<int>(truths.size()));

  // The host's results table: one row per data set, the run's point count
  // and mean distance.
  QMap<QString, QStringList> results;
  for (const QString& line : entries.value("result"))
  {
    results[line.section(';', 0, 0)] = line.split(';');
  }
  EXPECT_EQ(results.size(), static_cast<int>(truths.size()));
  for (const sbdata::DataSetTruth& truth : truths)
  {
    const QStringList row = results.value(QString::fromStdString(truth.name));
    ASSERT_EQ(row.size(), 6) << truth.name;
    EXPECT_EQ(row[1], QString::number(truth.expectedPointCount)) << truth.name;
    double mean = 0;
    for (double squared : truth.expectedSquaredDistances)
    {
      mean += std::sqrt(static_cast<float>(squared));
    }
    mean /= static_cast<double>(truth.expectedSquaredDistances.size());
    EXPECT_NEAR(row[2].toDouble(), mean, 1e-5 * mean) << truth.name;
  }

  // The result files: one row per data set with its point count.
  for (const sbdata::DataSetTruth& truth : truths)
  {
    const QStringList lines =
      ReadLines(QString::fromStdString(root + "/reference/" + truth.folder + "/results_" + truth.folder + ".csv"));
    ASSERT_FALSE(lines.isEmpty()) << truth.folder;
    EXPECT_TRUE(lines.first().startsWith("ID;ID_internal;")) << lines.first().toStdString();
    const QString prefix = QString("%1;%2;").arg(truth.id).arg(truth.idInternal);
    int rows = 0;
    for (const QString& line : lines)
    {
      if (line.startsWith(prefix))
      {
        ++rows;
        EXPECT_EQ(line.split(';').value(8), QString::number(truth.expectedPointCount)) << line.toStdString();
      }
    }
    EXPECT_EQ(rows, 1) << truth.name;
  }

  // The screenshot: not blank, and the render window shows the
  // reconstructions in their colour (1.0, 0.2, 0.6) over its background.
  const QImage image(screenshot);
  ASSERT_FALSE(image.isNull()) << "no screenshot at " << screenshot.toStdString();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
  {
    for (int x = 0; x < image.width(); x += 2)
    {
      colours.insert(image.pixel(x, y));
    }
  }
  EXPECT_GE(colours.size(), 64) << "the window looks blank";
  const QStringList area = entries.value("render-area").value(0).split(' ');
  ASSERT_EQ(area.size(), 4);
  const QRect renderArea(area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt());
  ASSERT_TRUE(image.rect().contains(renderArea)) << entries.value("render-area").value(0).toStdString();
  int pink = 0;
  QSet<QRgb> renderColours;
  for (int y = renderArea.top(); y <= renderArea.bottom(); ++y)
  {
    for (int x = renderArea.left(); x <= renderArea.right(); ++x)
    {
      const QRgb pixel = image.pixel(x, y);
      renderColours.insert(pixel);
      pink += (qRed(pixel) > 120 && qRed(pixel) > qGreen(pixel) + 60 && qBlue(pixel) > qGreen(pixel)) ? 1 : 0;
    }
  }
  EXPECT_GE(renderColours.size(), 64) << "the render window shows no surfaces";
  EXPECT_GT(pink, renderArea.width() * renderArea.height() / 100) << "the reconstructions are not drawn";

  // The results panel's distance view: points in the colours of the
  // distance map (blue for small, cyan and green for larger distances).
  const QStringList distance = entries.value("distance-area").value(0).split(' ');
  ASSERT_EQ(distance.size(), 4);
  const QRect distanceArea(distance[0].toInt(), distance[1].toInt(), distance[2].toInt(), distance[3].toInt());
  ASSERT_TRUE(image.rect().contains(distanceArea)) << entries.value("distance-area").value(0).toStdString();
  int blue = 0, cyan = 0;
  for (int y = distanceArea.top(); y <= distanceArea.bottom(); ++y)
  {
    for (int x = distanceArea.left(); x <= distanceArea.right(); ++x)
    {
      const QRgb pixel = image.pixel(x, y);
      blue += (qRed(pixel) < 60 && qGreen(pixel) < 100 && qBlue(pixel) > 200) ? 1 : 0;
      cyan += (qRed(pixel) < 60 && qGreen(pixel) > 180 && qBlue(pixel) > 180) ? 1 : 0;
    }
  }
  EXPECT_GT(blue, 50) << "no distance colours in the results panel";
  EXPECT_GT(cyan, 50) << "no distance colours in the results panel";
}

TEST(WorkbenchCommandLine, ListsTheDeclaredViewsWithoutADisplay)
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  QProcess workbench;
  workbench.setProcessEnvironment(environment);
  workbench.start(WORKBENCH_EXECUTABLE, {"--plugins", SURFACEBENCH_PLUGIN_DIR, "--list-views"});
  ASSERT_TRUE(workbench.waitForFinished(60000));
  EXPECT_EQ(workbench.exitCode(), 0) << workbench.readAllStandardError().toStdString();
  EXPECT_EQ(workbench.readAllStandardOutput().toStdString(),
            "Surface Bench\torg.zorv.views.surfacebench\torg.zeb.gui.qt.surfacebench_QzorvSurfaceBenchView\n");
}

TEST(WorkbenchCommandLine, RefusesAnEmptyPluginFolderUnknownOptionsAndAMissingDisplay)
{
  const QString empty = QString(WINDOW_TEST_OUTPUT_DIR) + "/empty_plugin_folder";
  QDir().mkpath(empty);
  const struct
  {
    QStringList arguments;
    int exitCode;
    const char* message;
  } cases[] = {
    {{"--plugins", empty, "--list-views"}, 1, "workbench: no plug-in found in"},
    {{"--frobnicate"}, 2, "workbench: unknown option --frobnicate\nusage: workbench [options]"},
    {{"--reference"}, 2, "workbench: --reference needs a value"},
    {{"--plugins", SURFACEBENCH_PLUGIN_DIR}, 1, "workbench: no display (DISPLAY is not set)"},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  for (const auto& c : cases)
  {
    QProcess workbench;
    workbench.setProcessEnvironment(environment);
    workbench.start(WORKBENCH_EXECUTABLE, c.arguments);
    ASSERT_TRUE(workbench.waitForFinished(60000));
    EXPECT_EQ(workbench.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
    const std::string errors = workbench.readAllStandardError().toStdString();
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
  }
}
