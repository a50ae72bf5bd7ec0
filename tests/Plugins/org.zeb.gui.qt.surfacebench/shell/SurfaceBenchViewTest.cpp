// The view QzorvSurfaceBenchView, created by its registered class name from
// the loaded plug-in: its meta-object, its controls, its multi-widget hooks,
// its folder dialogs and its run button.

#include "ShellTestSupport.h"

#include <SyntheticData.h>

#include <WorkbenchWindow.h>

#include <QzorvStdMultiWidget.h>
#include <zeblog.h>
#include <zorvDataStorage.h>
#include <zorvPointSet.h>
#include <zorvProgressBar.h>
#include <zorvSurface.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

#include <vtkPolyData.h>

namespace
{
const char* const ReferenceTip =
  "Choose one of the downloaded reference folders depending on the criteria\n"
  "you want to validate (e.g. Stereo_SD_d_all, Stereo_SD_d_angle, ...).\n"
  "Example: D:\\Downloads\\Stereo_SD_d_blood";
const char* const ReconstructionTip =
  "Choose the folder where your reconstruction results (*.xyz)\n"
  "of the chosen criteria are stored. Example: D:\\Downloads\\not_rectified_VAD\\Stereo_SD_d_blood\n"
  "If you stored the results in the corresponding reference folders, this input box can be left out.";
const char* const SaveTip = "Surface reconstructions will be saved as *.stl \nfiles in the respective reference folders.";
const char* const RectifiedTip = "Enable this option if image coordinates are rectified";

class SurfaceBenchView : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(bench.loaded) << bench.error.toStdString();
    view = bench.createView();
    ASSERT_NE(view, nullptr) << bench.error.toStdString();
  }

  template <typename T>
  T* child(const char* name) const
  {
    T* widget = panel.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  LoadedSurfaceBench bench;
  std::shared_ptr<QzorvFunctionality> view;
  QWidget panel;
};

// The layout tree below a widget: layouts with spacing and margins, widgets
// with class and object name, spacers with size hint and policies.
QString DescribeLayout(const QLayout* layout, int depth);

QString DescribeItem(QLayoutItem* item, int depth)
{
  const QString indent(depth * 2, ' ');
  if (QSpacerItem* spacer = item->spacerItem())
  {
    const QSizePolicy policy = spacer->sizePolicy();
    return indent + QString("spacer %1x%2 %3,%4\n")
                      .arg(spacer->sizeHint().width())
                      .arg(spacer->sizeHint().height())
                      .arg(policy.horizontalPolicy() == QSizePolicy::Expanding ? "Expanding" : "Minimum")
                      .arg(policy.verticalPolicy() == QSizePolicy::Expanding ? "Expanding" : "Minimum");
  }
  if (QWidget* widget = item->widget())
  {
    QString text = indent + QString("%1 %2\n").arg(widget->metaObject()->className(), widget->objectName());
    if (widget->layout())
    {
      text += DescribeLayout(widget->layout(), depth + 1);
    }
    return text;
  }
  return DescribeLayout(item->layout(), depth);
}

QString DescribeLayout(const QLayout* layout, int depth)
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  layout->getContentsMargins(&left, &top, &right, &bottom);
  QString text = QString(depth * 2, ' ') + QString("%1 %2 spacing %3 margins %4 %5 %6 %7\n")
                                              .arg(layout->metaObject()->className(), layout->objectName())
                                              .arg(layout->spacing())
                                              .arg(left)
                                              .arg(top)
                                              .arg(right)
                                              .arg(bottom);
  for (int i = 0; i < layout->count(); ++i)
  {
    text += DescribeItem(const_cast<QLayout*>(layout)->itemAt(i), depth + 1);
  }
  return text;
}

// Marks every text translated in the form's context.
class MarkingTranslator : public QTranslator
{
public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override
  {
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    if (QByteArray(context) == "QzorvSurfaceBenchViewControls")
    {
      return QString("tr:") + sourceText;
    }
    return QString();
  }
  bool isEmpty() const override { return false; }
};
} // namespace

