#include "QzorvSurfaceBenchView.h"

#include "SurfaceBenchValidation.h"

#include <QzorvStdMultiWidget.h>

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

const std::string QzorvSurfaceBenchView::ViewIdentifier = "org.zorv.views.surfacebench";

QzorvSurfaceBenchView::QzorvSurfaceBenchView() : controls(nullptr), dialogParent(nullptr)
{
}

QzorvSurfaceBenchView::~QzorvSurfaceBenchView()
{
  delete controls;
}

void QzorvSurfaceBenchView::CreateViewControls(QWidget* parent)
{
  if (controls)
  {
    return;
  }
  controls = new Ui::QzorvSurfaceBenchViewControls;
  controls->setupUi(parent);

  connect(controls->pushButton, SIGNAL(clicked()), this, SLOT(pushBtnChooseInput()));
  connect(controls->pushButton_2, SIGNAL(clicked()), this, SLOT(pushBtnChooseReference()));
  connect(controls->pushButton_3, SIGNAL(clicked()), this, SLOT(pushBtnValidate()));

  const QString referenceTip =
    "Choose one of the downloaded reference folders depending on the criteria\n"
    "you want to validate (e.g. Stereo_SD_d_all, Stereo_SD_d_angle, ...).\n"
    "Example: D:\\Downloads\\Stereo_SD_d_blood";
  const QString reconstructionTip =
    "Choose the folder where your reconstruction results (*.xyz)\n"
    "of the chosen criteria are stored. Example: D:\\Downloads\\not_rectified_VAD\\Stereo_SD_d_blood\n"
    "If you stored the results in the corresponding reference folders, this input box can be left out.";
  const QString saveTip = "Surface reconstructions will be saved as *.stl \nfiles in the respective reference folders.";
  const QString rectifiedTip = "Enable this option if image coordinates are rectified";
  controls->pushButton_2->setToolTip(referenceTip);
  controls->lineEdit_2->setToolTip(referenceTip);
  controls->pushButton->setToolTip(reconstructionTip);
  controls->lineEdit->setToolTip(reconstructionTip);
  controls->checkBox->setToolTip(saveTip);
  controls->label_4->setToolTip(saveTip);
  controls->checkBox_rectified->setToolTip(rectifiedTip);
  controls->label_6->setToolTip(rectifiedTip);
}

void QzorvSurfaceBenchView::MultiWidgetAttached(QzorvStdMultiWidget& multiWidget)
{
  if (QWidget* parent = GetParent())
  {
    parent->setEnabled(true);
  }
  dialogParent = &multiWidget;
  multiWidget.SetWidgetPlanesVisibility(false);
}

void QzorvSurfaceBenchView::MultiWidgetDetached()
{
  if (QWidget* parent = GetParent())
  {
    parent->setEnabled(false);
  }
  dialogParent = nullptr;
}

void QzorvSurfaceBenchView::pushBtnChooseInput()
{
  reconstructionFolder = QFileDialog::getExistingDirectory(dialogParent, tr("Choose directory with reconstructions"),
                                                           QString(), QFileDialog::ShowDirsOnly);
  if (controls)
  {
    controls->lineEdit->setText(reconstructionFolder);
  }
}

void QzorvSurfaceBenchView::pushBtnChooseReference()
{
  referenceFolder = QFileDialog::getExistingDirectory(dialogParent, tr("Choose directory with reference"), QString(),
                                                      QFileDialog::ShowDirsOnly);
  if (controls)
  {
    controls->lineEdit_2->setText(referenceFolder);
  }
}

void QzorvSurfaceBenchView::pushBtnValidate()
{
  if (!controls)
  {
    return;
  }
  surfacebench::ValidationInputs inputs;
  inputs.reconstructionFolder = QFile::encodeName(controls->lineEdit->text()).constData();
  inputs.referenceFolder = QFile::encodeName(controls->lineEdit_2->text()).constData();
  inputs.saveSurfaces = controls->checkBox->isChecked();
  inputs.rectified = controls->checkBox_rectified->isChecked();

  QWidget* warningParent = dialogParent;
  surfacebench::SurfaceBenchValidation validation(
    GetDataStorage(), [warningParent](const std::string& title, const std::string& text) {
      QMessageBox::warning(warningParent, QString::fromUtf8(title.c_str()), QString::fromUtf8(text.c_str()));
    });
  const surfacebench::ValidationOutcome outcome = validation.run(inputs);

  reconstructionFolder = QFile::decodeName(outcome.reconstructionFolder.c_str());
  referenceFolder = QFile::decodeName(outcome.referenceFolder.c_str());
  if (outcome.reconstruction)
  {
    reconstruction = outcome.reconstruction;
  }
}

float QzorvSurfaceBenchView::checkCover(zorv::PointSet::Pointer CT_decimated, zorv::PointSet::Pointer reconstr_pointset)
{
  return surfacebench::SurfaceBenchValidation::checkCover(CT_decimated, reconstr_pointset);
}
