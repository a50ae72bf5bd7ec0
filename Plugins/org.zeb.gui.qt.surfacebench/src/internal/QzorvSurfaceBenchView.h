#ifndef QZORVSURFACEBENCHVIEW_H
#define QZORVSURFACEBENCHVIEW_H

// The view "Surface Bench": a panel with a chooser for the reference folder,
// a chooser for the folder of reconstruction results, the check boxes "save
// surfaces as STL" and "image coordinates are rectified", and the button
// that runs the validation (surfacebench::SurfaceBenchValidation, the same
// code the headless runner `surfacebench` executes) synchronously on the GUI
// thread.
//
// Lifecycle: the workbench creates the view by its registered class name,
// calls the part-control creation (CreateViewControls, which builds the
// controls once), and tells it when the standard multi-widget becomes
// available (the panel is enabled and the folder dialogs get the
// multi-widget as parent) or goes away (the panel is disabled, the dialogs
// have no parent). The controls belong to the parent widget; the view owns
// only the form object.

#include "ui_QzorvSurfaceBenchViewControls.h"

#include <QzorvFunctionality.h>

#include <zorvPointSet.h>

#include <QString>
#include <QWidget>

#include <string>

class QzorvStdMultiWidget;

class QzorvSurfaceBenchView : public QzorvFunctionality
{
  Q_OBJECT

public:
  /// The view id declared in plugin.xml: "org.zorv.views.surfacebench".
  static const std::string ViewIdentifier;

  QzorvSurfaceBenchView();
  ~QzorvSurfaceBenchView() override;

  /// Builds the controls on `parent` unless they exist, connects the three
  /// buttons and sets the tooltips.
  void CreateViewControls(QWidget* parent) override;

  /// Enables the panel, makes the multi-widget the dialogs' parent and hides
  /// its widget planes.
  void MultiWidgetAttached(QzorvStdMultiWidget& multiWidget) override;
  /// Disables the panel; the dialogs get no parent.
  void MultiWidgetDetached() override;

protected slots:
  /// Chooses the folder of reconstruction results (lineEdit).
  void pushBtnChooseInput();
  /// Chooses the reference folder (lineEdit_2).
  void pushBtnChooseReference();
  /// Runs the validation on the folders in the two line edits.
  void pushBtnValidate();
  /// Coverage of the CT coverage points by a reconstruction, in percent.
  float checkCover(zorv::PointSet::Pointer CT_decimated, zorv::PointSet::Pointer reconstr_pointset);

private:
  Ui::QzorvSurfaceBenchViewControls* controls;
  QWidget* dialogParent;
  QString reconstructionFolder;
  QString referenceFolder;
  zorv::PointSet::Pointer reconstruction;
};

#endif