TEST_F(SurfaceBenchView, MetaObjectHasTheFourMethodsInOrderWithTheirSignatures)
{
  const QMetaObject* meta = view->metaObject();
  EXPECT_STREQ(meta->className(), "QzorvSurfaceBenchView");
  EXPECT_STREQ(meta->superClass()->className(), "QzorvFunctionality");
  ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 4);
  const struct
  {
    const char* signature;
    const char* returnType;
    QList<QByteArray> parameterNames;
  } expected[] = {
    {"pushBtnChooseInput()", "void", {}},
    {"pushBtnChooseReference()", "void", {}},
    {"pushBtnValidate()", "void", {}},
    {"checkCover(zorv::PointSet::Pointer,zorv::PointSet::Pointer)", "float", {"CT_decimated", "reconstr_pointset"}},
  };
  for (int i = 0; i < 4; ++i)
  {
    const QMetaMethod method = meta->method(meta->methodOffset() + i);
    EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature)) << i;
    EXPECT_EQ(method.methodType(), QMetaMethod::Slot) << i;
    EXPECT_STREQ(method.typeName(), expected[i].returnType) << i;
    EXPECT_EQ(method.parameterNames(), expected[i].parameterNames) << i;
  }
}

TEST_F(SurfaceBenchView, CheckCoverSlotGivesTheCoveredShareInPercent)
{
  auto coverage = zorv::PointSet::New();
  const double coveragePoints[4][3] = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {40, 40, 0}};
  for (int i = 0; i < 4; ++i)
  {
    coverage->SetPoint(i, zorv::PointSet::PointType(coveragePoints[i]));
  }
  // Near the first three coverage points (within 10 mm), far from the fourth.
  auto reconstruction = zorv::PointSet::New();
  const double reconstructed[3][3] = {{1, 1, 0}, {21, 0, 2}, {0, 17, 0}};
  for (int i = 0; i < 3; ++i)
  {
    reconstruction->SetPoint(i, zorv::PointSet::PointType(reconstructed[i]));
  }
  float result = -1;
  ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "checkCover", Qt::DirectConnection, Q_RETURN_ARG(float, result),
                                        Q_ARG(zorv::PointSet::Pointer, coverage),
                                        Q_ARG(zorv::PointSet::Pointer, reconstruction)));
  EXPECT_FLOAT_EQ(result, 75.0f);
}

TEST_F(SurfaceBenchView, ControlsHaveTheFormsObjectNamesLayoutsAndSizes)
{
  view->CreatePartControl(&panel);
  EXPECT_EQ(panel.objectName(), "QzorvSurfaceBenchViewControls");
  EXPECT_EQ(panel.size(), QSize(510, 647));
  EXPECT_EQ(panel.minimumSize(), QSize(0, 0));
  EXPECT_EQ(panel.windowTitle(), "QzorvTemplate");
  ASSERT_NE(panel.layout(), nullptr);
  const char* const expected =
    "QVBoxLayout verticalLayout spacing 6 margins 11 11 11 11\n"
    "  QGroupBox groupBox\n"
    "    QVBoxLayout verticalLayout_2 spacing 6 margins 11 11 11 11\n"
    "      QHBoxLayout horizontalLayout_3 spacing 6 margins 0 0 0 0\n"
    "        QLineEdit lineEdit_2\n"
    "        QPushButton pushButton_2\n"
    "        spacer 40x20 Expanding,Minimum\n"
    "      QHBoxLayout horizontalLayout_5 spacing 6 margins 0 0 0 0\n"
    "        QCheckBox checkBox\n"
    "        QLabel label_4\n"
    "      QHBoxLayout horizontalLayout_6 spacing 6 margins 0 0 0 0\n"
    "        QCheckBox checkBox_rectified\n"
    "        QLabel label_6\n"
    "        spacer 40x20 Expanding,Minimum\n"
    "  QGroupBox groupBox_2\n"
    "    QVBoxLayout verticalLayout_4 spacing 6 margins 11 11 11 11\n"
    "      QVBoxLayout verticalLayout_3 spacing 6 margins 0 0 0 0\n"
    "        QHBoxLayout horizontalLayout spacing 6 margins 0 0 0 0\n"
    "          QLineEdit lineEdit\n"
    "          QPushButton pushButton\n"
    "          spacer 40x20 Expanding,Minimum\n"
    "  QHBoxLayout horizontalLayout_7 spacing 6 margins 0 0 0 0\n"
    "    spacer 40x20 Expanding,Minimum\n"
    "    QPushButton pushButton_3\n"
    "    spacer 40x20 Expanding,Minimum\n"
    "  spacer 20x40 Minimum,Expanding\n";
  EXPECT_EQ(DescribeLayout(panel.layout(), 0).toStdString(), expected);

  QLabel* label = child<QLabel>("label_4");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(label->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
  EXPECT_EQ(label->sizePolicy().horizontalStretch(), 0);
  EXPECT_EQ(label->sizePolicy().verticalStretch(), 0);
  EXPECT_TRUE(label->sizePolicy().hasHeightForWidth()) << "taken over from the word-wrapping label";
  EXPECT_EQ(label->minimumSize(), QSize(200, 0));
  EXPECT_TRUE(label->wordWrap());
}

TEST_F(SurfaceBenchView, ControlsKeepAnObjectNameTheWidgetAlreadyHas)
{
  panel.setObjectName("hostPanel");
  view->CreatePartControl(&panel);
  EXPECT_EQ(panel.objectName(), "hostPanel");
  EXPECT_NE(panel.findChild<QPushButton*>("pushButton_3"), nullptr);
}

TEST_F(SurfaceBenchView, ControlsShowTheTextsAndTooltips)
{
  view->CreatePartControl(&panel);
  const struct
  {
    const char* name;
    const char* text;
    const char* toolTip;
  } cases[] = {
    {"groupBox", "Choose directory with reference data:", ""},
    {"lineEdit_2", "", ReferenceTip},
    {"pushButton_2", "Choose Folder", ReferenceTip},
    {"checkBox", "", SaveTip},
    {"label_4", "Save reconstruction results as surfaces (*.stl)?", SaveTip},
    {"checkBox_rectified", "", RectifiedTip},
    {"label_6", "Image coordinates are rectified?", RectifiedTip},
    {"groupBox_2", "Choose directory with reconstruction results (*.xyz):", ""},
    {"lineEdit", "", ReconstructionTip},
    {"pushButton", "Choose Folder", ReconstructionTip},
    {"pushButton_3", "Run Validation", ""},
  };
  for (const auto& c : cases)
  {
    QWidget* widget = child<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    QString text;
    if (auto* group = qobject_cast<QGroupBox*>(widget))
      text = group->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
      text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
      text = label->text();
    EXPECT_EQ(text.toStdString(), c.text) << c.name;
    EXPECT_EQ(widget->toolTip().toStdString(), c.toolTip) << c.name;
  }
}

TEST_F(SurfaceBenchView, ControlTextsGoThroughTranslationInTheFormsContext)
{
  MarkingTranslator translator;
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  view->CreatePartControl(&panel);
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(panel.windowTitle(), "tr:QzorvTemplate");
  EXPECT_EQ(child<QGroupBox>("groupBox")->title(), "tr:Choose directory with reference data:");
  EXPECT_EQ(child<QGroupBox>("groupBox_2")->title(), "tr:Choose directory with reconstruction results (*.xyz):");
  EXPECT_EQ(child<QPushButton>("pushButton")->text(), "tr:Choose Folder");
  EXPECT_EQ(child<QPushButton>("pushButton_2")->text(), "tr:Choose Folder");
  EXPECT_EQ(child<QPushButton>("pushButton_3")->text(), "tr:Run Validation");
  EXPECT_EQ(child<QLabel>("label_4")->text(), "tr:Save reconstruction results as surfaces (*.stl)?");
  EXPECT_EQ(child<QLabel>("label_6")->text(), "tr:Image coordinates are rectified?");
  EXPECT_EQ(child<QCheckBox>("checkBox")->text(), "") << "empty texts stay empty";
  EXPECT_EQ(child<QLineEdit>("lineEdit_2")->toolTip().toStdString(), ReferenceTip) << "tooltips are not translated";
}

TEST_F(SurfaceBenchView, SecondPartControlCreationBuildsNothing)
{
  QzorvStdMultiWidget multiWidget;
  view->SetStdMultiWidget(&multiWidget);
  view->CreatePartControl(&panel);
  const int children = panel.findChildren<QObject*>().size();
  QWidget other;
  view->CreatePartControl(&other);
  EXPECT_EQ(other.findChildren<QObject*>().size(), 0);
  EXPECT_EQ(other.layout(), nullptr);
  EXPECT_EQ(panel.findChildren<QObject*>().size(), children);
  EXPECT_EQ(panel.findChildren<QPushButton*>("pushButton_3").size(), 1);

  // The buttons are still connected once: one click opens one dialog.
  int dialogs = 0;
  for (int round = 0; round < 2; ++round)
  {
    HandleModalDialog([&]() { child<QPushButton>("pushButton_2")->click(); },
                      [&](QWidget* dialog) {
                        ++dialogs;
                        static_cast<QDialog*>(dialog)->reject();
                      });
    // A second dialog from a duplicated connection would still be open now.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_EQ(dialogs, 2);
}

TEST_F(SurfaceBenchView, WithoutMultiWidgetThePanelIsDisabledAndDialogsHaveNoParent)
{
  view->CreatePartControl(&panel);
  EXPECT_FALSE(panel.isEnabled());
  QLineEdit* reference = child<QLineEdit>("lineEdit_2");
  reference->setText("/earlier/choice");
  QString caption;
  QWidget* parent = &panel;
  bool directoriesOnly = false;
  // The panel is disabled, so its button cannot be clicked: call the slot.
  const bool seen = HandleModalDialog(
    [&]() { QMetaObject::invokeMethod(view.get(), "pushBtnChooseReference", Qt::DirectConnection); },
    [&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      caption = dialog->windowTitle();
      parent = dialog->parentWidget();
      directoriesOnly = dialog->testOption(QFileDialog::ShowDirsOnly) && dialog->fileMode() != QFileDialog::AnyFile;
      dialog->reject();
    });
  ASSERT_TRUE(seen);
  EXPECT_EQ(caption, "Choose directory with reference");
  EXPECT_EQ(parent, nullptr);
  EXPECT_TRUE(directoriesOnly);
  EXPECT_EQ(reference->text(), "") << "a cancelled dialog empties the line edit";
}

TEST_F(SurfaceBenchView, WithMultiWidgetThePanelIsEnabledAndDialogsBelongToIt)
{
  auto* multiWidget = new QzorvStdMultiWidget;
  ASSERT_TRUE(multiWidget->GetWidgetPlanesVisibility());
  view->SetStdMultiWidget(multiWidget);
  view->CreatePartControl(&panel);
  EXPECT_TRUE(panel.isEnabled());
  EXPECT_FALSE(multiWidget->GetWidgetPlanesVisibility()) << "the view hides the widget planes";

  QTemporaryDir chosen;
  ASSERT_TRUE(chosen.isValid());
  QLineEdit* reconstruction = child<QLineEdit>("lineEdit");
  QString caption;
  QWidget* parent = nullptr;
  ASSERT_TRUE(HandleModalDialog([&]() { child<QPushButton>("pushButton")->click(); },
                                [&](QWidget* modal) {
                                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                                  ASSERT_NE(dialog, nullptr);
                                  caption = dialog->windowTitle();
                                  parent = dialog->parentWidget();
                                  dialog->setDirectory(chosen.path());
                                  static_cast<QDialog*>(dialog)->accept();
                                }));
  EXPECT_EQ(caption, "Choose directory with reconstructions");
  EXPECT_EQ(parent, multiWidget);
  EXPECT_EQ(QDir(reconstruction->text()).canonicalPath(), QDir(chosen.path()).canonicalPath());

  ASSERT_TRUE(HandleModalDialog([&]() { child<QPushButton>("pushButton")->click(); },
                                [&](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }));
  EXPECT_EQ(reconstruction->text(), "") << "a cancelled dialog empties the line edit";

  // Detaching, and the multi-widget going away, disable the panel again.
  view->SetStdMultiWidget(nullptr);
  EXPECT_FALSE(panel.isEnabled());
  view->SetStdMultiWidget(multiWidget);
  EXPECT_TRUE(panel.isEnabled());
  delete multiWidget;
  EXPECT_FALSE(panel.isEnabled());
  EXPECT_EQ(view->GetActiveStdMultiWidget(), nullptr);
  ASSERT_TRUE(HandleModalDialog(
    [&]() { QMetaObject::invokeMethod(view.get(), "pushBtnChooseInput", Qt::DirectConnection); },
    [&](QWidget* modal) {
      parent = modal->parentWidget();
      static_cast<QDialog*>(modal)->reject();
    }));
  EXPECT_EQ(parent, nullptr) << "no dialog parent once the multi-widget is gone";
}

TEST_F(SurfaceBenchView, RunButtonWithoutValidFolderWarnsAndAddsNothing)
{
  auto storage = zorv::DataStorage::New();
  QzorvStdMultiWidget multiWidget;
  view->SetDataStorage(storage);
  view->SetStdMultiWidget(&multiWidget);
  view->CreatePartControl(&panel);
  QTemporaryDir empty;
  child<QLineEdit>("lineEdit_2")->setText(empty.path());
  QString text;
  QWidget* parent = nullptr;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ASSERT_TRUE(HandleModalDialog([&]() { child<QPushButton>("pushButton_3")->click(); },
                                [&](QWidget* modal) {
                                  auto* box = qobject_cast<QMessageBox*>(modal);
                                  ASSERT_NE(box, nullptr);
                                  text = box->text();
                                  icon = box->icon();
                                  parent = box->parentWidget();
                                  box->accept();
                                }));
  EXPECT_EQ(text, "No valid input Folders were found. Please select a valid Folder!");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(parent, &multiWidget);
  EXPECT_TRUE(storage->GetAll().empty());
}

TEST_F(SurfaceBenchView, RunButtonValidatesTheFoldersOfTheLineEditsAndAddsTheDisplayNodes)
{
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const std::string root = QDir(data.path()).canonicalPath().toStdString();
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 300;
  options.planeCells = 8;
  const std::vector<sbdata::DataSetTruth> truths =
    sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options);
  ASSERT_FALSE(truths.empty());

  auto storage = zorv::DataStorage::New();
  QzorvStdMultiWidget multiWidget;
  multiWidget.SetDataStorage(storage);
  view->SetDataStorage(storage);
  view->SetStdMultiWidget(&multiWidget);
  view->CreatePartControl(&panel);
  child<QLineEdit>("lineEdit_2")->setText(QString::fromStdString(root + "/reference"));
  child<QLineEdit>("lineEdit")->setText(QString::fromStdString(root + "/reconstructions"));
  child<QCheckBox>("checkBox")->setChecked(true);
  const bool warned = HandleModalDialog([&]() { child<QPushButton>("pushButton_3")->click(); },
                                        [](QWidget* modal) { modal->close(); });
  EXPECT_FALSE(warned);

  for (const sbdata::DataSetTruth& truth : truths)
  {
    const std::string name = truth.name;
    zorv::DataNode* reference = storage->GetNamedNode(name + "_reference");
    zorv::DataNode* reconstruction = storage->GetNamedNode(name + "_reconstruction");
    ASSERT_NE(reference, nullptr) << name;
    ASSERT_NE(reconstruction, nullptr) << name;
    EXPECT_FALSE(reference->IsVisible());
    EXPECT_FALSE(reconstruction->IsVisible());
    float opacity = 0;
    EXPECT_TRUE(reference->GetOpacity(opacity));
    EXPECT_FLOAT_EQ(opacity, 0.7f);
    zorv::DataNode::Color colour{};
    EXPECT_TRUE(reconstruction->GetColor(colour));
    EXPECT_EQ(colour, (zorv::DataNode::Color{1.0f, 0.2f, 0.6f}));
    bool binary = true;
    EXPECT_TRUE(reconstruction->GetBoolProperty("binary", binary));
    EXPECT_FALSE(binary);
    auto* surface = dynamic_cast<zorv::Surface*>(reconstruction->GetData());
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->GetVtkPolyData(0), nullptr);
    EXPECT_EQ(surface->GetVtkPolyData(0)->GetNumberOfPoints(), truth.expectedPointCount);
    EXPECT_GT(surface->GetVtkPolyData(0)->GetNumberOfCells(), 0);
    // Surfaces were asked to be saved.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/reference/" + truth.folder + "/" + name + "/" + name +
                                                     "_SURFACE.stl")))
      << name;
  }
  EXPECT_EQ(storage->GetAll().size(), 2 * truths.size());
  EXPECT_EQ(multiWidget.GetNumberOfActors(), static_cast<int>(2 * truths.size()));
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 0);

  // One row per data set in its folder's result file, with its point count.
  for (const sbdata::DataSetTruth& truth : truths)
  {
    QFile file(QString::fromStdString(root + "/reference/" + truth.folder + "/results_" + truth.folder + ".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << truth.folder;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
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
    EXPECT_EQ(rows, 1) << truth.folder << " " << truth.name;
  }

  // A second press reuses the nodes of the same names.
  const zorv::DataStorage::SetOfObjects before = storage->GetAll();
  HandleModalDialog([&]() { child<QPushButton>("pushButton_3")->click(); }, [](QWidget* modal) { modal->close(); });
  EXPECT_EQ(storage->GetAll(), before);
}

TEST(WorkbenchWindowWithoutDisplay, OpensTheViewByNameAndShowsLogLinesAndProgress)
{
  WorkbenchPluginFramework framework;
  ASSERT_EQ(framework.LoadFolder(SURFACEBENCH_PLUGIN_DIR), 1);
  const zeblog::Sink before = zeblog::SetSink(nullptr);
  zeblog::SetSink(before);
  {
    WorkbenchWindow window(framework);
    QString error;
    EXPECT_FALSE(window.OpenView("No Such View", &error));
    EXPECT_TRUE(error.contains("No Such View"));
    ASSERT_TRUE(window.OpenView("Surface Bench", &error)) << error.toStdString();
    ASSERT_NE(window.GetOpenView(), nullptr);
    EXPECT_STREQ(window.GetOpenView()->metaObject()->className(), "QzorvSurfaceBenchView");
    ASSERT_NE(window.GetViewPanel(), nullptr);
    EXPECT_TRUE(window.GetViewPanel()->isEnabled()) << "the window's multi-widget is attached";
    EXPECT_NE(window.GetViewPanel()->findChild<QPushButton*>("pushButton_3"), nullptr);
    EXPECT_FALSE(window.GetMultiWidget()->GetWidgetPlanesVisibility());
    auto* showView = window.findChild<QMenu*>("showViewMenu");
    ASSERT_NE(showView, nullptr);
    ASSERT_EQ(showView->actions().size(), 1);
    EXPECT_EQ(showView->actions().at(0)->text(), "Surface Bench");

    // The run's log lines and progress reach the window.
    QTemporaryDir empty;
    window.GetViewPanel()->findChild<QLineEdit*>("lineEdit_2")->setText(empty.path());
    ZEBLOG_INFO << "a line from the toolkit";
    zorv::ProgressBar::GetInstance()->AddStepsToDo(4);
    zorv::ProgressBar::GetInstance()->Progress(1);
    EXPECT_EQ(window.GetProgressBar()->maximum(), 4);
    EXPECT_EQ(window.GetProgressBar()->value(), 1);
    zorv::ProgressBar::GetInstance()->Progress(10000);
    EXPECT_EQ(window.GetProgressBar()->value(), window.GetProgressBar()->maximum());
    EXPECT_EQ(window.GetNumberOfLogLines(), 1);
    EXPECT_TRUE(window.GetLogPanel()->toPlainText().contains("INFO: a line from the toolkit"));

    window.CloseView();
    EXPECT_EQ(window.GetOpenView(), nullptr);
    EXPECT_EQ(window.GetViewPanel(), nullptr);
  }
  // The window gave the log stream back.
  const zeblog::Sink after = zeblog::SetSink(nullptr);
  zeblog::SetSink(after);
  EXPECT_EQ(after.target_type(), before.target_type());
}
